#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <memory>
#include <map>
#include <sstream>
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
#include "vexel/writer/frame/Resources.h"

namespace Zorvane::Vexel::Testing {

// Collects what an entity writer writes, group by group.
class TagCollector : public TagWriter {
public:
    void Tag(int code, std::string_view value) override { tags.emplace_back(code, std::string(value)); }
    std::vector<std::pair<int, std::string>> tags;
};

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The HATCH of the examples' filled square, an inch wide and an inch in
// from the top left of a letter page, in millimetres, coloured blue.
inline std::vector<std::pair<int, std::string>> BlueSquareHatchTags(const std::string& handle)
{
    return {
        {0, "HATCH"}, {5, handle}, {8, "H"}, {6, "CONTINUOUS"}, {100, "AcDbEntity"}, {62, "  0"},
        {420, "        255"}, {100, "AcDbHatch"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {210, "0.0"},
        {220, "0.0"}, {230, "1.0"}, {2, "SOLID"}, {70, "1"}, {71, "0"}, {91, "1"}, {92, "1"}, {93, "4"},
        {72, "1"}, {10, "25.400"}, {20, "254.000"}, {11, "50.800"}, {21, "254.000"},
        {72, "1"}, {10, "50.800"}, {20, "254.000"}, {11, "50.800"}, {21, "228.600"},
        {72, "1"}, {10, "50.800"}, {20, "228.600"}, {11, "25.400"}, {21, "228.600"},
        {72, "1"}, {10, "25.400"}, {20, "228.600"}, {11, "25.400"}, {21, "254.000"},
        {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"},
    };
}

// A whole drawing: the patched built-in header, the body, the footer.
inline std::string MakeDrawing(bool header18, const HeaderValues& values, const std::string& body)
{
    std::string header = GetResourceDataStr(header18 ? "DXF/Header18" : "DXF/Header");
    PatchHeader(header, header18, values);
    return header + body + GetResourceDataStr("DXF/Footer");
}

// One page as the entity writers make it: the background hatch (coloured
// mode), a triangle, a run of segments, a red square, a polygon of two
// vertices that is dropped, and a text with accented and CJK characters;
// handles run on from `handle`.
inline std::string EntityWriterPage(bool colored, std::int64_t& handle, int segments = 1002, int pageNumber = 1)
{
    constexpr double kWidth = 612, kHeight = 792;
    auto fonts = std::make_shared<FontTrackers>();
    auto font = std::make_shared<Font>();
    font->name = u"Times New Roman Bold Italic";
    font->primary = {font->name, font->name, u""};
    const auto id = static_cast<std::int32_t>(fonts->GetFontID(font, 12, static_cast<int>(0xFF0000FF), false));
    EntityWriter writer({}, fonts);
    writer.SetPage(kHeight, pageNumber);
    PageBody body;
    if (colored)
        WriteBackgroundHatch(body, handle++, {0, true, kWidth, kHeight, 0, 0});
    auto shapes = std::make_shared<ShapeList>();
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
    make(kShapePolygonHeader, 0, 0, 0, 0, 2, 4);
    make(kShapePolygonVertex, 100, 100, 0, 0, 0, 4);
    make(kShapeLastVertex, 200, 200, 0, 0, 0x0000FF, 4);
    Iterator<ShapeList> position(shapes, std::prev(shapes->end()));
    writer.InsertShape(body, position, handle, colored, 0);
    TextToken token(72, 112, 300, 100, false);
    const Quelm::WString text = u"Page {x} %%c a\\Pb \u00E9\u4E2D";
    for (std::size_t i = 0; i < text.size(); ++i)
        token.AddCharBack(text[i], id, 72.0f + 7 * static_cast<float>(i), {}, false);
    token.fontSize = 12;
    writer.InsertDXFMText(body, token.left, kHeight - token.top, kHeight - token.bottom, handle++, token, colored);
    return MakeDrawing(colored, {handle, true, kWidth, kHeight, 0, 0}, body.Text());
}

// What the independent readers found in one file (dxf_check.py).
struct ReaderFindings {
    std::string file;
    std::map<std::string, std::string> values; // "audit_errors" -> "0", ...
    std::vector<std::string> entities;          // "MTEXT 201 T"
    std::vector<std::string> notes;             // raw and audit faults
    long Number(const std::string& key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? -1000 : std::stol(it->second);
    }
};

// Runs ezdxf (audit and doc.audit()), the raw-byte check and, unless told
// not to, LibreCAD's dxf2pdf with mutool trace of its PDF, over the files
// in order (handles must run on from file to file). The status is the
// script's: 2 when a reader could not be started.
inline int CheckWithReaders(const std::string& outDir, const std::vector<std::string>& files,
                            std::vector<ReaderFindings>& findings, std::string* printed = nullptr,
                            bool librecad = true)
{
    std::string arguments = librecad ? "" : "--no-librecad ";
    arguments += "'" + outDir + "'";
    for (const std::string& f : files)
        arguments += " '" + f + "'";
    std::string out;
    const int status = RunOracle("vexel/writer/testing/dxf_check.py", arguments, &out);
    if (printed)
        *printed = out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "file") {
            findings.push_back({});
            findings.back().file = rest;
        } else if (findings.empty()) {
            continue;
        } else if (key == "entity") {
            findings.back().entities.push_back(rest);
        } else if (key == "raw" || key == "audit" || key == "handle") {
            findings.back().notes.push_back(line);
        } else {
            findings.back().values[key] = rest;
        }
    }
    return status;
}

// What every written file must show the readers: no raw fault, a clean
// audit with nothing fixed, handles and layers as the writer gives them,
// LibreCAD's PDF made with one fill per HATCH (white prints black).
inline void ExpectReadable(const ReaderFindings& f, long hatches, const std::string& printed)
{
    SCOPED_TRACE(f.file);
    for (const std::string& note : f.notes)
        ADD_FAILURE() << note;
    EXPECT_EQ(f.Number("raw_errors"), 0);
    EXPECT_EQ(f.Number("audit_errors"), 0);
    EXPECT_EQ(f.Number("audit_fixes"), 0);
    EXPECT_EQ(f.Number("handles_ok"), 1);
    // The frame's own objects, all of them found, none above hex 200.
    EXPECT_GE(f.Number("frame_top"), 100);
    EXPECT_LE(f.Number("frame_top"), 0x200);
    EXPECT_EQ(f.Number("layers_ok"), 1);
    EXPECT_EQ(f.Number("hatches"), hatches);
    EXPECT_EQ(f.Number("librecad_rc"), 0) << printed;
    EXPECT_EQ(f.Number("fill_paths"), hatches) << printed;
    EXPECT_GT(f.Number("stroke_paths"), 0);
}

} // namespace Zorvane::Vexel::Testing
