// Whole drawings of the built-in frame and the entity writers, read by
// ezdxf and LibreCAD.
#include <gtest/gtest.h>

#include <fstream>

#include "quelm/Text.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/writer/dxf/EntityWriter.h"
#include "quelm/testing/ScratchFolder.h"
#include "vexel/writer/dxf/ColorIndex.h"
#include "vexel/writer/dxf/DrawingUnits.h"
#include "vexel/writer/dxf/MTextEntity.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/dxf/VectorEntities.h"
#include "vexel/writer/frame/HeaderPatches.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel {
namespace {

// In points, 72 to the inch: 8.5 by 11 inches.
constexpr double kPageWidth = 612, kPageHeight = 792;

// Writes the examples into body, taking handles from `handle` on.
class Examples {
public:
    // Both references must outlive this object. The handle is the caller's own counter, so each
    // entity written here moves it on by one.
    Examples(PageBody& body, std::int64_t& handle, bool colored) : body_(body), handle_(handle), colored_(colored) {}

    void Text(const Quelm::WString& text, double top, std::uint32_t color = 0xFF0000, int rotation = 0)
    {
        MTextBox box;
        box.x = 72;
        // The argument top runs down from the page's upper edge while y in the drawing runs up:
        // top 100 gives yTop 692 and, one font size lower, yBottom 680.
        box.yTop = kPageHeight - top;
        box.yBottom = kPageHeight - top - 12;
        box.left = 72;
        box.right = 300;
        box.fontSize = 12;
        box.rotation = rotation;
        MTextTags tags;
        tags.handle = handle_++;
        PlaceMText(box, tags);
        const Quelm::WString font = u"Arial";
        tags.value = MakeMTextValue(&font, false, text);
        tags.colored = colored_;
        tags.trueColor = color;
        tags.colorIndex = GetNearestACI(color);
        WriteMText(body_, tags);
    }

    void Polyline(std::vector<std::pair<int, int>> twips, std::uint32_t color = 0x0000FF)
    {
        std::vector<DrawingPoint> points;
        for (const auto& [x, y] : twips)
            points.push_back(TwipsToDrawing(x, y, kPageHeight, true, 0, 0));
        // Built in both modes, but handed over only in coloured mode; a plain polyline gets a null
        // pointer instead. The line width is one point in millimetres.
        const PolylineColor c{GetNearestACI(color), color};
        WriteLWPolyline(body_, handle_++, points.data(), points.size(), kMillimetresPerPoint, colored_ ? &c : nullptr);
    }

    void Square(std::int32_t x, std::int32_t y, std::int32_t side, std::uint32_t color = 0x0000FF)
    {
        char field[12];
        FormatHatchColor(color, field);
        // The last argument announces the number of edges, so it has to agree with the loop below.
        // Plain mode passes empty strings for both colour fields.
        WriteHatchHead(body_, handle_++, "H", colored_ ? "  0" : "", colored_ ? field : "", 4);
        const DrawingPoint corners[] = {TwipsToDrawing(x, y, kPageHeight, true, 0, 0),
                                        TwipsToDrawing(x + side, y, kPageHeight, true, 0, 0),
                                        TwipsToDrawing(x + side, y + side, kPageHeight, true, 0, 0),
                                        TwipsToDrawing(x, y + side, kPageHeight, true, 0, 0)};
        // The modulo closes the ring: the fourth edge runs from corner 3 back to corner 0.
        for (int i = 0; i < 4; ++i)
            WriteHatchLineEdge(body_, corners[i], corners[(i + 1) % 4]);
        WriteHatchTail(body_);
    }

private:
    PageBody& body_;
    std::int64_t& handle_;
    bool colored_;
};

// The escaping table, each text in one MTEXT, and what a reader must read.
const Quelm::WString kTexts[] = {
    u"Hi",
    u"a\\Pb and \\f",
    u"{braces} and \\f",
    u"a^Jb ^ end^",
    u"50%%c %%% %",
    u"tab\there\nline\rend\x01",
    u"\x80\x9F C1",
    u"\u00E9\u00FF\u4E2D\u20AC \U0001F600",
    u"~ | ; \x7F",
};

TEST(Drawings, ReadersTakeTheExamples)
{
    Quelm::Testing::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    // One counter serves both files, so no handle repeats and the texts of both can later be
    // looked up in a single map.
    std::int64_t handle = 201;
    std::vector<std::string> files;
    struct Expected {
        long hatches;
        std::string vport;
    };
    std::vector<Expected> expected;
    std::vector<std::pair<std::int64_t, Quelm::WString>> texts;

    // One file per mode: plain (the 2000 header), and coloured (the 2004
    // header with the white background first).
    for (const bool colored : {false, true}) {
        PageBody body;
        Examples write(body, handle, colored);
        if (colored)
            WriteBackgroundHatch(body, handle++, {0, true, kPageWidth, kPageHeight, 0, 0});
        write.Text(u"Hi", 100);
        write.Polyline({{1440, 1440}, {2880, 1440}});
        // The triangle of one path, joined.
        write.Polyline({{1440, 4320}, {4320, 4320}, {2880, 2880}, {1440, 4320}});
        write.Square(1440, 5760, 1440);
        double top = 200;
        for (const Quelm::WString& text : kTexts) {
            // Noted before Text takes it: the counter's value here is the handle the next entity
            // gets.
            texts.emplace_back(handle, text);
            // The turn follows the top before this text's step.
            const int rotation = top > 300 ? 90 : 0;
            // The angle is chosen from 200, 220 and so on up to 360. The first six texts stay
            // upright, since 300 is not above 300, and the last three, at 320, 340 and 360, are
            // turned by 90 degrees.
            top += 20;
            write.Text(text, top, 0x00A000, rotation);
        }
        files.push_back(scratch.Path(colored ? "colored.dxf" : "plain.dxf"));
        // The drawing is put together only after the last entity, when the counter stands one past
        // the highest handle used in the body.
        Testing::WriteFileBytes(files.back(), Testing::MakeDrawing(colored, {handle, true, kPageWidth, kPageHeight, 0, 0},
                                                     body.Text()));
        // A coloured page has the background hatch besides the square's. The first two vport
        // numbers are the middle of the page in millimetres: 612 * 0.352778 / 2 = 107.95 and 792 *
        // 0.352778 / 2 = 139.7.
        expected.push_back({colored ? 2 : 1, "107.950 139.700 314.678"});
    }

    std::vector<Testing::ReaderFindings> found;
    std::string printed;
    ASSERT_EQ(Testing::CheckWithReaders(scratch.Path(), files, found, &printed), 0) << printed;
    // Fatal, because the loop and the checks after it index found by file position.
    ASSERT_EQ(found.size(), files.size()) << printed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        Testing::ExpectReadable(found[i], expected[i].hatches, printed);
        EXPECT_EQ(found[i].values.at("vport"), expected[i].vport);
    }
    EXPECT_EQ(found[0].entities.front(), "MTEXT 201 T");
    // The background was written before the text in the coloured file, so a hatch has to lead its
    // entities.
    EXPECT_EQ(found[1].entities.front().substr(0, 5), "HATCH");
    EXPECT_EQ(found[1].entities.front().substr(found[1].entities.front().size() - 1), "B");

    // Every text reads back as written, controls as spaces.
    std::map<std::string, std::string> plain;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        // Cleared for every line, because a match of the handle alone is accepted: a text that
        // reads back empty is then stored as an empty string. The field widths in the scan leave
        // room for the terminating zero.
        char handleText[32], hex[4096] = "";
        if (std::sscanf(line.c_str(), "plain %31s %4095s", handleText, hex) >= 1)
            plain[handleText] = hex;
    }
    for (const auto& [h, text] : texts) {
        Quelm::WString shown = text;
        // Tab, line feed, carriage return and U+0001 become spaces, so "end" followed by U+0001 is
        // expected as "end" and a space. U+007F and the C1 controls are expected unchanged.
        for (Quelm::WChar& unit : shown)
            unit = unit < 0x20 ? u' ' : unit;
        std::string utf8;
        Quelm::U16ToU8(shown, utf8);
        std::string hex;
        // Unsigned, so that bytes from 0x80 up print as two digits instead of being sign-extended:
        // U+00E9 gives c3a9.
        for (unsigned char c : utf8) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", c);
            hex += two;
        }
        SCOPED_TRACE(utf8);
        // The map is keyed by the handle in decimal. A handle the reader never printed yields an
        // empty string here, so a lost text shows up as a mismatch under its own trace.
        EXPECT_EQ(plain[std::to_string(h)], hex);
    }
}

// Pages as the entity writer makes them from shapes and text tokens, in
// both modes, handles running on over the files.
TEST(Drawings, ReadersTakeTheEntityWritersPages)
{
    Quelm::Testing::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    std::int64_t handle = 201;
    std::vector<std::string> files;
    std::vector<long> hatches;
    for (int page = 1; page <= 3; ++page) {
        // Only the last page is coloured, so pages 1 and 2 differ in the page number and in where
        // their handles start, not in colour mode.
        const bool colored = page == 3;
        files.push_back(scratch.Path("page-" + std::to_string(page) + ".dxf"));
        Testing::WriteFileBytes(files.back(), Testing::EntityWriterPage(colored, handle, 1002, page));
        hatches.push_back(colored ? 2 : 1);
    }

    std::vector<Testing::ReaderFindings> found;
    std::string printed;
    ASSERT_EQ(Testing::CheckWithReaders(scratch.Path(), files, found, &printed), 0) << printed;
    ASSERT_EQ(found.size(), files.size()) << printed;
    for (std::size_t i = 0; i < files.size(); ++i)
        Testing::ExpectReadable(found[i], hatches[i], printed);
    // Page 1 joins: the triangle, the run as 1001 vertices and 2, the
    // square, the text. Later pages write every segment alone.
    EXPECT_EQ(found[0].entities.size(), 1u + 2u + 1u + 1u);
    // Three sides of the triangle, 1002 segments of the run, the square and the text. The coloured
    // page adds one in front for its background hatch.
    EXPECT_EQ(found[1].entities.size(), 3u + 1002u + 1u + 1u);
    EXPECT_EQ(found[2].entities.size(), 1u + 3u + 1002u + 1u + 1u);
}

} // namespace
} // namespace Zorvane::Vexel
