/*
 * Opens real fonts, small fixtures and refused input through Face and checks the results against
 * fixed values or against FreeType called directly on the same handle or bytes. The cases cover
 * the constructors' errors, the lifetime of the file's bytes and of the library, the charmap
 * selection and the name look-ups. Charmap steps build on each other within a test, since the
 * selection stays in the face until it is changed.
 */
#include "folian/dal/fonts/faces/Face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Files.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::FreeType {
namespace {

using Folian::Testing::RaisesFrame;

constexpr const char* kFaceFunction = "Zorvane::Folian::FreeType::Face::Face";

Quelm::WString Wide(const std::string& text)
{
    Quelm::WString out;
    Quelm::U8ToU16(text, out);
    return out;
}

// FONT_FIXTURES_DIR must be a string literal that the build defines.
Quelm::WString Fixture(const char* name)
{
    return Wide(std::string(FONT_FIXTURES_DIR) + "/" + name);
}

// The system fonts must be installed at these paths: a missing one makes the Face constructor
// raise, so the test fails instead of being skipped.
const Quelm::WString kLiberation = u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const Quelm::WString kNimbus = u"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// A bitmap font: FreeType opens it, with no units per em.
const std::string kBitmapFont = "STARTFONT 2.1\nFONT -misc-test-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                                "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\n"
                                "FONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 1000 0\n"
                                "DWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\nFF\nFF\nFF\nFF\nFF\nFF\nFF\nFF\nENDCHAR\nENDFONT\n";

TEST(Face, RefusedArguments)
{
    const auto library = std::make_shared<Library>();
    // Gives a valid address, so that each call below has one bad argument only; the byte is not
    // read, because the arguments are checked before FreeType is called.
    const char byte = 0;
    EXPECT_TRUE(RaisesFrame([&] { Face(nullptr, &byte, 1); }, "Folian::ERR_WRONG_PARAM", kFaceFunction, 0));
    EXPECT_TRUE(RaisesFrame([&] { Face(library, nullptr, 1); }, "Folian::ERR_WRONG_PARAM", kFaceFunction, 0));
    EXPECT_TRUE(RaisesFrame([&] { Face(library, &byte, 0); }, "Folian::ERR_WRONG_PARAM", kFaceFunction, 0));
    EXPECT_TRUE(RaisesFrame([&] { Face(nullptr, kLiberation); }, "Folian::ERR_WRONG_PARAM", kFaceFunction, 0));
    EXPECT_TRUE(RaisesFrame([&] { Face(library, u""); }, "Folian::ERR_WRONG_PARAM", kFaceFunction, 0));
    EXPECT_TRUE(RaisesFrame([&] { Face(library, u"/no/such/font.ttf"); }, "Folian::ERR_WRONG_PARAM",
                            kFaceFunction, 0));

    // Bytes that are no font: FreeType's number travels in Data1.
    const std::string garbage(64, 'x');
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { Face(library, garbage.data(), garbage.size()); }, "Folian::ERR_UNKNOWN",
                            kFaceFunction, 0, &raised));
    // The same bytes are opened directly to learn FreeType's error number, so the expected Data1
    // is not tied to a number written down here.
    FT_Face probe = nullptr;
    const FT_Error error = FT_New_Memory_Face(library->GetHandle(), reinterpret_cast<const FT_Byte*>(garbage.data()),
                                              static_cast<FT_Long>(garbage.size()), 0, &probe);
    // Without an error here the comparison below would have nothing to compare with.
    ASSERT_NE(error, 0);
    EXPECT_EQ(raised.back().Data1, Wide(std::to_string(error)));

    // A face without units per em would divide by zero everywhere.
    EXPECT_TRUE(RaisesFrame([&] { Face(library, kBitmapFont.data(), kBitmapFont.size()); }, "Folian::ERR_UNKNOWN",
                            kFaceFunction, 0));
}

TEST(Face, FileFaceKeepsItsBytes)
{
    const auto library = std::make_shared<Library>();
    std::string bytes;
    Quelm::FileReadContent(Fixture("Plain.ttf"), bytes);
    // The test deletes this file while the face is open, so it works on a copy and leaves the
    // fixture alone.
    const Quelm::WString copy = Fixture("Plain-copy.ttf");
    Quelm::FileRemove(copy);
    Quelm::FileWriteContent(copy, bytes);
    // A weak pointer does not count as an owner, so its count shows who still holds the library.
    std::weak_ptr<Library> weak = library;
    {
        Face face(library, copy);
        // From here on the face has only its own bytes to read; the glyph loads below would fail
        // if it still needed the file.
        Quelm::FileRemove(copy);
        const FT_UInt a = FT_Get_Char_Index(face.GetHandle(), 'A');
        ASSERT_NE(a, 0u);
        // An advance equal to the em is exactly 1.
        EXPECT_EQ(face.GetGlyphHorAdvance(a), 1.0);
        // Exact comparison holds because one division of whole numbers rounds to the double
        // nearest the true quotient, which is what the literal 0.6 is too.
        EXPECT_EQ(face.GetGlyphHorAdvance(face.GetNameIndex("B")), 0.6);
        // Beyond the glyphs: no error, no advance.
        EXPECT_EQ(face.GetGlyphHorAdvance(100000), 0.0);
    }
    // The face has given up its share, which leaves the local `library` as the one owner.
    EXPECT_EQ(weak.use_count(), 1);
}

TEST(Face, Charmaps)
{
    const auto library = std::make_shared<Library>();
    Face face(library, kLiberation);
    // The steps below need a Mac Roman and a Windows Unicode charmap.
    ASSERT_GE(face.GetCharmapCount(), 2);
    // FreeType selects the Unicode charmap on opening.
    EXPECT_TRUE(face.CharmapEncodingIs(kCharmapUnicode));
    EXPECT_TRUE(face.CharmapEncodingIs(kCharmapAny));

    EXPECT_TRUE(face.SetCharmapNo(-1));
    EXPECT_EQ(face.GetCharmapNo(), -1);
    // Kind "any" is part of the loop: with nothing selected, even that is false.
    for (int kind = kCharmapAny; kind <= kCharmapWinUnicode; ++kind)
        EXPECT_FALSE(face.CharmapEncodingIs(kind)) << kind;
    // Without a charmap, a code the font does hold gives 0 as well.
    EXPECT_EQ(face.GetCharIndex('A'), 0u);

    ASSERT_TRUE(face.SetCharmap(kCharmapMacRoman));
    EXPECT_TRUE(face.CharmapEncodingIs(kCharmapMacRoman));
    EXPECT_FALSE(face.CharmapEncodingIs(kCharmapUnicode));
    // Kept to show first that a failed selection changes nothing, and later that the number
    // selects the same charmap again.
    const int mac = face.GetCharmapNo();
    // No Windows symbol charmap: false, and the selection stays.
    EXPECT_FALSE(face.SetCharmap(kCharmapWinSymbol));
    EXPECT_EQ(face.GetCharmapNo(), mac);
    ASSERT_TRUE(face.SetCharmap(kCharmapWinUnicode));
    // The platform 3, encoding 1 charmap counts as Unicode too, since FreeType gives it that
    // encoding.
    EXPECT_TRUE(face.CharmapEncodingIs(kCharmapUnicode));
    EXPECT_NE(face.GetCharIndex(0xE9), 0u);
    ASSERT_TRUE(face.SetCharmapNo(mac));
    EXPECT_EQ(face.GetCharmapNo(), mac);

    Quelm::Errors raised;
    // 7 and -1 lie just outside the two ends of the range 0 to 6, and Data1 carries the refused
    // kind as text.
    EXPECT_TRUE(RaisesFrame([&] { face.CharmapEncodingIs(7); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::FreeType::Face::CharmapEncodingIs", 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"7");
    EXPECT_TRUE(RaisesFrame([&] { face.SetCharmap(-1); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::FreeType::Face::SetCharmap", 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"-1");
    // The count is the first index beyond the list, as indexes start at 0.
    EXPECT_TRUE(RaisesFrame([&] { face.SetCharmapNo(face.GetCharmapCount()); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::FreeType::Face::SetCharmapNo", 0));
}

TEST(Face, Type1CharmapsAndNames)
{
    const auto library = std::make_shared<Library>();
    Face face(library, kNimbus);
    EXPECT_TRUE(face.SetCharmap(kCharmapAdobeStandard));
    EXPECT_TRUE(face.CharmapEncodingIs(kCharmapAdobeStandard));
    // Goes full circle: the code gives a glyph, the glyph its name, and the name must lead back to
    // the same glyph.
    const std::uint32_t a = face.GetCharIndex('A');
    ASSERT_NE(a, 0u);
    EXPECT_EQ(face.GetGlyphName(a), "A");
    EXPECT_EQ(face.GetNameIndex("A"), a);
    EXPECT_EQ(face.GetNameIndex("no-such-glyph"), 0u);
    // Type 1 advances are in thousandths.
    EXPECT_NEAR(face.GetGlyphHorAdvance(a), 0.667, 1e-9);

    // With no charmaps, even kind "any" finds nothing to select; with no glyph names, both
    // directions of the name look-up give their empty answers.
    Face noNames(library, Fixture("NoCmap.ttf"));
    EXPECT_EQ(noNames.GetCharmapCount(), 0);
    EXPECT_FALSE(noNames.SetCharmap(kCharmapAny));
    EXPECT_EQ(noNames.GetGlyphName(1), "");
    EXPECT_EQ(noNames.GetNameIndex("A"), 0u);
}

// The name table answers what FreeType's own search answers, for every
// glyph name of Type 1, CFF and TrueType faces and for names they lack.
TEST(Face, NameIndexAgreesWithFreeType)
{
    const auto library = std::make_shared<Library>();
    const Quelm::WString faces[] = {kNimbus, u"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                    kLiberation, Fixture("Plain.ttf")};
    for (const Quelm::WString& path : faces) {
        std::string shown;
        Quelm::U16ToU8(path, shown);
        SCOPED_TRACE(shown);
        Face face(library, path);
        // Both searches run on this one handle, so a difference can only come from the table.
        const FT_Face handle = face.GetHandle();
        // In a face without names GetNameIndex returns 0 before it reaches the table, and the
        // comparison would show nothing about it.
        ASSERT_TRUE(FT_HAS_GLYPH_NAMES(handle));
        // The literal "A\0B" ends at its NUL and arrives as "A"; the one built with length 3 keeps
        // all its bytes and checks that the look-up stops at the NUL. The empty name takes the
        // path that goes straight to FreeType.
        std::vector<std::string> names = {"no-such-glyph", "", ".notdef", "a.", "A\0B", std::string("A\0B", 3)};
        for (FT_Long glyph = 0; glyph < handle->num_glyphs; ++glyph)
            names.push_back(face.GetGlyphName(std::uint32_t(glyph)));
        ASSERT_GT(handle->num_glyphs, 1);
        std::size_t found = 0;
        for (const std::string& name : names) {
            const std::uint32_t expected = FT_Get_Name_Index(handle, name.c_str());
            ASSERT_EQ(face.GetNameIndex(name), expected) << name;
            // Counts the names that lead to a glyph other than 0.
            found += expected != 0;
        }
        // Keeps the test from passing on zeros alone: if both sides answered 0 for each name, all
        // comparisons above would still agree.
        EXPECT_GT(found, names.size() / 2);
    }
}

} // namespace
} // namespace Zorvane::Folian::FreeType
