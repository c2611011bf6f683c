#pragma once

#include <cstdint>
#include <vector>

#include "vexel/core/drawing/TrivialDrawer.h"
#include "vexel/ml/base/Sensor.h"

namespace Zorvane::Vexel::ML {

// The MD5 digest of the text's UTF-8 form, 32 lowercase hex digits.
Quelm::WString HashText(const Quelm::WString& text);

// Reads as a number: no ASCII letter, and once trimmed either a signed
// number of at least two digits or such a number in parentheses.
bool IsNumberText(const Quelm::WString& text);

// One page's content as samples keep it: the page rectangle, text runs of
// three granularities stored as digests, and simplified vector graphics.
class Matcher::ContentData : public TrivialDrawer::Sink {
public:
    struct RectD {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        bool IsValid() const { return x1 < x2 && y1 < y2; }
    };

    // A run as drawn, before normalising.
    struct RawRun {
        Quelm::WString Text;
        PagePoint TopLeft, TopRight, BottomLeft, Origin;
    };

    class Text {
    public:
        Text() = default;
        // Digest, snapped geometry, number test.
        explicit Text(const RawRun& raw);
        // From the stored colon list of exactly ten fields.
        explicit Text(const Quelm::WString& stored);
        void Save(ExProperty& element, bool full) const;
        Quelm::WString Stored(bool full) const;

        // The pen position after the run.
        PagePoint End() const { return {Origin.x + TopRight.x - TopLeft.x, Origin.y + TopRight.y - TopLeft.y}; }
        PagePoint BottomRight() const
        {
            return {TopRight.x + BottomLeft.x - TopLeft.x, TopRight.y + BottomLeft.y - TopLeft.y};
        }
        // IsNumber is not compared.
        bool operator==(const Text& o) const
        {
            return Digest == o.Digest && TopLeft == o.TopLeft && TopRight == o.TopRight && BottomLeft == o.BottomLeft &&
                   Origin == o.Origin;
        }

        Quelm::WString Digest;
        PagePoint TopLeft, TopRight, BottomLeft, Origin;
        bool IsNumber = false;
    };

    using Segment = TrivialSegment;

    class TrivialVG {
    public:
        TrivialVG() = default;
        // Rounded, duplicates dropped, sorted; refuses no segment and a
        // transparent colour.
        TrivialVG(const std::vector<Segment>& segments, std::uint32_t color, double lineWidth);
        // From the stored colon list; not rounded, the colour not checked.
        explicit TrivialVG(const Quelm::WString& stored);
        void Save(ExProperty& element, bool full) const;
        Quelm::WString Stored(bool full) const;
        bool operator==(const TrivialVG&) const = default;

        std::vector<Segment> Segments;
        std::uint32_t Color = 0xFF000000u;
        double LineWidth = 0;
    };

    ContentData() = default;
    ContentData(const ContentData&) = default;
    ContentData(ContentData&&) noexcept = default;
    ContentData& operator=(const ContentData&) = default;
    ContentData& operator=(ContentData&&) noexcept = default;
    ~ContentData() = default;

    void AddText(const TrivialSegment& space, const std::vector<TrivialGlyph>& chars) override;
    void AddTrivialVG(const std::vector<Segment>& segments, std::uint32_t color, double lineWidth) override;

    // Fills an empty sample from a "Content" element.
    void Load(const Property& element);
    void Save(ExProperty& element, bool full, Quelm::ProgressSink* sink) const;
    // Empties the item lists and the rectangle.
    void Clear();

    RectD Rect;
    std::vector<Text> Chars;
    std::vector<Text> Words;
    std::vector<Text> Sentences;
    std::vector<TrivialVG> TrivialVGs;
};

} // namespace Zorvane::Vexel::ML
