/*
 * Tests the behaviour that BasicFont itself supplies, through a subclass that fills in the pure
 * virtual methods with constants. Each test writes a small set of PDF objects keyed by object
 * number, lets the fixture turn them into a document, and builds fonts from it by number. The
 * fonts of one fixture share its clock, CMaps and FreeType library, which is what makes their
 * stamps comparable. Failures are checked by error name and by the function name that the raising
 * code reports.
 */
#include "folian/dal/fonts/objects/BasicFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/cmaps/CMaps.h"
#include "folian/dal/cmaps/testing/CMapFixtures.h"
#include "folian/dal/fonts/faces/Face.h"
#include "folian/dal/fonts/objects/testing/FontFixtures.h"
#include "quelm/Files.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

// Joined with a method name, this gives the function name passed to Raise; with "BasicFont"
// appended it is the constructor's.
constexpr const char* kBasicNS = "Zorvane::Folian::DAL::Helpers::BasicFont::";

// The base alone, with the per-code slots answering nothing.
class BareFont : public BasicFont {
public:
    // Makes the protected base constructor reachable. The substitute's name is fixed to
    // "Substitute", which the GetFontFile check expects back.
    BareFont(UseClock clock, CMaps& cmaps, FontPtr font, std::shared_ptr<FreeType::Library> library,
             Quelm::WString path)
        : BasicFont(std::move(clock), cmaps, std::move(font), std::move(library), "Substitute", std::move(path))
    {
    }
    std::size_t GetCharCodeSize(std::string_view) override { return 1; }
    std::size_t GetU16Code(std::string_view, Quelm::WString&) override { return 1; }
    std::size_t GetCharCode(std::u16string_view, std::string&) override { return 1; }
    double GetWidth(std::string_view) override { return 0; }
    bool IsHorizontal() override { return true; }
    // Hands out face_ as it is, without stamping, and null for a Type 3 font.
    std::shared_ptr<FreeType::Face> GetFace() override { return face_; }
    std::uint32_t GetGID(std::string_view) override { return 0; }

    // toUnicode_ is protected and the base has no accessor for it.
    bool HasToUnicode() const { return toUnicode_ != nullptr; }
};

struct BasicFixture : FontObjectFixture {
    using FontObjectFixture::FontObjectFixture;

    // Builds a new font on every call, with no cache between, so two calls with one number give
    // two objects and advance the clock twice.
    std::unique_ptr<BareFont> Make(std::int64_t number, const Quelm::WString& substitute = kLiberationSans)
    {
        return std::make_unique<BareFont>(clock, cmaps, doc.Font(number), library, substitute);
    }
};

// A BDF font with one 8 by 8 glyph for code 65. FreeType can read the format, but a bitmap-only
// face has no outline scale, so its units per em stay 0.
const std::string kBitmapFont = "STARTFONT 2.1\nFONT -misc-test-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                                "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\n"
                                "FONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 1000 0\n"
                                "DWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\nFF\nFF\nFF\nFF\nFF\nFF\nFF\nFF\nENDCHAR\nENDFONT\n";

// FreeType returns null for a face without such a name, and a std::string must not be built from
// null.
std::string PostScriptName(const std::shared_ptr<FreeType::Face>& face)
{
    const char* name = FT_Get_Postscript_Name(face->GetHandle());
    return name ? name : "";
}

// Shows which descriptor slot each Subtype reads and when the substitute takes over. PostScript
// names tell the two faces apart: "PlotPlain" for the embedded program, "LiberationSans" for the
// installed file.
TEST(BasicFont, EmbeddedProgramBySubtype)
{
    const std::string plain = FixtureBytes("Plain.ttf");
    BasicFixture f({
        // TrueType takes FontFile2; FontFile (a Type 1 slot) is ignored.
        {3, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Plain /FontDescriptor 10 0 R >>"},
        {10, "<< /Type /FontDescriptor /FontName /X /Flags 32 /FontFile2 20 0 R >>"},
        {20, StreamBody(plain)},
        // A Type 1 font with only a FontFile2 has no program of its kind.
        {4, "<< /Type /Font /Subtype /Type1 /BaseFont /T /FontDescriptor 11 0 R >>"},
        {11, "<< /Type /FontDescriptor /FontName /X /Flags 32 /FontFile2 20 0 R >>"},
        // FontFile3 serves every kind without its own slot.
        {5, "<< /Type /Font /Subtype /MMType1 /BaseFont /M /FontDescriptor 12 0 R >>"},
        {12, "<< /Type /FontDescriptor /FontName /X /Flags 32 /FontFile3 20 0 R >>"},
        // A damaged program: the substitute is read instead, no error.
        {6, "<< /Type /Font /Subtype /TrueType /BaseFont /D /FontDescriptor 13 0 R >>"},
        {13, "<< /Type /FontDescriptor /FontName /X /Flags 32 /FontFile2 21 0 R >>"},
        {21, StreamBody(plain.substr(0, 40))},
        // A stream that cannot even be decoded counts the same.
        {7, "<< /Type /Font /Subtype /TrueType /BaseFont /E /FontDescriptor 14 0 R >>"},
        {14, "<< /Type /FontDescriptor /FontName /X /Flags 32 /FontFile2 22 0 R >>"},
        {22, StreamBody("not deflated", "/Filter /FlateDecode")},
        // A bitmap program that FreeType opens, without units per em.
        {8, "<< /Type /Font /Subtype /TrueType /BaseFont /G /FontDescriptor 15 0 R >>"},
        {15, "<< /Type /FontDescriptor /FontName /X /Flags 32 /FontFile2 23 0 R >>"},
        {23, StreamBody(kBitmapFont)},
    });
    const auto embedded = f.Make(3);
    EXPECT_TRUE(embedded->IsFaceFromEmbedded());
    EXPECT_EQ(PostScriptName(embedded->GetFace()), "PlotPlain");
    // The dictionary's BaseFont wins over the program's own name, and its subset prefix is kept.
    EXPECT_EQ(embedded->GetName(), "ABCDEF+Plain");

    // Four ways to lose the embedded program: 4 has it in a slot its kind does not read, 6 is cut
    // to 40 bytes, 7 fails in its filter, and 8 has no units per em.
    for (const std::int64_t number : {4, 6, 7, 8}) {
        SCOPED_TRACE(number);
        const auto substituted = f.Make(number);
        EXPECT_FALSE(substituted->IsFaceFromEmbedded());
        EXPECT_EQ(PostScriptName(substituted->GetFace()), "LiberationSans");
        // The substitute's Unicode charmap is selected.
        EXPECT_TRUE(substituted->GetFace()->CharmapEncodingIs(FreeType::kCharmapUnicode));
    }
    // The stream behind this FontFile3 is the same TrueType program as font 3's: the Subtype picks
    // the slot, while the format of the bytes in it is left to FreeType.
    EXPECT_TRUE(f.Make(5)->IsFaceFromEmbedded());

    std::string name;
    Quelm::WString path;
    // The font is a temporary that is gone after this statement; name and path hold their own
    // copies.
    f.Make(6)->GetFontFile(name, path);
    EXPECT_EQ(name, "Substitute");
    EXPECT_EQ(path, kLiberationSans);
}

// Separates the failures that leave a font unusable from the damage that the substitute covers.
// Errors in opening the substitute come from outside the try block of OpenEmbedded, so they reach
// the caller.
TEST(BasicFont, FaceFailures)
{
    BasicFixture f({
        {3, "<< /Type /Font /Subtype /TrueType /BaseFont /F >>"},
        {4, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << >> >>"},
    });
    // Without a program the substitute must open: the file's error.
    EXPECT_THROW(f.Make(3, u"/no/such/font.ttf"), Quelm::Errors);
    // A substitute FreeType cannot read fails the font.
    const Quelm::WString garbage = FixturePath("garbage-" + std::to_string(::getpid()) + ".bin");
    // The process id in the name keeps parallel runs apart; removing the file first clears what an
    // earlier run with the same id may have left.
    Quelm::FileRemove(garbage);
    // The file exists and can be read, so the error has to come from opening the face and not from
    // reading the file.
    Quelm::FileWriteContent(garbage, std::string(100, 'x'));
    EXPECT_TRUE(RaisesFrame([&] { f.Make(3, garbage); }, "Folian::ERR_UNKNOWN",
                            "Zorvane::Folian::FreeType::Face::Face", 0));
    Quelm::FileRemove(garbage);
    // Type 3 fonts have no face and never read the substitute.
    const auto type3 = f.Make(4, u"/no/such/font.ttf");
    // The path does not exist, so the construction above succeeds just because a Type 3 font skips
    // OpenSubstitute.
    EXPECT_FALSE(type3->GetFace());
    EXPECT_FALSE(type3->IsFaceFromEmbedded());

    // One argument is empty in each of these three cases and the others are valid, so each part of
    // the constructor's check is exercised by itself.
    EXPECT_TRUE(RaisesFrame([&] { BareFont(nullptr, f.cmaps, f.doc.Font(3), f.library, kLiberationSans); },
                            "Folian::ERR_WRONG_PARAM", std::string(kBasicNS) + "BasicFont", 0));
    EXPECT_TRUE(RaisesFrame([&] { BareFont(f.clock, f.cmaps, FontPtr(), f.library, kLiberationSans); },
                            "Folian::ERR_WRONG_PARAM", std::string(kBasicNS) + "BasicFont", 0));
    EXPECT_TRUE(RaisesFrame([&] { BareFont(f.clock, f.cmaps, f.doc.Font(3), nullptr, kLiberationSans); },
                            "Folian::ERR_WRONG_PARAM", std::string(kBasicNS) + "BasicFont", 0));
}

// Covers two layers: the static GetBaseFontName, which reads dictionaries and may return an empty
// name, and GetName, which returns what the constructor stored after its own fallbacks.
TEST(BasicFont, Names)
{
    const std::string plain = FixtureBytes("Plain.ttf");
    BasicFixture f({
        {3, "<< /Type /Font /Subtype /TrueType /FontDescriptor 10 0 R >>"},
        {10, "<< /Type /FontDescriptor /Flags 32 /FontFile2 20 0 R >>"},
        {20, StreamBody(plain)},
        {4, "<< /Type /Font /Subtype /TrueType >>"},
        {5, "<< /Type /Font /Subtype /TrueType /FontDescriptor 11 0 R >>"},
        {11, "<< /Type /FontDescriptor /FontName /FromDescriptor /Flags 32 >>"},
        // Type 0: the CIDFont's BaseFont, its descriptor's FontName, the
        // Type 0 font's own BaseFont.
        {6, "<< /Type /Font /Subtype /Type0 /BaseFont /Outer /Encoding /Identity-H /DescendantFonts [30 0 R] >>"},
        {30, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Inner /CIDSystemInfo 40 0 R >>"},
        {7, "<< /Type /Font /Subtype /Type0 /BaseFont /Outer /Encoding /Identity-H /DescendantFonts [31 0 R] >>"},
        {31, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont / /FontDescriptor 11 0 R /CIDSystemInfo 40 0 R >>"},
        {8, "<< /Type /Font /Subtype /Type0 /BaseFont /Outer /Encoding /Identity-H /DescendantFonts [32 0 R] >>"},
        {32, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont / /CIDSystemInfo 40 0 R >>"},
        {40, "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"},
        {9,
         "<< /Type /Font /Subtype /Type0 /BaseFont /Outer /Encoding /Identity-H /DescendantFonts [32 0 R 31 0 R] >>"},
        {12, "<< /Type /Font /Subtype /Type0 /BaseFont /Outer /Encoding /Identity-H /DescendantFonts [] >>"},
    });
    // The program's PostScript name, else "Times-Roman".
    EXPECT_EQ(f.Make(3)->GetName(), "PlotPlain");
    // This font opens the substitute, yet its name is not "LiberationSans": a face from a
    // substitute does not name the font.
    EXPECT_EQ(f.Make(4)->GetName(), "Times-Roman");
    // FontName comes before the program's name and the default; this descriptor has no program at
    // all.
    EXPECT_EQ(f.Make(5)->GetName(), "FromDescriptor");
    // The CIDFont's name wins although the outer font has one too.
    EXPECT_EQ(BasicFont::GetBaseFontName(f.doc.Font(6)), "Inner");
    // A lone slash is an empty PDF name, so the CIDFont's BaseFont counts as absent and its
    // descriptor supplies the name.
    EXPECT_EQ(BasicFont::GetBaseFontName(f.doc.Font(7)), "FromDescriptor");
    // Here the CIDFont has neither a name nor a descriptor, which leaves the outer font's
    // BaseFont.
    EXPECT_EQ(BasicFont::GetBaseFontName(f.doc.Font(8)), "Outer");
    // The same font for which GetName gives "Times-Roman": the default is added by the
    // constructor, not by this function.
    EXPECT_EQ(BasicFont::GetBaseFontName(f.doc.Font(4)), "");

    // Exactly one descendant.
    EXPECT_TRUE(
        RaisesFrame([&] { f.Make(9); }, "Folian::ERR_PDF_RESOURCE_DAMAGED", std::string(kBasicNS) + "BasicFont", 0));
    // Font 9 above has two descendants and this one none; the constructor refuses both with the
    // same error.
    EXPECT_TRUE(
        RaisesFrame([&] { f.Make(12); }, "Folian::ERR_PDF_RESOURCE_DAMAGED", std::string(kBasicNS) + "BasicFont", 0));
    // Called directly, the function reports its own name. Through Make the constructor's
    // descendant check raises first, so that frame names the constructor.
    EXPECT_TRUE(RaisesFrame([&] { BasicFont::GetBaseFontName(f.doc.Font(12)); }, "Folian::ERR_PDF_RESOURCE_DAMAGED",
                            std::string(kBasicNS) + "GetBaseFontName", 0));
    EXPECT_TRUE(RaisesFrame([&] { BasicFont::GetBaseFontName(FontPtr()); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kBasicNS) + "GetBaseFontName", 0));
}

// Separates the two grounds for a symbolic font, its name and its descriptor's Flags. None of
// these fonts has an embedded program, so each opens the substitute, which plays no part in the
// answer.
TEST(BasicFont, SymbolicFlags)
{
    BasicFixture f({
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol,Bold >>"},
        {4, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+ZapfDingbats >>"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Any /FontDescriptor 10 0 R >>"},
        // The typed descriptor requires Flags; 0 is what a missing one means.
        {10, "<< /Type /FontDescriptor /FontName /Any /Flags 0 >>"},
        {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Any /FontDescriptor 11 0 R >>"},
        {11, "<< /Type /FontDescriptor /FontName /Any /Flags 34 >>"},
        {8, "<< /Type /Font /Subtype /Type1 /BaseFont /symbol >>"},
    });
    // Fonts 3 and 4 are symbolic by name alone, 5 because Flags 0 lacks the bit of value 32. Font
    // 7 has that bit, as 34 is 32 + 2. Font 6 has no descriptor to ask, and neither has 8, whose
    // lower-case "symbol" does not match.
    const struct {
        std::int64_t font;
        bool symbolic;
    } cases[] = {{3, true}, {4, true}, {5, true}, {6, false}, {7, false}, {8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(f.Make(c.font)->IsSymbolicFont(), c.symbolic);
    }
}

// Type 3 fonts serve for the descriptor cases, since they are the kind that has no face; a font of
// another kind would answer from its substitute.
TEST(BasicFont, BoundingBox)
{
    BasicFixture f({
        {3, "<< /Type /Font /Subtype /TrueType /BaseFont /F /FontDescriptor 10 0 R >>"},
        {10, "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontBBox [900 800 -100 -200] >>"},
        {4, "<< /Type /Font /Subtype /Type3 /FontDescriptor 11 0 R /CharProcs << >> >>"},
        {11, "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontBBox [900 800 -100 -200] >>"},
        {5, "<< /Type /Font /Subtype /Type3 /FontDescriptor 12 0 R /CharProcs << >> >>"},
        {12, "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontBBox [0 0 0 0] >>"},
        {6, "<< /Type /Font /Subtype /Type3 /CharProcs << >> >>"},
    });
    // From the face first, in ems.
    Quelm::Box<GlyphSpace> box;
    // This descriptor has a usable FontBBox as well, so a result of true shows that the face is
    // preferred over it.
    const auto withFace = f.Make(3);
    EXPECT_TRUE(withFace->GetBoundingBox(box));
    const FT_Face face = withFace->GetFace()->GetHandle();
    // FreeType keeps both values as integers; without the cast the division would drop the
    // fraction.
    EXPECT_DOUBLE_EQ(box.x1, face->bbox.xMin / static_cast<double>(face->units_per_EM));
    EXPECT_DOUBLE_EQ(box.y2, face->bbox.yMax / static_cast<double>(face->units_per_EM));

    // No face: the descriptor's box in thousandths, corners ordered.
    EXPECT_FALSE(f.Make(4)->GetBoundingBox(box));
    // The FontBBox lists its upper right corner first. After ordering, x runs from -100 to 900 and
    // y from -200 to 800, each divided by 1000.
    EXPECT_DOUBLE_EQ(box.x1, -0.1);
    EXPECT_DOUBLE_EQ(box.y1, -0.2);
    EXPECT_DOUBLE_EQ(box.x2, 0.9);
    EXPECT_DOUBLE_EQ(box.y2, 0.8);
    const std::string function = std::string(kBasicNS) + "GetBoundingBox";
    // A FontBBox that is present but has no area raises like a missing one; font 6 below has no
    // descriptor at all.
    EXPECT_TRUE(RaisesFrame([&] { f.Make(5)->GetBoundingBox(box); }, "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
                            function, 0));
    EXPECT_TRUE(RaisesFrame([&] { f.Make(6)->GetBoundingBox(box); }, "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
                            function, 0));
}

// Checks the ToUnicode map that the constructor loads, and which calls move the last-use stamp.
TEST(BasicFont, ToUnicodeAndStamps)
{
    BasicFixture f({
        {3, "<< /Type /Font /Subtype /TrueType /BaseFont /F /ToUnicode 10 0 R >>"},
        {10, "stream:" + CMapText("1 begincodespacerange <00> <FF> endcodespacerange "
                                  "1 beginbfchar <41> <0061> endbfchar")},
        // Unreadable: no ToUnicode, no error.
        {4, "<< /Type /Font /Subtype /TrueType /BaseFont /F /ToUnicode 11 0 R >>"},
        {11, "stream:begincmap 1 beginbfchar <41> <0061> endbfchar"},
    });
    EXPECT_TRUE(f.Make(3)->HasToUnicode());
    EXPECT_FALSE(f.Make(4)->HasToUnicode());

    // Every font of a clock has its own stamp; the stamping calls move it.
    const auto first = f.Make(3);
    const auto second = f.Make(4);
    EXPECT_LT(first->GetLastUse(), second->GetLastUse());
    // Called for its stamp, n + 3, which puts first ahead of second; the returned name is not
    // needed.
    first->GetName();
    EXPECT_GT(first->GetLastUse(), second->GetLastUse());
    const std::uint64_t stamp = second->GetLastUse();
    Quelm::Box<GlyphSpace> box;
    // Asking for the box does not count as a use, so the stamp has to stay at n + 2.
    second->GetBoundingBox(box);
    EXPECT_EQ(second->GetLastUse(), stamp);
    second->GetFontDictionary();
    // Returning the dictionary was the last stamping call of any font on this clock, so the clock
    // and this stamp are equal, both n + 4.
    EXPECT_EQ(second->GetLastUse(), *f.clock);
}

// Runs through every ligature of the table, then texts that have to miss: "f" is just the start of
// some entries, and "ffii" is one unit longer than "ffi".
TEST(BasicFont, Ligatures)
{
    const struct {
        std::u16string text;
        bool found;
        char16_t unit;
    } cases[] = {
        {u"ff", true, 0xFB00}, {u"fi", true, 0xFB01}, {u"fl", true, 0xFB02}, {u"ffi", true, 0xFB03},
        {u"ffl", true, 0xFB04}, {u"st", true, 0xFB06}, {u"ft", false, 0}, {u"f", false, 0}, {u"ffii", false, 0},
    };
    for (const auto& c : cases) {
        // Starts at 1, so the comparison with 0 in the failing cases shows that the function
        // clears the unit.
        Quelm::WChar unit = 1;
        EXPECT_EQ(BasicFont::UnicodeMultipleToSingle(c.text, unit), c.found);
        EXPECT_EQ(unit, c.unit);
    }
    Quelm::WChar unit = 0;
    // An empty text is a wrong argument and raises, unlike an unknown one, which returns false.
    EXPECT_TRUE(RaisesFrame([&] { BasicFont::UnicodeMultipleToSingle(u"", unit); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kBasicNS) + "UnicodeMultipleToSingle", 0));
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
