#pragma once

#include <cstdint>
#include <string>

#include "quelm/Types.h"
#include "vexel/writer/dxf/DrawingUnits.h"
#include "vexel/writer/dxf/MTextEntity.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/dxf/VectorEntities.h"
#include "vexel/writer/files/File.h"
#include "vexel/writer/frame/HeaderPatches.h"
#include "vexel/writer/frame/Resources.h"

// The synthetic page of the writer's benchmarks (bench_writer, bench_dwg):
// two-vertex LWPOLYLINEs on a grid 500 wide, an MTEXT every tenth entity
// and, when asked, a solid HATCH square every fiftieth, written straight
// through the entity writers.
namespace Zorvane::Vexel::Testing {

struct BenchPageMix {
    // The tenth entity is the MTEXT alone, not a line and a text.
    bool textAlone = false;
    // Every hatchEvery-th entity is a HATCH square; 0 for none.
    std::int64_t hatchEvery = 0;
};

inline void WriteBenchPage(PageBody& body, std::int64_t n, std::int64_t& handle, const BenchPageMix& mix)
{
    const Quelm::WString arial = u"Arial";
    for (std::int64_t i = 0; i < n; ++i) {
        const auto x = static_cast<std::int32_t>((i % 500) * 160), y = static_cast<std::int32_t>((i / 500) * 160);
        if (mix.hatchEvery > 0 && i % mix.hatchEvery == mix.hatchEvery - 1) {
            const std::int32_t xs[] = {x, x + 120, x + 120, x}, ys[] = {y, y, y + 120, y + 120};
            WriteHatchHead(body, handle++, "H", "", "", 4);
            for (int k = 0; k < 4; ++k) {
                const DrawingPoint a = TwipsToDrawing(xs[k], ys[k], 792, true, 0, 0);
                const DrawingPoint b = TwipsToDrawing(xs[(k + 1) % 4], ys[(k + 1) % 4], 792, true, 0, 0);
                WriteHatchLineEdge(body, a, b);
            }
            WriteHatchTail(body);
            continue;
        }
        const bool text = i % 10 == 0;
        if (!text || !mix.textAlone) {
            const DrawingPoint points[] = {TwipsToDrawing(x, y, 792, true, 0, 0),
                                           TwipsToDrawing(x + 120, y, 792, true, 0, 0)};
            WriteLWPolyline(body, handle++, points, 2, kMillimetresPerPoint, nullptr);
        }
        if (text) {
            MTextBox box;
            box.x = static_cast<double>(i % 1000) * 0.5;
            box.yTop = 792 - static_cast<double>(i / 1000) * 0.1;
            box.yBottom = box.yTop - 12;
            box.fontSize = 12;
            MTextTags tags;
            tags.handle = handle++;
            PlaceMText(box, tags);
            tags.value = MakeMTextValue(&arial, false, u"Text " + Quelm::WString(1, static_cast<char16_t>(u'0' + i % 10)));
            WriteMText(body, tags);
        }
    }
}

// The page in the built-in frame (letter, millimetres) as a new file at
// path; returns the file's size.
inline std::size_t WriteBenchDrawing(const std::string& path, const PageBody& body, std::int64_t handle)
{
    std::string header = GetResourceDataStr("DXF/Header");
    PatchHeader(header, false, {handle, true, 612, 792, 0, 0});
    const std::string footer = GetResourceDataStr("DXF/Footer");
    File file(Quelm::WString(path.begin(), path.end()), true);
    file.Write(header.data(), header.size());
    for (const std::string_view part : body.Parts())
        file.Write(part.data(), part.size());
    file.Write(footer.data(), footer.size());
    file.Close();
    return header.size() + body.Size() + footer.size();
}

} // namespace Zorvane::Vexel::Testing
