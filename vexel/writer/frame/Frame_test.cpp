/*
 * Checks the fixed texts around a drawing and the values patched into them. The committed texts
 * are compared with the generator's output and then with what the resource lookup returns.
 * PatchHeader is run on copies of both headers, and its results are read back by line position and
 * by an outside DXF reader. Later tests cover values that don't fit, headers whose marks have
 * moved, and the background hatch. Patching overwrites characters in place, so the expected texts
 * keep their padding blanks.
 */
#include "vexel/writer/frame/HeaderPatches.h"
#include "vexel/writer/frame/Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "quelm/testing/ErrorAssert.h"
#include "quelm/testing/ScratchFolder.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/frame/FrameMarks.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::Testing::CatchErrors;
using Quelm::Testing::IsFrame;

using Testing::ReadFileBytes;
// Taken from the source tree, so the comparison doesn't depend on the folder the test is started
// in.
const std::string kFrameDir = std::string(PLOTMERE_SOURCE_DIR) + "/vexel/writer/frame/";

TEST(FrameTexts, GeneratorWritesTheCommittedFiles)
{
    Quelm::Testing::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    std::string printed;
    // The generator writes into the scratch folder, so a stale committed file is reported and not
    // overwritten.
    ASSERT_EQ(Testing::RunOracle("vexel/writer/frame/make_frame.py", scratch.Path(), &printed), 0) << printed;
    for (const char* name : {"Header.dxf", "Header18.dxf", "Footer.dxf", "FrameMarks.h"}) {
        SCOPED_TRACE(name);
        const std::string made = ReadFileBytes(scratch.Path(name));
        // Two empty texts would compare equal, so an empty result is ruled out first.
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(made == ReadFileBytes(kFrameDir + name)) << "run make_frame.py again and commit its output";
    }
}

TEST(FrameTexts, LookedUpByExactName)
{
    const struct {
        const char* name;
        const char* file;
        const char* begins;
        const char* ends;
    } cases[] = {
        {"DXF/Header", "Header.dxf", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n",
         "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"},
        {"DXF/Header18", "Header18.dxf", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1018\r\n",
         "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"},
        {"DXF/Footer", "Footer.dxf", "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n", "  0\r\nEOF\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = GetResourceDataStr(c.name);
        EXPECT_TRUE(text == ReadFileBytes(kFrameDir + c.file));
        EXPECT_EQ(text.rfind(c.begins, 0), 0u);
        ASSERT_GE(text.size(), std::strlen(c.ends));
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.ends)), c.ends);
        // Plain ASCII, CR LF everywhere and only there.
        std::size_t lf = 0, crlf = 0, high = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            lf += text[i] == '\n';
            crlf += text[i] == '\n' && i > 0 && text[i - 1] == '\r';
            high += static_cast<unsigned char>(text[i]) >= 0x80;
        }
        // Equal counts mean that no LF lacks its CR. A text without any line end would pass this
        // too, hence the search for a CR after it.
        EXPECT_EQ(lf, crlf);
        EXPECT_EQ(text.find('\r') == std::string::npos, false);
        EXPECT_EQ(high, 0u);
    }
    // Ties the generated length constants to the texts really built in.
    EXPECT_EQ(GetResourceDataStr("DXF/Header").size(), Frame::kHeaderLength);
    EXPECT_EQ(GetResourceDataStr("DXF/Header18").size(), Frame::kHeader18Length);

    // Near misses: a shortened name, another case, a trailing zero byte (the length 11 keeps it in
    // the string), a trailing blank and an empty name. Each must fail, and the error must carry
    // the name in full.
    for (const std::string& name : {std::string("DXF/Head"), std::string("dxf/header"), std::string("DXF/Header\0", 11),
                                   std::string("DXF/Header "), std::string()}) {
        SCOPED_TRACE(name);
        const Quelm::Errors e = CatchErrors([&] { GetResourceDataStr(name); });
        EXPECT_TRUE(IsFrame(e, "Vexel::itemNotFound", "Zorvane::Vexel::GetResourceDataStr", 11984));
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.back().Data1, Quelm::WString(name.begin(), name.end()));
    }
}

// The value line that follows the first occurrence of marker and `skip`
// more lines.
std::string LineAfter(const std::string& text, const std::string& marker, int skip)
{
    std::size_t at = text.find(marker);
    if (at == std::string::npos)
        return "<no marker>";
    // Runs skip + 1 times, since the first step only leaves the marker's own line. With skip 1 the
    // group code line is passed over and the value returned; in general the value of the n-th pair
    // after the marker has skip 2n - 1.
    for (int i = 0; i <= skip; ++i)
        at = text.find("\r\n", at) + 2;
    return text.substr(at, text.find("\r\n", at) - at);
}

struct PatchCase {
    const char* name;
    HeaderValues values;
    const char* seed;    // the value line of $HANDSEED
    const char* units;   // of $INSUNITS
    const char* centreX; // the viewport's lines, blanks kept
    const char* centreY;
    const char* height;
};

// The seed is the first value plus 200: 211 gives 411. The centre is half the page plus the
// transition: 595 points are 209.903 mm, half is 104.951, and -12.5 gives 92.451. The height is
// the page height plus 100 points, without the transition: 892 points are 314.678 mm. The seed is
// right-aligned in 8 places; centre x, centre y and height are left-aligned in 17, 16 and 17.
const PatchCase kPatchCases[] = {
    {"letter in mm, 10 entities", {211, true, 612, 792, 0, 0}, "     411", "     4",
     "107.950          ", "139.700         ", "314.678          "},
    {"letter in inches", {201, false, 612, 792, 0, 0}, "     401", "     1", "4.250            ",
     "5.500           ", "12.389           "},
    {"negative transition", {1000, true, 595, 842, -12.5, 3}, "    1200", "     4", "92.451           ",
     "151.519         ", "332.317          "},
    {"eight-digit seed", {99999799, true, 100, 100, 0, 0}, "99999999", "     4", "17.639           ",
     "17.639          ", "70.556           "},
};

TEST(HeaderPatches, EachPatchInBothHeaders)
{
    for (const bool header18 : {false, true}) {
        for (const PatchCase& c : kPatchCases) {
            SCOPED_TRACE(std::string(c.name) + (header18 ? ", 2004" : ", 2000"));
            const std::string original = GetResourceDataStr(header18 ? "DXF/Header18" : "DXF/Header");
            std::string header = original;
            PatchHeader(header, header18, c.values);
            ASSERT_EQ(header.size(), original.size());
            EXPECT_EQ(LineAfter(header, "$HANDSEED", 1), c.seed);
            EXPECT_EQ(LineAfter(header, "$INSUNITS", 1), c.units);
            // Skips 13, 15 and 41 are the values of the 7th, 8th and 21st pairs after the marker.
            EXPECT_EQ(LineAfter(header, "AcDbViewportTableRecord", 13), c.centreX);
            EXPECT_EQ(LineAfter(header, "AcDbViewportTableRecord", 15), c.centreY);
            EXPECT_EQ(LineAfter(header, "AcDbViewportTableRecord", 41), c.height);
            // Nothing else moved.
            std::size_t changed = 0;
            for (std::size_t i = 0; i < header.size(); ++i)
                changed += header[i] != original[i];
            // The widths of the five patched places: seed, one digit of the units, centre x,
            // centre y and height. Characters that happen to stay the same make the count smaller,
            // so this is an upper limit.
            EXPECT_LE(changed, 8u + 1u + 17u + 16u + 17u);
        }
    }
}

TEST(HeaderPatches, EzdxfReadsThePatchedValues)
{
    Quelm::Testing::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    std::vector<std::string> files;
    for (const bool header18 : {false, true}) {
        for (const PatchCase& c : kPatchCases) {
            files.push_back(scratch.Path(std::string(header18 ? "h18-" : "h-") + std::to_string(files.size()) + ".dxf"));
            Testing::WriteFileBytes(files.back(), Testing::MakeDrawing(header18, c.values, ""));
        }
    }
    std::vector<Testing::ReaderFindings> found;
    std::string printed;
    ASSERT_EQ(Testing::CheckWithReaders(scratch.Path(), files, found, &printed, false), 0) << printed;
    ASSERT_EQ(found.size(), files.size()) << printed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The files were written header by header with the cases in the same order, so the
        // remainder finds the case: file 5 is the second case, in the second header.
        const PatchCase& c = kPatchCases[i % std::size(kPatchCases)];
        SCOPED_TRACE(found[i].file + " " + c.name);
        EXPECT_EQ(found[i].Number("audit_errors"), 0);
        EXPECT_EQ(found[i].Number("audit_fixes"), 0);
        // The reader reports bare numbers, so the leading blanks of the seed are dropped here and
        // the trailing ones of the viewport values below.
        EXPECT_EQ(found[i].values["seed"], std::string(c.seed).substr(std::string(c.seed).find_first_not_of(' ')));
        EXPECT_EQ(found[i].values["insunits"], c.values.millimetres ? "4" : "1");
        auto trim = [](std::string s) { return s.substr(0, s.find(' ')); };
        EXPECT_EQ(found[i].values["vport"], trim(c.centreX) + " " + trim(c.centreY) + " " + trim(c.height));
    }
}

TEST(HeaderPatches, Refusals)
{
    for (const bool header18 : {false, true}) {
        SCOPED_TRACE(header18);
        const std::string original = GetResourceDataStr(header18 ? "DXF/Header18" : "DXF/Header");

        // From 99,999,600 entities on the seed needs nine digits.
        std::string header = original;
        // 99999800 + 200 is 100000000, one digit more than the eight places hold.
        Quelm::Errors e = CatchErrors([&] { PatchHeader(header, header18, {99999800, true, 612, 792, 0, 0}); });
        EXPECT_TRUE(IsFrame(e, "Vexel::unknown", "Zorvane::Vexel::QuirelDocument::QuirelDocument", 8941));
        EXPECT_EQ(header, original);

        // A centre of 17 characters still fits its line, 18 do not.
        header = original;
        // With a page width of 0 the centre x is the transition alone. 1e12 with three decimals
        // takes 17 characters, and the minus sign in the next case makes it 18.
        PatchHeader(header, header18, {201, true, 0, 792, 1e12, 0});
        EXPECT_EQ(LineAfter(header, "AcDbViewportTableRecord", 13), "1000000000000.000");
        header = original;
        e = CatchErrors([&] { PatchHeader(header, header18, {201, true, 0, 792, -1e12, 0}); });
        EXPECT_TRUE(IsFrame(e, "Vexel::outOfRange", "Zorvane::Vexel::QuirelDocument::QuirelDocument", 8976));
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.back().Data1, u"-1000000000000.000");
        // The seed and the units would have fitted, yet they too are unchanged: a refusal leaves
        // no half-patched header.
        EXPECT_EQ(header, original);
        // The centre y line is one shorter.
        e = CatchErrors([&] { PatchHeader(header, header18, {201, true, 612, 0, 0, 1e12}); });
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.back().Data1, u"1000000000000.000");
        EXPECT_EQ(header, original);
    }
}

TEST(HeaderPatches, MarkersElsewhereAreLeftAlone)
{
    for (const bool header18 : {false, true}) {
        SCOPED_TRACE(header18);
        const std::string original = GetResourceDataStr(header18 ? "DXF/Header18" : "DXF/Header");
        // One byte more in front: the seed and the units stay within their
        // windows, the viewport is no longer exactly where it belongs.
        std::string header = "9" + original;
        // The seed mark moves from 3429 to 3430 and the units mark from 5722 to 5723, both well
        // inside their windows. The viewport is compared at one exact offset and keeps its
        // built-in 100.0.
        PatchHeader(header, header18, {211, false, 612, 792, 0, 0});
        EXPECT_EQ(LineAfter(header, "$HANDSEED", 1), "     411");
        EXPECT_EQ(LineAfter(header, "$INSUNITS", 1), "     1");
        EXPECT_EQ(LineAfter(header, "AcDbViewportTableRecord", 13), "100.0            ");
        // Far out of place: nothing is patched.
        const std::string shifted = std::string(Frame::kHandSeedLast, ' ') + original;
        header = shifted;
        PatchHeader(header, header18, {211, false, 612, 792, 0, 0});
        EXPECT_EQ(header, shifted);
        // The other header's viewport position is not this one's.
        header = original;
        // The flag only chooses the viewport offset, 8096 or 8336; both headers share the windows
        // for the seed and the units, so the seed is still patched.
        PatchHeader(header, !header18, {211, true, 612, 792, 0, 0});
        EXPECT_EQ(LineAfter(header, "AcDbViewportTableRecord", 13), "100.0            ");
        EXPECT_EQ(LineAfter(header, "$HANDSEED", 1), "     411");
    }
}

TEST(BackgroundHatch, WhiteUnderTheWholePage)
{
    Testing::TagCollector out;
    // 612 by 792 points are 215.9 by 279.4 mm. The four edges go up the left side, along the top,
    // down the right and back along the bottom, each starting where the last one ended. The handle
    // is the separate argument 201, not the 202 among the values.
    WriteBackgroundHatch(out, 201, {202, true, 612, 792, 0, 0});
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "HATCH"}, {5, "201"}, {8, "B"}, {6, "CONTINUOUS"}, {100, "AcDbEntity"}, {62, "  255"},
        {420, "  16777215"}, {100, "AcDbHatch"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {210, "0.0"},
        {220, "0.0"}, {230, "1.0"}, {2, "SOLID"}, {70, "1"}, {71, "0"}, {91, "1"}, {92, "1"}, {93, "4"},
        {72, "1"}, {10, "0.000"}, {20, "0.000"}, {11, "0.000"}, {21, "279.400"},
        {72, "1"}, {10, "0.000"}, {20, "279.400"}, {11, "215.900"}, {21, "279.400"},
        {72, "1"}, {10, "215.900"}, {20, "279.400"}, {11, "215.900"}, {21, "0.000"},
        {72, "1"}, {10, "215.900"}, {20, "0.000"}, {11, "0.000"}, {21, "0.000"},
        {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"},
    };
    EXPECT_EQ(out.tags, expected);

    // Shifted, in inches.
    Testing::TagCollector shifted;
    // The page is 1 by 2 inches, moved by -1 and 2.5. Index 21 is the first start x, -1; index 24
    // the first end y, 2 + 2.5; index 28 the second end x, 1 - 1.
    WriteBackgroundHatch(shifted, 7, {8, false, 72, 144, -1, 2.5});
    ASSERT_EQ(shifted.tags.size(), expected.size());
    EXPECT_EQ(shifted.tags[21], (std::pair<int, std::string>(10, "-1.000")));
    EXPECT_EQ(shifted.tags[24], (std::pair<int, std::string>(21, "4.500")));
    EXPECT_EQ(shifted.tags[28], (std::pair<int, std::string>(11, "0.000")));
}

} // namespace
} // namespace Zorvane::Vexel
