/*
 * Overwrites a few values in a copy of a DXF header text and writes the hatch that lies under a
 * page. Each patcher finds its marker, checks that it stands where it should and returns silently
 * if not, then writes at fixed offsets counted from the marker's first character. PatchHeader runs
 * the three patchers over one working copy and swaps it in at the end. Page sizes are in points
 * and get scaled, while the transitions are added as they are.
 */
#include "vexel/writer/frame/HeaderPatches.h"

#include <cstring>

#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/writer/dxf/DrawingUnits.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/dxf/VectorEntities.h"
#include "vexel/writer/frame/FrameMarks.h"

namespace Zorvane::Vexel {

namespace {

// The layout around the markers, fixed by the built-in texts (make_frame.py
// checks it when it writes them).
constexpr std::size_t kSeedCode = 13, kSeedLast = 23, kSeedWidth = 8;
constexpr std::size_t kUnitsDigit = 21;
struct ViewportLine {
    std::size_t offset, width;
};
constexpr ViewportLine kCentreX{97, 17}, kCentreY{121, 16}, kViewHeight{268, 17};

const char kDriver[] = "Zorvane::Vexel::QuirelDocument::QuirelDocument";

void PatchHandSeed(std::string& header, std::int64_t nextHandle)
{
    const std::size_t p = header.find("$HANDSEED");
    // The size test comes before the index, so a header cut short is left alone and not read past
    // its end.
    if (p == std::string::npos || p < Frame::kHandSeedFirst || p > Frame::kHandSeedLast ||
        p + kSeedLast >= header.size() || header[p + kSeedCode] != '5')
        return;
    std::string seed;
    AppendInt(seed, nextHandle + 200);
    if (seed.size() > kSeedWidth)
        Raise(unknown, kDriver, 8941);
    // Right-aligns the number: nextHandle 201 gives "401", which goes to offsets 21 to 23.
    header.replace(p + kSeedLast + 1 - seed.size(), seed.size(), seed);
}

void PatchInsUnits(std::string& header, bool millimetres)
{
    const std::size_t p = header.find("$INSUNITS");
    // Only a '4' is replaced, and for millimetres it stays as it is.
    if (p == std::string::npos || p < Frame::kInsUnitsFirst || p > Frame::kInsUnitsLast ||
        p + kUnitsDigit >= header.size() || header[p + kUnitsDigit] != '4' || millimetres)
        return;
    header[p + kUnitsDigit] = '1';
}

void PatchViewport(std::string& header, bool header18, const HeaderValues& v)
{
    const std::size_t p = header.find("AcDbViewportTableRecord");
    // The height line lies furthest from the marker, so room up to offset 285 covers both centre
    // lines too.
    if (p != (header18 ? Frame::kViewport18At : Frame::kViewportAt) ||
        p + kViewHeight.offset + kViewHeight.width > header.size())
        return;
    const double u = DrawingUnitsPerPoint(v.millimetres);
    const struct {
        ViewportLine line;
        // For a letter page of 612 by 792 points in millimetres without transition: 107.950,
        // 139.700 and 314.678.
        double value;
    } values[] = {
        {kCentreX, v.pageWidth * 0.5 * u + v.transitionX},
        {kCentreY, v.pageHeight * 0.5 * u + v.transitionY},
        {kViewHeight, (v.pageHeight + 100) * u},
    };
    std::string texts[3];
    for (int i = 0; i < 3; ++i) {
        AppendFixed(texts[i], values[i].value, 3);
        // A longer value would run over its line end and break the file.
        if (texts[i].size() > values[i].line.width)
            Raise(outOfRange, kDriver, 8976, Quelm::StrToWStr(texts[i]));
    }
    for (int i = 0; i < 3; ++i)
        header.replace(p + values[i].line.offset, texts[i].size(), texts[i]);
}

} // namespace

void PatchHeader(std::string& header, bool header18, const HeaderValues& values)
{
    // The viewport is checked first, so that a refused value leaves the
    // header as it was.
    std::string patched = header;
    PatchViewport(patched, header18, values);
    PatchHandSeed(patched, values.nextHandle);
    PatchInsUnits(patched, values.millimetres);
    header.swap(patched);
}

void WriteBackgroundHatch(TagWriter& out, std::int64_t handle, const HeaderValues& v)
{
    const double u = DrawingUnitsPerPoint(v.millimetres);
    const DrawingPoint leftBottom{v.transitionX, v.transitionY};
    const DrawingPoint leftTop{v.transitionX, v.pageHeight * u + v.transitionY};
    const DrawingPoint rightTop{v.pageWidth * u + v.transitionX, leftTop.y};
    const DrawingPoint rightBottom{rightTop.x, v.transitionY};
    // The 4 announces the edges, so it must match the number of WriteHatchLineEdge calls below,
    // which run round the page and end at the first corner.
    WriteHatchHead(out, handle, "B", "  255", "  16777215", 4);
    WriteHatchLineEdge(out, leftBottom, leftTop);
    WriteHatchLineEdge(out, leftTop, rightTop);
    WriteHatchLineEdge(out, rightTop, rightBottom);
    WriteHatchLineEdge(out, rightBottom, leftBottom);
    WriteHatchTail(out);
}

} // namespace Zorvane::Vexel
