/*
 * Declares yes-or-no tests on the content of a cropped page band, together with the measuring
 * functions they depend on. A sensor starts either with values measured from a sample or with
 * defaults that Load replaces. The measuring functions serve both candidate creation and
 * evaluation, which keeps stored and fresh numbers comparable. Field defaults matter beyond
 * construction: the short saved form leaves out values equal to them.
 */
#pragma once

#include <cstdint>

#include "vexel/ml/table/YMatcher.h"

namespace Zorvane::Vexel::ML {

// The page-band matcher's sensors; each reads a cropped sample and gives
// 1.0 or 0.0.

// A text item of one list at a place (Chars, Words or Sentences).
template <YMatcher::SensorType Kind>
class ContentTextSensor : public Matcher::TextSensor {
public:
    ContentTextSensor();
    ContentTextSensor(const Quelm::WString& text, PagePoint origin, PagePoint end);
    double GetValue(const Matcher::Data& data) const override;
    // Expects a sensor of the same kind; one that passes the base comparison but has another class
    // causes std::bad_cast.
    bool IsEqual(const Sensor& other) const override;
    std::shared_ptr<Sensor> Clone() const override { return std::make_shared<ContentTextSensor>(*this); }
};
using CharsSensor = ContentTextSensor<YMatcher::chars>;
using WordSensor = ContentTextSensor<YMatcher::word>;
using SentenceSensor = ContentTextSensor<YMatcher::sentence>;

// Asks whether some item of the Chars list starts or ends at a point, whatever its text.
class TextInfoSensor : public Matcher::Sensor {
public:
    TextInfoSensor() : Sensor(u"Content.TextInfo") {}
    TextInfoSensor(PagePoint point, bool atOrigin, bool numbersOnly)
        : Sensor(u"Content.TextInfo"), Point(point), AtOrigin(atOrigin), NumbersOnly(numbersOnly)
    {
    }
    double GetValue(const Matcher::Data& data) const override;
    using Sensor::Load;
    // Overrides one overload; the using line above keeps the base's others from being hidden.
    void Load(ColonList& fields) override;
    void SaveState(bool full, std::vector<Quelm::WString>& out) const override;
    bool IsEqual(const Sensor& other) const override;
    std::shared_ptr<Sensor> Clone() const override { return std::make_shared<TextInfoSensor>(*this); }

    // Matched exactly in x and within 2.5 in y.
    PagePoint Point;
    // True compares the item's origin, false its end. The default must stay the same as in Load
    // and SaveState, where an empty field means true.
    bool AtOrigin = true;
    // When set, items not marked as numbers are passed over.
    bool NumbersOnly = false;
};

// Asks for an empty vertical space at a given edge that is at least as large as the stored one.
class GapSensor : public Matcher::Sensor {
public:
    GapSensor() : Sensor(u"Content.Gap") {}
    GapSensor(double edge, double size) : Sensor(u"Content.Gap"), Edge(edge), GapSize(size) {}
    double GetValue(const Matcher::Data& data) const override;
    using Sensor::Load;
    void Load(ColonList& fields) override;
    void SaveState(bool full, std::vector<Quelm::WString>& out) const override;
    bool IsEqual(const Sensor& other) const override;
    std::shared_ptr<Sensor> Clone() const override { return std::make_shared<GapSensor>(*this); }

    // The y where the gap begins, compared exactly.
    double Edge = 0;
    // Signed: positive runs from the edge towards higher y, negative towards lower y. At 0 the
    // sensor never fires.
    double GapSize = 0;
};

// Asks for a level line at a given height with exactly this colour and width.
class TrivialVGLineHSensor : public Matcher::Sensor {
public:
    TrivialVGLineHSensor() : Sensor(u"Content.TrivialVGLineH") {}
    TrivialVGLineHSensor(double y, std::uint32_t color, double lineWidth)
        : Sensor(u"Content.TrivialVGLineH"), Y(y), Color(color), LineWidth(lineWidth)
    {
    }
    double GetValue(const Matcher::Data& data) const override;
    using Sensor::Load;
    void Load(ColonList& fields) override;
    void SaveState(bool full, std::vector<Quelm::WString>& out) const override;
    bool IsEqual(const Sensor& other) const override;
    std::shared_ptr<Sensor> Clone() const override { return std::make_shared<TrivialVGLineHSensor>(*this); }

    double Y = 0;
    // The same value that the saved form leaves out, so the two must change together.
    std::uint32_t Color = 0xFF000000u;
    double LineWidth = 0;
};

// Asks for a vertical line longer than 5 with a given x, end point, drawing direction, colour and
// width.
class TrivialVGVectorVSensor : public Matcher::Sensor {
public:
    TrivialVGVectorVSensor() : Sensor(u"Content.TrivialVGVectorV") {}
    TrivialVGVectorVSensor(PagePoint point, bool runsToHigherY, std::uint32_t color, double lineWidth)
        : Sensor(u"Content.TrivialVGVectorV"), Point(point), RunsToHigherY(runsToHigherY), Color(color),
          LineWidth(lineWidth)
    {
    }
    double GetValue(const Matcher::Data& data) const override;
    using Sensor::Load;
    void Load(ColonList& fields) override;
    void SaveState(bool full, std::vector<Quelm::WString>& out) const override;
    bool IsEqual(const Sensor& other) const override;
    std::shared_ptr<Sensor> Clone() const override { return std::make_shared<TrivialVGVectorVSensor>(*this); }

    // Compared with the segment end that has the smaller y, whichever way the segment was drawn.
    PagePoint Point;
    // True for a segment whose second point has the higher y, so the order of the points matters,
    // not just the line they cover.
    bool RunsToHigherY = true;
    std::uint32_t Color = 0xFF000000u;
    double LineWidth = 0;
};

// Asks whether the number of columns at a height equals the stored one, counting tilted sentences
// too.
class TrivialColsNumSensor : public Matcher::Sensor {
public:
    TrivialColsNumSensor() : Sensor(u"Content.TrivialColsNum") {}
    TrivialColsNumSensor(double y, std::uint32_t count) : Sensor(u"Content.TrivialColsNum"), Y(y), ColumnCount(count) {}
    double GetValue(const Matcher::Data& data) const override;
    using Sensor::Load;
    void Load(ColonList& fields) override;
    void SaveState(bool full, std::vector<Quelm::WString>& out) const override;
    bool IsEqual(const Sensor& other) const override;
    std::shared_ptr<Sensor> Clone() const override { return std::make_shared<TrivialColsNumSensor>(*this); }

    double Y = 0;
    std::uint32_t ColumnCount = 0;
};

// Checks column counts at a height and at its negative together, using only sentences with a level
// top edge.
class ColsNumsSensor : public Matcher::Sensor {
public:
    ColsNumsSensor() : Sensor(u"Content.ColsNums") {}
    ColsNumsSensor(double y, std::uint32_t count, std::uint32_t mirrored)
        : Sensor(u"Content.ColsNums"), Y(y), ColumnCount(count), MirroredColumnCount(mirrored)
    {
    }
    double GetValue(const Matcher::Data& data) const override;
    using Sensor::Load;
    void Load(ColonList& fields) override;
    void SaveState(bool full, std::vector<Quelm::WString>& out) const override;
    bool IsEqual(const Sensor& other) const override;
    std::shared_ptr<Sensor> Clone() const override { return std::make_shared<ColsNumsSensor>(*this); }

    double Y = 0;
    std::uint32_t ColumnCount = 0;
    // The count at -Y; 0 is an ordinary value, meaning no such sentence there.
    std::uint32_t MirroredColumnCount = 0;
};

// The gap pairs of a cropped sample, sorted by edge.
std::vector<std::pair<double, double>> MakeGaps(const Matcher::ContentData& data);
// Intervals left after each one absorbed at most one later overlapping one.
std::uint32_t CountIntervals(std::vector<std::pair<double, double>> intervals);
// Selects sentences by their midpoint box, whereas CountLineColumns goes by the origin's y, so the
// two can differ at the same height.
std::uint32_t CountColumns(const Matcher::ContentData& data, double y);
std::uint32_t CountLineColumns(const Matcher::ContentData& data, double y);

// Also fills the sample's gap cache when the gap kind is asked for, so the sample's text must be
// complete by then.
SensorList CreateContentSensors(YMatcher::SensorType kind, const YMatcher::CroppedData& sample);
// Gives null for an unknown name, otherwise a default sensor that still has to be loaded.
std::shared_ptr<Matcher::Sensor> CreateContentSensor(const Quelm::WString& name);

} // namespace Zorvane::Vexel::ML
