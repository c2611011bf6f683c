#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Zorvane::Vexel {

class TagWriter;

// A point in drawing units.
struct DrawingPoint {
    double x = 0, y = 0;
};

// A shape's point (twips, y down from the top edge) in drawing units on a
// page pageHeight points high.
DrawingPoint TwipsToDrawing(std::int32_t x, std::int32_t y, double pageHeight, bool millimetres,
                            double transitionX, double transitionY);

// One open LWPOLYLINE on layer "P": " 90" is five blanks and the count,
// " 43" the constant width, then the vertices; a coloured polyline ends
// with its palette index and true colour (0xRRGGBB).
struct PolylineColor {
    int colorIndex = 0;
    std::uint32_t trueColor = 0;
};
void WriteLWPolyline(TagWriter& out, std::int64_t handle, const DrawingPoint* points, std::size_t count,
                     double width, const PolylineColor* color);

// The head of a solid HATCH with one external boundary path of `edges`
// line edges, on `layer`. colorIndex and trueColor are the value lines of
// " 62" and " 420" exactly as the caller formats them; both empty for an
// uncoloured hatch.
void WriteHatchHead(TagWriter& out, std::int64_t handle, std::string_view layer, std::string_view colorIndex,
                    std::string_view trueColor, std::int64_t edges);
// One line edge of the boundary: " 72" 1, start, end.
void WriteHatchLineEdge(TagWriter& out, DrawingPoint from, DrawingPoint to);
// No source objects, hatch style 0, predefined pattern, no seed points.
void WriteHatchTail(TagWriter& out);

// The true colour of a filled polygon's hatch, right-aligned in 11 places.
void FormatHatchColor(std::uint32_t trueColor, char (&field)[12]);

} // namespace Zorvane::Vexel
