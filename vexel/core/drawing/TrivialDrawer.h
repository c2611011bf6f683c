#pragma once

#include <cstdint>
#include <vector>

#include "quelm/Geometry.h"
#include "quelm/Types.h"
#include "vexel/core/Spaces.h"

namespace Zorvane::Vexel {

// The two points a drawer passes with a string: the text-space origin and
// the point one space width further along the baseline, in page space.
struct SpaceAdvance {
    Quelm::Point<Space> Origin;
    Quelm::Point<Space> Advanced;
};

// The simplified drawer's delivery types. They live here, below the
// drawers, because the template matchers' page samples are such a sink.
class TrivialDrawer {
public:
    // One drawn character: the top edge of its cell (TopRight is TopLeft
    // moved by the advance), the cell's bottom-left corner and the baseline
    // origin, all in page space.
    struct Char {
        Quelm::WChar Code = 0;
        Quelm::Point<Space> TopLeft;
        Quelm::Point<Space> TopRight;
        Quelm::Point<Space> BottomLeft;
        Quelm::Point<Space> Origin;
    };

    struct Segment {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        bool operator==(const Segment&) const = default;
    };

    // Owned by its creator, never deleted through this interface.
    class Sink {
    public:
        // Once per drawn string.
        virtual void AddText(const SpaceAdvance& space, const std::vector<Char>& chars) = 0;
        // Once per painted path; colour as ARGB bits.
        virtual void AddTrivialVG(const std::vector<Segment>& segments, std::uint32_t color, double lineWidth) = 0;

    protected:
        ~Sink() = default;
    };
};

} // namespace Zorvane::Vexel
