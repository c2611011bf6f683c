#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quelm/Geometry.h"
#include "quelm/Types.h"
#include "vexel/core/Spaces.h"

namespace Zorvane::Quelm {
class ProgressSink;
}

namespace Zorvane::Vexel {

class Document;
class Page;

// A straight segment from (x0, y0) to (x1, y1), in the page's original
// space. With a text run it is the run's space vector: from the text
// origin to the point one space width further along the baseline.
struct TrivialSegment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const TrivialSegment&) const = default;
};

// One drawn character: the top edge of its cell (TopRight is TopLeft moved
// by the advance), the cell's bottom-left corner and the baseline origin,
// all in the page's original space.
struct TrivialGlyph {
    Quelm::WChar Code = 0;
    Quelm::Point<Space> TopLeft;
    Quelm::Point<Space> TopRight;
    Quelm::Point<Space> BottomLeft;
    Quelm::Point<Space> Origin;
};

// The simplified drawers' base: one walk of a page that reports text runs
// and the outlines of stroked paths to a sink, nothing else. It lives here,
// below the drawers, because the template matchers' page samples are such
// a sink. Used by one thread at a time.
class TrivialDrawer {
public:
    // Owned by its creator, never deleted through this interface; must
    // outlive every Draw.
    class Sink {
    public:
        // Once per text-showing operator that drew a glyph record.
        virtual void AddText(const TrivialSegment& spaceVector, const std::vector<TrivialGlyph>& glyphs) = 0;
        // Once per stroked outline; colour as ARGB bits, the width in user
        // space as the content set it.
        virtual void AddTrivialVG(const std::vector<TrivialSegment>& outline, std::uint32_t color,
                                  double lineWidth) = 0;

    protected:
        ~Sink() = default;
    };

    // "Vexel::wrongParam" from "Vexel::TrivialDrawer::TrivialDrawer": a
    // null document (line 21), a null sink (25), neither text nor vector
    // graphics wanted (29), in that order.
    TrivialDrawer(Document* document, std::shared_ptr<Page> page, bool text, bool vg, Sink* sink);
    virtual ~TrivialDrawer();
    TrivialDrawer(const TrivialDrawer&) = delete;
    TrivialDrawer& operator=(const TrivialDrawer&) = delete;

    // Walks the page once from the start; may be called again. `progress`
    // may be null.
    virtual void Draw(Quelm::ProgressSink* progress) = 0;

protected:
    Document* document_;
    std::shared_ptr<Page> page_;
    Sink* sink_;
    bool wantText_;
    bool wantVG_;
};

} // namespace Zorvane::Vexel
