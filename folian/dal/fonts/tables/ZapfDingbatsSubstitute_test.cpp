#include "GlyphNameTable.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace Zorvane::Folian::DAL {
namespace {

// Every row of the substitute table names the glyph that the resource font
// holds at that code of its Unicode charmap, and every ZapfDingbats glyph
// of the built-in encoding has a row.
TEST(ZapfDingbatsSubstitute, RowsResolveInTheResourceFont)
{
    const std::string path = std::string(PLOTMERE_LIB_DIR) + "/Fonts/ZAPFDING.TTF";
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    int rows = 0;
    for (const GlyphNameEntry* e = ZapfDingbatsSubstituteTable.entries; e->name || e->code; ++e) {
        if (!e->name || e->code == 0)
            continue;
        ++rows;
        const FT_UInt glyph = FT_Get_Char_Index(face, e->code);
        ASSERT_NE(glyph, 0u) << e->name;
        char name[64] = {};
        ASSERT_EQ(FT_Get_Glyph_Name(face, glyph, name, sizeof name), 0);
        EXPECT_STREQ(name, e->name);
        std::uint16_t code = 0;
        EXPECT_TRUE(FindGlyphCode(ZapfDingbatsEncodingTable, e->name, code)) << e->name;
    }
    EXPECT_EQ(rows, 202);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace
} // namespace Zorvane::Folian::DAL
