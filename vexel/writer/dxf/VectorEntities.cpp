/*
 * Turns page geometry into DXF groups, sent one at a time to a TagWriter in the fixed order that
 * makes up a polyline or a hatch. A hatch is its head, then its line edges, then its tail, and the
 * caller keeps that order. Nothing is held between calls, so an error raised by the writer leaves
 * the groups before it written.
 */
#include "vexel/writer/dxf/VectorEntities.h"

#include <cstdio>
#include <string>

#include "vexel/writer/dxf/DrawingUnits.h"
#include "vexel/writer/dxf/TagWriter.h"

namespace Zorvane::Vexel {

DrawingPoint TwipsToDrawing(std::int32_t x, std::int32_t y, double pageHeight, bool millimetres,
                            double transitionX, double transitionY)
{
    const double u = DrawingUnitsPerPoint(millimetres);
    // A twip is 0.05 point, and y is flipped against the page height: with a height of 792, y =
    // 1440 gives 792 - 72 = 720 points. The transition is added after scaling, so it is in drawing
    // units.
    return {u * (x * 0.05) + transitionX, u * (pageHeight - y * 0.05) + transitionY};
}

void WriteLWPolyline(TagWriter& out, std::int64_t handle, const DrawingPoint* points, std::size_t count,
                     double width, const PolylineColor* color)
{
    out.Tag(0, "LWPOLYLINE");
    out.Int(5, handle);
    out.Tag(100, "AcDbEntity");
    out.Tag(8, "P");
    out.Tag(100, "AcDbPolyline");
    // Five blanks precede the count, which Int would write unpadded.
    std::string vertices = "     ";
    AppendInt(vertices, static_cast<std::int64_t>(count));
    out.Tag(90, vertices);
    out.Real(43, width, 3);
    for (std::size_t i = 0; i < count; ++i) {
        out.Real(10, points[i].x, 3);
        out.Real(20, points[i].y, 3);
    }
    if (color) {
        out.Int(62, color->colorIndex);
        out.Int(420, color->trueColor);
    }
}

void WriteHatchHead(TagWriter& out, std::int64_t handle, std::string_view layer, std::string_view colorIndex,
                    std::string_view trueColor, std::int64_t edges)
{
    out.Tag(0, "HATCH");
    out.Int(5, handle);
    out.Tag(8, layer);
    out.Tag(6, "CONTINUOUS");
    out.Tag(100, "AcDbEntity");
    // An empty colorIndex drops trueColor as well.
    if (!colorIndex.empty()) {
        out.Tag(62, colorIndex);
        out.Tag(420, trueColor);
    }
    out.Tag(100, "AcDbHatch");
    out.Tag(10, "0.0");
    out.Tag(20, "0.0");
    out.Tag(30, "0.0");
    out.Tag(210, "0.0");
    out.Tag(220, "0.0");
    out.Tag(230, "1.0");
    out.Tag(2, "SOLID");
    out.Tag(70, "1");
    out.Tag(71, "0");
    out.Tag(91, "1");
    out.Tag(92, "1");
    // Must equal the number of WriteHatchLineEdge calls that follow.
    out.Int(93, edges);
}

void WriteHatchLineEdge(TagWriter& out, DrawingPoint from, DrawingPoint to)
{
    out.Tag(72, "1");
    out.Real(10, from.x, 3);
    out.Real(20, from.y, 3);
    out.Real(11, to.x, 3);
    out.Real(21, to.y, 3);
}

void WriteHatchTail(TagWriter& out)
{
    out.Tag(97, "0");
    out.Tag(75, "0");
    out.Tag(76, "1");
    out.Tag(98, "0");
}

void FormatHatchColor(std::uint32_t trueColor, char (&field)[12])
{
    // The mask caps the number at 16777215, eight digits, so the text is always 11 characters and
    // fills field with its terminator; 255 gets eight leading blanks.
    std::snprintf(field, sizeof field, "%11u", static_cast<unsigned>(trueColor & 0xFFFFFF));
}

} // namespace Zorvane::Vexel
