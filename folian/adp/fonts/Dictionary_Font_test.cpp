/*
 * Pins down how a font dictionary is read, queried, accepted by its factory and written back. Most
 * tests loop over a table of entry texts, wrap each in a dictionary, build a Dictionary_Font and
 * compare its members and written entries. An unusable Subtype raises, while the other damaged
 * entries tried here fall back to defaults or leave a handle or list empty. ExpectStableWriteBack
 * then shows that such corrections settle after one write. Cases with references need a document
 * from OpenWith; those without can pass null.
 */
#include "folian/adp/fonts/Dictionary_Font.h"

#include <functional>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::OpenWith;
using Testing::Parse;
using Testing::Ref;

// Expected when Subtype is missing or is a name the constructor does not take. A Subtype that is
// no name at all fails earlier, in GetName.
constexpr const char* kFont = "Zorvane::Folian::ADP::Dictionary_Font::Dictionary_Font";

// Written, read again and written again: the same object, and no raise.
void ExpectStableWriteBack(Document* d, const Dictionary_Font& font)
{
    const COS::ObjectPtr first = font.SaveSerialize();
    const Dictionary_Font again(d, first);
    // Compares the two written forms, not the source, because the first read may already have
    // dropped or corrected entries.
    EXPECT_EQ(Dump(*again.SaveSerialize()), Dump(*first));
}

// The bare "/" row reads as TrueType and is written with that name, so the written Subtype can
// differ from the source. The two CIDFont subtypes are refused by this class.
TEST(FontDictionary, SubtypeTable)
{
    const struct {
        // Null leaves the key out altogether, which is a different case from a key with a bad
        // value.
        const char* subtype;
        const char* code; // empty: accepted
        const char* function;
        // Rows that must raise put {} here; the loop moves on before comparing it.
        Dictionary_Font::Subtype expected;
        const char* written;
    } cases[] = {
        {"/Type1", "", "", Dictionary_Font::Subtype::Type1, "Type1"},
        {"/MMType1", "", "", Dictionary_Font::Subtype::MMType1, "MMType1"},
        {"/TrueType", "", "", Dictionary_Font::Subtype::TrueType, "TrueType"},
        {"/", "", "", Dictionary_Font::Subtype::TrueType, "TrueType"},
        {"/Type3", "", "", Dictionary_Font::Subtype::Type3, "Type3"},
        {"/Type0", "", "", Dictionary_Font::Subtype::Type0, "Type0"},
        {"/CIDFontType2", "Folian::ERR_PDF_OBJECT_DAMAGED", kFont, {}, ""},
        {"/CIDFontType0", "Folian::ERR_PDF_OBJECT_DAMAGED", kFont, {}, ""},
        {"(Type1)", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetName", {}, ""},
        {nullptr, "Folian::ERR_PDF_OBJECT_DAMAGED", kFont, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype ? c.subtype : "absent");
        const std::string text =
            std::string("<< /Type /Font ") + (c.subtype ? std::string("/Subtype ") + c.subtype : "") + " >>";
        if (*c.code) {
            EXPECT_TRUE(RaisesFrame([&] { Dictionary_Font(nullptr, Parse(text)); }, c.code, c.function, 0));
            continue;
        }
        const Dictionary_Font font(nullptr, Parse(text));
        EXPECT_EQ(font.subtype, c.expected);
        EXPECT_EQ(font.SaveSerialize()->Entries.Get("Subtype")->Text, c.written);
    }
    // The object's kind is checked by the base constructor, so an array fails there before Subtype
    // is looked at.
    EXPECT_TRUE(RaisesFrame([] { Dictionary_Font(nullptr, Parse("[1]")); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::DictionaryBase::DictionaryBase", 0));
}

// A FirstChar outside 0 to 255 becomes 0, as 300 and -1 show, and a missing LastChar becomes 255.
// The three keys are written together or not at all: FirstChar 32 with LastChar 40 is read, but
// without Widths none of it is written.
TEST(FontDictionary, CharacterRangeAndWidths)
{
    const struct {
        const char* entries;
        int first;
        int last;
        // A bad element becomes 0 and keeps its place. In [500 600 /x 700] from code 32, the 700
        // must stay with code 35 and not slide to 34.
        std::vector<double> widths;
        const char* written; // FirstChar/LastChar/Widths as written, or "" when none
    } cases[] = {
        {"/FirstChar 300", 0, 255, {}, ""},
        {"/FirstChar -1", 0, 255, {}, ""},
        {"/FirstChar 32.7", 32, 255, {}, ""},
        {"/FirstChar 32 /LastChar 40", 32, 40, {}, ""},
        {"/FirstChar 32 /LastChar 35 /Widths [500 600 /x 700]", 32, 35, {500, 600, 0, 700},
         "32 35 [500 600 0 700]"},
        {"/FirstChar 1 /LastChar 2 /Widths [250.5 (s)]", 1, 2, {250.5, 0}, "1 2 [250.5 0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        const Dictionary_Font font(nullptr, Parse(std::string("<< /Subtype /Type1 ") + c.entries + " >>"));
        EXPECT_EQ(font.FirstChar, c.first);
        EXPECT_EQ(font.LastChar, c.last);
        EXPECT_EQ(font.Widths, c.widths);
        const COS::ObjectPtr written = font.SaveSerialize();
        if (!*c.written) {
            EXPECT_FALSE(written->Entries.Get("FirstChar"));
            EXPECT_FALSE(written->Entries.Get("LastChar"));
            EXPECT_FALSE(written->Entries.Get("Widths"));
        } else {
            EXPECT_EQ(Dump(*written->Entries.Get("FirstChar")) + " " + Dump(*written->Entries.Get("LastChar")) + " " +
                          Dump(*written->Entries.Get("Widths")),
                      c.written);
        }
        // This compares dumps, not members. Where the range was not written, the second read falls
        // back to its defaults, yet both dumps still agree.
        ExpectStableWriteBack(nullptr, font);
    }
}

// The width's position is the code less FirstChar: 33 - 32 = 1 picks the 2 from [1 2 3]. The
// position has to be checked against the number of widths as well as LastChar, since 34 with [1 2]
// lies within the range but past the array.
TEST(FontDictionary, WidthLookupStaysInsideTheArray)
{
    const struct {
        const char* entries;
        int code;
        // Separates a stored width of 0 from no width: code 66 is found with 0 because its element
        // was bad, while code 35 is not found.
        bool found;
        double width;
    } cases[] = {
        {"/FirstChar 32 /LastChar 34 /Widths [1 2 3]", 33, true, 2},
        {"/FirstChar 32 /LastChar 34 /Widths [1 2 3]", 31, false, 0},
        {"/FirstChar 32 /LastChar 34 /Widths [1 2 3]", 35, false, 0},
        // Fewer widths than codes: the missing ones are not read.
        {"/FirstChar 32 /LastChar 40 /Widths [1 2]", 34, false, 0},
        // LastChar below FirstChar gives no widths at all.
        {"/FirstChar 40 /LastChar 32 /Widths [1 2 3]", 40, false, 0},
        {"/FirstChar 40 /LastChar 32 /Widths [1 2 3]", 32, false, 0},
        // A non-number keeps its place: the later width stays with its code.
        {"/FirstChar 65 /LastChar 67 /Widths [500 /bad 700]", 67, true, 700},
        {"/FirstChar 65 /LastChar 67 /Widths [500 /bad 700]", 66, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entries) + " code " + std::to_string(c.code));
        const Dictionary_Font font(nullptr, Parse(std::string("<< /Subtype /TrueType ") + c.entries + " >>"));
        // No row expects -1, so a lookup that reports success without setting the width is caught.
        double width = -1;
        EXPECT_EQ(font.GetWidth(static_cast<std::uint8_t>(c.code), width), c.found);
        // On a miss only the return value is checked; what the lookup leaves in width is not fixed
        // here.
        if (c.found)
            EXPECT_EQ(width, c.width);
    }
}

TEST(FontDictionary, BoxAndMatrixAreWrittenForType3Only)
{
    const struct {
        const char* subtype;
        const char* entries;
        // The corners are sorted, so [100 200 -10 -20] gives -10 -20 100 200. In [5 -3 /x 9]
        // reading stops at /x with 5 -3 0 0, which sorts to 0 -3 5 0. An array of the wrong length
        // leaves zeros.
        std::vector<double> box;
        std::vector<double> matrix;
        // Depends on the subtype alone: Type1 reads both arrays but writes neither, and Type3
        // writes both even when the source had none.
        bool written;
    } cases[] = {
        {"/Type1", "/FontBBox [100 200 -10 -20] /FontMatrix [0.001 0 0 0.001 0 0]", {-10, -20, 100, 200},
         {0.001, 0, 0, 0.001, 0, 0}, false},
        {"/Type3", "/FontBBox [100 200 -10 -20] /FontMatrix [0.001 0 0 0.001 0 0]", {-10, -20, 100, 200},
         {0.001, 0, 0, 0.001, 0, 0}, true},
        {"/Type3", "/FontBBox [1 2 3] /FontMatrix [1 0 0 1 0]", {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, true},
        {"/Type3", "", {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, true},
        // A non-number ends the reading; the result is normalised anyway.
        {"/Type3", "/FontBBox [5 -3 /x 9]", {0, -3, 5, 0}, {0, 0, 0, 0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subtype) + " " + c.entries);
        const Dictionary_Font font(nullptr,
                                   Parse(std::string("<< /Subtype ") + c.subtype + " " + c.entries + " >>"));
        // Both members are plain arrays of 4 and 6 numbers, copied into vectors so that they
        // compare by value.
        EXPECT_EQ(std::vector<double>(font.FontBBox, font.FontBBox + 4), c.box);
        EXPECT_EQ(std::vector<double>(font.FontMatrix, font.FontMatrix + 6), c.matrix);
        const COS::ObjectPtr written = font.SaveSerialize();
        EXPECT_EQ(written->Entries.Get("FontBBox") != nullptr, c.written);
        EXPECT_EQ(written->Entries.Get("FontMatrix") != nullptr, c.written);
    }
}

TEST(FontDictionary, EncodingForms)
{
    // Object 3 serves twice: as a valid encoding dictionary, and later as a ToUnicode target of
    // the wrong kind.
    auto d = OpenWith({{3, "<< /Type /Encoding /Differences [65 /A] >>"},
                       {4, "stream{/Type /CMap /CMapName /X /CIDSystemInfo << /Registry (A) /Ordering (B) "
                           "/Supplement 0 >>}:begincmap"},
                       {5, "stream:begincmap"},
                       {6, "stream{/Type /CMap}:tounicode"},
                       {7, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /C >>"}});
    const struct {
        const char* encoding;
        // At most one of the three forms is set in a row. The last two rows set none, and still do
        // not raise.
        const char* name;
        bool dictionary;
        bool cmap;
    } cases[] = {
        {"/WinAnsiEncoding", "WinAnsiEncoding", false, false},
        {"3 0 R", "", true, false},
        {"<< /Differences [1 /a] >>", "", true, false},
        {"4 0 R", "", false, true},
        {"5 0 R", "", false, false}, // a CMap stream without Type
        {"12", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const Dictionary_Font font(d.get(), Parse(std::string("<< /Subtype /Type0 /Encoding ") + c.encoding + " >>"));
        EXPECT_EQ(font.Encoding, c.name);
        EXPECT_EQ(font.EncodingDictionary.IsSet(), c.dictionary);
        // The target of an Encoding reference is examined during construction, so the untyped
        // stream in object 5 already has no handle here. ToUnicode below behaves differently.
        EXPECT_EQ(font.EncodingCMap.IsSet(), c.cmap);
        ExpectStableWriteBack(d.get(), font);
    }
    // ToUnicode: a reference is taken unchecked, as it is.
    const Dictionary_Font font(d.get(), Parse("<< /Subtype /Type0 /ToUnicode 3 0 R /DescendantFonts [7 0 R] >>"));
    EXPECT_TRUE(font.ToUnicode.IsSet());
    // Being set only means that a handle is held. Following it builds a stream from object 3, a
    // dictionary, and that raises.
    EXPECT_TRUE(RaisesFrame([&] { font.ToUnicode->data.size(); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::StreamBase::StreamBase", 0));
    ASSERT_EQ(font.DescendantFonts.size(), 1u);
    EXPECT_EQ(font.DescendantFonts[0]->BaseFont, "C");
    // The descendant was followed just above, but it is still written as a reference and not
    // expanded in place.
    EXPECT_EQ(Dump(*font.SaveSerialize()->Entries.Get("DescendantFonts")), "[7 0 R]");
    // Two descendants give an empty list, not the first of them, and the key is then left out on
    // writing.
    const Dictionary_Font two(d.get(), Parse("<< /Subtype /Type0 /DescendantFonts [7 0 R 7 0 R] >>"));
    EXPECT_TRUE(two.DescendantFonts.empty());
    EXPECT_FALSE(two.SaveSerialize()->Entries.Get("DescendantFonts"));
}

// The factory takes Type /Font, or no Type and a font Subtype (direct
// appearance fonts are written so); the constructor looks at neither.
TEST(FontDictionary, FactoryTakesTypeFontOrAFontSubtype)
{
    // Object 4 has a font's Subtype under another Type, to show that a wrong Type outweighs it.
    // Object 5 is a bare name, for the row whose Subtype is a reference.
    auto d = OpenWith({{3, "<< /Subtype /Type1 /BaseFont /Helvetica >>"},
                       {4, "<< /Type /FontDescriptor /Subtype /Type1 >>"},
                       {5, "/Type1"}});
    struct Case {
        const char* name;
        const char* direct;
        bool accepted;
    };
    const Case cases[] = {
        {"Type /Font", "<< /Type /Font /Subtype /Type1 >>", true},
        {"no Type, Type1", "<< /Subtype /Type1 /BaseFont /Helvetica >>", true},
        {"no Type, TrueType", "<< /Subtype /TrueType >>", true},
        {"no Type, MMType1", "<< /Subtype /MMType1 >>", true},
        {"no Type, Type3", "<< /Subtype /Type3 >>", true},
        {"no Type, Type0", "<< /Subtype /Type0 >>", true},
        {"no Type, Subtype by reference", "<< /Subtype 5 0 R >>", true},
        {"no Type, a CIDFont's Subtype", "<< /Subtype /CIDFontType2 >>", false},
        {"no Type, another Subtype", "<< /Subtype /Form >>", false},
        {"no Type, Subtype not a name", "<< /Subtype (Type1) >>", false},
        {"neither", "<< /BaseFont /Helvetica >>", false},
        {"another Type", "<< /Type /FontDescriptor /Subtype /Type1 >>", false},
        {"not a dictionary", "[/Type1]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The false does not switch off the factory for direct objects: the rejected rows still
        // give an empty handle.
        EXPECT_EQ(SwapablePtr<Dictionary_Font>(d.get(), Parse(c.direct), false).IsSet(), c.accepted);
    }
    // A checked reference by the same rule.
    EXPECT_TRUE(SwapablePtr<Dictionary_Font>(d.get(), Ref(3), true).IsSet());
    EXPECT_FALSE(SwapablePtr<Dictionary_Font>(d.get(), Ref(4), true).IsSet());
    // With false the reference is taken without the check made above, and the font is reached
    // through the arrow.
    SwapablePtr<Dictionary_Font> unchecked(d.get(), Ref(3), false);
    ASSERT_TRUE(unchecked.IsSet());
    EXPECT_EQ(unchecked->BaseFont, "Helvetica");
}

TEST(FontDictionary, CharProcsInGlyphOrderAndUnknownKeysDropped)
{
    auto d = OpenWith({{3, "stream:0 0 d0"}, {4, "stream:1 0 d0"}, {5, "stream:2 0 d0"}});
    const Dictionary_Font font(
        d.get(), Parse("<< /Type /Font /Subtype /Type3 /Private 1 /CharProcs << /b 3 0 R /ab 4 0 R /a 5 0 R /n 6 >> "
                       "/Name /F1 /Resources << /ProcSet [/PDF] >> >>"));
    ASSERT_TRUE(font.Resources.IsSet());
    std::vector<std::string> glyphs;
    for (const auto& [glyph, proc] : font.CharProcs)
        glyphs.push_back(glyph);
    // Glyphs come in name order, not source order: b, ab, a turns into a, ab, b. The entry n holds
    // a number, not a stream, and is dropped.
    EXPECT_EQ(glyphs, (std::vector<std::string>{"a", "ab", "b"}));
    const COS::ObjectPtr written = font.SaveSerialize();
    EXPECT_EQ(Dump(*written->Entries.Get("CharProcs")), "<</a 5 0 R /ab 4 0 R /b 3 0 R>>");
    EXPECT_FALSE(written->Entries.Get("Private"));
    // Writing order is fixed by the class: Type and Subtype lead and Resources closes, wherever
    // the source had them.
    EXPECT_EQ(written->Entries[0].Key, "Type");
    EXPECT_EQ(written->Entries[1].Key, "Subtype");
    EXPECT_EQ(written->Entries[written->Entries.Count() - 1].Key, "Resources");
    ExpectStableWriteBack(d.get(), font);
}

} // namespace
} // namespace Zorvane::Folian::ADP
