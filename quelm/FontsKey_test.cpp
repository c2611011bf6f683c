/*
 * Checks the registry values built from hand-made face lists, and the font folders of the machine
 * the tests run on. The list tests go through Named, which turns each value back into a name and a
 * path, and compare the whole result, so order counts as much as content.
 */
#include "quelm/FontsKey.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Zorvane::Quelm {
namespace {

using NamedPaths = std::vector<std::pair<WString, WString>>;

// Decodes the raw value bytes into text and drops the terminator after checking it, so the
// expected lists can hold plain paths.
NamedPaths Named(const std::vector<FontFace>& faces)
{
    NamedPaths out;
    for (const RegistryValue& value : MakeFontsKeyValues(faces)) {
        EXPECT_EQ(value.type, REG_SZ);
        // Text with its terminating NUL, as the registry keeps it.
        EXPECT_GE(value.data.size(), 2u);
        WString text;
        // Two bytes make one unit, low byte first: 0x2F 0x00 is u'/'. The casts to unsigned char
        // keep bytes from 0x80 up from being sign-extended into the other half.
        for (std::size_t i = 0; i + 1 < value.data.size(); i += 2)
            text += static_cast<WChar>(static_cast<unsigned char>(value.data[i]) |
                                       (static_cast<unsigned char>(value.data[i + 1]) << 8));
        EXPECT_EQ(text.back(), u'\0');
        text.pop_back();
        out.emplace_back(value.name, text);
    }
    return out;
}

// The input is out of path order on purpose of the sort: capitals come before small letters, and
// Cambria with index 0 precedes Cambria Math although it is listed later. "Times" points to the
// .pfb file because its rank 1 beats the .otf with 2 and the .t1 with 3.
TEST(RegKeyFontNamesTest, NamesEachFileLikeWindows)
{
    const std::vector<FontFace> faces = {
        {"Liberation Sans", "Regular", "/f/LiberationSans-Regular.ttf", "TrueType", 0},
        {"Liberation Sans", "Bold Italic", "/f/LiberationSans-BoldItalic.ttf", "TrueType", 0},
        {"Nimbus Roman", "Regular", "/f/NimbusRoman-Regular.otf", "CFF", 0},
        {"Nimbus Roman", "Regular", "/f/NimbusRoman-Regular.pfb", "Type 1", 0},
        {"Nimbus Roman", "Regular", "/g/NimbusRoman-Regular.t1", "Type 1", 0},
        {"Cambria Math", "Regular", "/f/cambria.ttc", "TrueType", 1},
        {"Cambria", "Regular", "/f/cambria.ttc", "TrueType", 0},
        {"", "", "/f/nameless.ttf", "TrueType", 0},
        {"Odd", "Regular", "/f/odd.bdf", "", 0},
        {"Caf\xc3\xa9", "Regular", "/f/cafe.ttf", "TrueType", 0},
        {"Broken", "Regular", "/f/bad\xff.ttf", "TrueType", 0},
    };
    const NamedPaths expected = {
        {u"Liberation Sans Bold Italic (TrueType)", u"/f/LiberationSans-BoldItalic.ttf"},
        {u"Liberation Sans (TrueType)", u"/f/LiberationSans-Regular.ttf"},
        {u"Nimbus Roman (OpenType)", u"/f/NimbusRoman-Regular.otf"},
        {u"Nimbus Roman (Type 1)", u"/f/NimbusRoman-Regular.pfb"},
        {u"Caf\u00e9 (TrueType)", u"/f/cafe.ttf"},
        {u"Cambria & Cambria Math (TrueType)", u"/f/cambria.ttc"},
        {u"nameless (TrueType)", u"/f/nameless.ttf"},
        {u"Odd (Font)", u"/f/odd.bdf"},
        {u"Nimbus Roman #2 (Type 1)", u"/g/NimbusRoman-Regular.t1"},
        // Windows names of the metric-compatible faces, from the readable files.
        {u"Arial (TrueType)", u"/f/LiberationSans-Regular.ttf"},
        {u"Arial Bold Italic (TrueType)", u"/f/LiberationSans-BoldItalic.ttf"},
        {u"Times (Type 1)", u"/f/NimbusRoman-Regular.pfb"},
    };
    // In the order of the file paths; the file that is not UTF-8 is left out.
    EXPECT_EQ(Named(faces), expected);
}

// Liberation Sans would supply "Arial (TrueType)", but the installed Arial has taken that name, so
// no alias is added. "Arial Narrow Bold" comes from its second table row, since Liberation Sans
// Narrow is not in the list.
TEST(RegKeyFontNamesTest, AnInstalledWindowsFontKeepsItsName)
{
    const std::vector<FontFace> faces = {
        {"Arial", "Regular", "/win/arial.ttf", "TrueType", 0},
        {"Liberation Sans", "Regular", "/f/LiberationSans-Regular.ttf", "TrueType", 0},
        {"Nimbus Sans Narrow", "Bold", "/f/NimbusSansNarrow-Bold.otf", "CFF", 0},
    };
    const NamedPaths expected = {
        {u"Liberation Sans (TrueType)", u"/f/LiberationSans-Regular.ttf"},
        {u"Nimbus Sans Narrow Bold (OpenType)", u"/f/NimbusSansNarrow-Bold.otf"},
        {u"Arial (TrueType)", u"/win/arial.ttf"},
        {u"Arial Narrow Bold (OpenType)", u"/f/NimbusSansNarrow-Bold.otf"},
    };
    EXPECT_EQ(Named(faces), expected);
}

// The second file gets the number but keeps its own capitals, because case is folded only for the
// comparison.
TEST(RegKeyFontNamesTest, NamesDifferingOnlyInCaseAreKeptApart)
{
    const std::vector<FontFace> faces = {
        {"Foo", "Bold", "/a/foo.ttf", "TrueType", 0},
        {"FOO", "BOLD", "/b/foo.ttf", "TrueType", 0},
    };
    const NamedPaths expected = {
        {u"Foo Bold (TrueType)", u"/a/foo.ttf"},
        {u"FOO BOLD #2 (TrueType)", u"/b/foo.ttf"},
    };
    EXPECT_EQ(Named(faces), expected);
}

// Every installed face lies in one of the font folders, which are sorted.
TEST(RegKeyFontNamesTest, FontFoldersHoldTheInstalledFaces)
{
    const std::vector<std::string> folders = ListFontFolders();
    ASSERT_FALSE(folders.empty());
    EXPECT_TRUE(std::is_sorted(folders.begin(), folders.end()));
    // The slash added to each folder keeps "/f" from matching a file under "/fonts".
    for (const FontFace& face : ListFontFaces()) {
        bool inside = false;
        for (const std::string& folder : folders)
            inside = inside || face.file.compare(0, folder.size() + 1, folder + "/") == 0;
        EXPECT_TRUE(inside) << face.file;
    }
}

} // namespace
} // namespace Zorvane::Quelm
