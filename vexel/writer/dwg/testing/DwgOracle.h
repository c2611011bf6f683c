#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/util/testing/Oracle.h"
#include "vexel/writer/dxf/EntityWriter.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/frame/HeaderPatches.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel::Testing {

// Where scripts/install-deps put the independent DWG reader.
inline std::string DwgOracleDir() { return std::string(PLOTMERE_BINARY_DIR) + "/dwg-oracle"; }

// Runs the independent reader over each (our DXF, its DWG) pair and
// compares entity for entity (dwg_check.py). Returns its status: 0 all
// matched, 1 a fault, 2 the reader could not run (a failure too).
inline int CheckDwgs(const std::string& workDir, const std::vector<std::pair<std::string, std::string>>& pairs,
                     std::string* printed)
{
    std::string arguments = "'" + DwgOracleDir() + "' '" + workDir + "'";
    for (const auto& [dxf, dwg] : pairs)
        arguments += " '" + dxf + "' '" + dwg + "'";
    return RunOracle("vexel/writer/dwg/testing/dwg_check.py", arguments, printed);
}

// One page as the entity writers make it: the background hatch (coloured
// mode), a triangle, a run of segments, a red square and a text with
// accented and CJK characters; handles run on from `handle`.
inline std::string WriterPage(bool colored, std::int64_t& handle, int segments = 40)
{
    constexpr double kWidth = 612, kHeight = 792;
    auto fonts = std::make_shared<FontTrackers>();
    auto font = std::make_shared<Font>();
    font->name = u"Times New Roman Bold Italic";
    font->primary = {font->name, font->name, u""};
    const auto id = static_cast<std::int32_t>(fonts->GetFontID(font, 12, static_cast<int>(0xFF0000FF), false));
    EntityWriter writer({}, fonts);
    writer.SetPage(kHeight, 1);
    PageBody body;
    if (colored)
        WriteBackgroundHatch(body, handle++, {0, true, kWidth, kHeight, 0, 0});
    auto shapes = std::make_shared<std::list<Shape>>();
    auto make = [&](std::int32_t kind, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::int32_t color, std::int32_t order) {
        Shape s;
        s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2, s.width = 0.5, s.kind = kind, s.color = color;
        s.drawOrder = order;
        shapes->push_front(s);
    };
    make(kShapeLine, 1440, 1440, 2880, 1440, 0xFF, 1);
    make(kShapeLine, 2880, 1440, 2160, 2880, 0xFF, 1);
    make(kShapeLine, 2160, 2880, 1440, 1440, 0xFF, 1);
    for (int i = 0; i < segments; ++i)
        make(kShapeLine, 1440 + i * 8, 8000 + (i % 2) * 40, 1448 + i * 8, 8000 + ((i + 1) % 2) * 40, 0xFF0000, 2);
    make(kShapePolygonHeader, 0, 0, 0, 0, 4, 3);
    make(kShapePolygonVertex, 4000, 1440, 0, 0, 0, 3);
    make(kShapePolygonVertex, 5440, 1440, 0, 0, 0, 3);
    make(kShapePolygonVertex, 5440, 2880, 0, 0, 0, 3);
    make(kShapeLastVertex, 4000, 2880, 0, 0, 0x0000FF, 3);
    Iterator<std::list<Shape>> position(shapes, std::prev(shapes->end()));
    writer.InsertShape(body, position, handle, colored, 0);
    TextToken token(72, 112, 300, 100, false);
    const Quelm::WString text = u"Page {x} %%c a\\Pb \u00E9\u4E2D";
    for (std::size_t i = 0; i < text.size(); ++i)
        token.AddCharBack(text[i], id, 72.0f + 7 * static_cast<float>(i), {}, false);
    token.fontSize = 12;
    writer.InsertDXFMText(body, token.left, kHeight - token.top, kHeight - token.bottom, handle++, token, colored);
    return MakeDrawing(colored, {handle, true, kWidth, kHeight, 0, 0}, body.Text());
}

} // namespace Zorvane::Vexel::Testing
