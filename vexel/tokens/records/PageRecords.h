#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "quelm/Geometry.h"
#include "vexel/core/Spaces.h"
#include "vexel/core/bitmap/Bitmap.h"

// The plain records that the page drawers leave in a page's tokenizer
// beside the tokens. Page space: origin top-left, y down, in points.
// Colours are stored as 0x00BBGGRR (SwapRedBlue), the drawing-order index
// is the drawer's operator counter when the record was made.

namespace Zorvane::Vexel {

// What one Shape record is.
enum ShapeKind : std::int32_t {
    kShapeLine = 0,
    kShapePolygonHeader = 1,
    kShapePolygonVertex = 2,
    kShapeLastVertex = 3,
};

// One record of a painted path, in twips (PointsToTwips). The list holding
// them is filled at its front, so read from its back it runs in the order
// of making: a polygon's header comes first, with its box in x1, x2 (left,
// right), y1, y2 (top, bottom) and in color the number of vertex records
// after it; those hold one vertex each in (x1, y1) with x2 = y2 = 0, the
// last one of kind kShapeLastVertex. A line segment runs from (x1, y1) to
// (x2, y2).
struct Shape {
    static constexpr const char* kTypeName = "class Zorvane::Vexel::Shape";

    std::int32_t x1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y1 = 0;
    std::int32_t y2 = 0;
    // The stroke width in points (of the path that made a polygon).
    double width = 0;
    std::int32_t kind = kShapeLine;
    std::int32_t color = 0;
    std::int32_t drawOrder = 0;

    bool operator==(const Shape&) const = default;
};

// A filled box with whole-number page coordinates.
struct FilledBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t drawOrder = 0;

    bool operator==(const FilledBox&) const = default;
};

// The outline of a filled path, in page space.
struct FilledBoxPolygon {
    std::int32_t drawOrder = 0;
    std::vector<std::pair<double, double>> points;

    bool operator==(const FilledBoxPolygon&) const = default;
};

// A region painted behind the text, for the output writer.
struct BackgroundRegion {
    double left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t reserved = 0;
    std::int32_t drawOrder = 0;
    Bitmap bitmap;
    std::uint8_t flags[2] = {0, 0};
};

// A horizontal or vertical vector line: start and end along it (least and
// greatest x of a horizontal line, y of a vertical one) and its position
// across (y, or x).
struct VGLine {
    double start = 0;
    double end = 0;
    double position = 0;
    double reserved = -1.0;
    // The painting operator's drawing order, or -1.
    std::int32_t drawOrder = -1;
    std::int32_t color = 0;

    bool operator==(const VGLine&) const = default;
};

// A filled rectangle in whole page units. state is -1 when it is made and
// -2 once a later image covers it.
struct FilledRect {
    Quelm::Rect<UnknownSpaceI> rect;
    std::int32_t drawOrder = 0;
    std::int32_t color = 0;
    std::int32_t state = -1;

    bool operator==(const FilledRect&) const = default;
};

// One point of an image's clip polygon, in device units from the top-left
// corner of the image's visible box. pointCount counts the points of its
// polygon, the extra ones the image handler adds included.
struct ClipPoint {
    static constexpr const char* kTypeName = "class Zorvane::Vexel::ClipPoint";

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t clipId = 0;
    std::int32_t polygon = 0;
    std::int32_t pointCount = 0;
    std::int32_t drawOrder = 0;

    bool operator==(const ClipPoint&) const = default;
};

// A vector line the layout has already used (as an underline, say): id is
// the drawing order of the operator that drew it, x the vertical line's x
// and y the horizontal one's y it was used at; both negative: used whole.
struct UsedLine {
    std::int32_t id = 0;
    std::int32_t x = -1;
    std::int32_t y = -1;

    bool operator==(const UsedLine&) const = default;
};

} // namespace Zorvane::Vexel
