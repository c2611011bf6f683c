/*
 * Runs tables of names through the collector's parsing, matching, scoring and request rules and
 * compares the results with fixed values. The exact-match and scoring tables work on faces whose
 * words come from ParseName, so a change in the splitting can move their results too. Requests are
 * plain strings, normalised from a base name in one table and given flag styles in another.
 */
#include "folian/dal/fonts/collector/FontNames.h"

#include <gtest/gtest.h>

#include "folian/dal/fonts/collector/FontCollector.h"
#include "quelm/testing/ErrorAssert.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

// The bar keeps a word with a space inside from passing for two words; no words give "".
std::string Words(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : "|") + w;
    return out;
}

TEST(FontNames, PostScriptNamesSplitIntoWords)
{
    struct Case {
        const char* postScriptName;
        const char* words; // "|" between words
        bool result;
    };
    // The last capital of a run opens the next word when a small letter follows, so "TNRoman"
    // gives TN and Roman, while "AbcDEF" keeps DEF whole. Digits split off in "Pinpoint12" but not
    // in "Arial2". A few names are replaced outright, and only as whole names: "JCsmPC" becomes
    // PCMyungjo, but "JCsmPCX" is split like any other. Separators alone give no words and false.
    const Case cases[] = {
        {"ArialMT", "Arial|MT", true},
        {"TimesNewRomanPS-BoldMT", "Times|New|Roman|PS|Bold|MT", true},
        {"MSMincho", "MS|Mincho", true},
        {"Wingdings3", "Wingdings|3", true},
        {"Pinpoint12", "Pinpoint|12", true},
        {"Arial2", "Arial2", true},
        {"TNRoman", "TN|Roman", true},
        {"ABCDef", "ABC|Def", true},
        {"MSUIGothic", "MS|UI|Gothic", true},
        {"GKCYFont", "GK|CY|Font", true},
        {"LiSongPro", "LiSong|Pro", true},
        {"Li", "Li", true},
        {"FooLi", "Foo|Li", true},
        {"Helvetica-BoldOblique", "Helvetica|Bold|Oblique", true},
        {"Foo_Bar  Baz", "Foo|Bar|Baz", true},
        {"AbcDEF", "Abc|DEF", true},
        {"123", "123", true},
        {"JCsmPC", "PCMyungjo", true},
        {"SIL-Hei-Med-Jian", "Hei", true},
        {"SIL-Kai-Reg-Jian", "Kai", true},
        {"JCfg", "PilGi", true},
        {"JCHEadA", "HeadLineA", true},
        {"JCsmPCX", "J|Csm|PCX", true},
        {"", "", false},
        {"-+_", "", false},
    };
    for (const Case& c : cases) {
        InstalledFace face;
        EXPECT_EQ(face.ParseName(c.postScriptName), c.result) << c.postScriptName;
        EXPECT_EQ(Words(face.words), c.words) << c.postScriptName;
        // The face's name must come out as its words with one space between them, so the expected
        // name is derived from the same column: "Arial|MT" gives "Arial MT".
        std::string joined = c.words;
        std::replace(joined.begin(), joined.end(), '|', ' ');
        EXPECT_EQ(face.name, joined) << c.postScriptName;
    }
}

TEST(FontNames, ANamedFaceSplitsItsNameAndIgnoresTheArgument)
{
    InstalledFace face;
    // A name already set wins over the PostScript name and is split at spaces only; its own
    // spacing stays as it was. Three spaces count as a set name too, so the blank face below gets
    // no words and false instead of falling back to "ArialMT".
    face.name = "  Arial   Bold ";
    EXPECT_TRUE(face.ParseName("TimesNewRomanPSMT"));
    EXPECT_EQ(Words(face.words), "Arial|Bold");
    EXPECT_EQ(face.name, "  Arial   Bold ");
    InstalledFace blank;
    blank.name = "   ";
    EXPECT_FALSE(blank.ParseName("ArialMT"));
    EXPECT_TRUE(blank.words.empty());
}

// Setting the name before the call makes ParseName split that name, so the empty argument plays no
// part.
InstalledFace Named(const std::string& name)
{
    InstalledFace face;
    face.name = name;
    face.ParseName(std::string());
    return face;
}

TEST(FontNames, ExactMatchOfFamilyAndStyle)
{
    struct Case {
        const char* face;
        const char* family;
        const char* style;
        bool match;
    };
    // Style words may stand in the family itself, with a null style. Word order and case count:
    // "Bold Arial" is no match for "Arial Bold". PS, MT and MS in the face are passed over, but
    // Narrow is not. A "Regular" style matches a face with or without that word.
    const Case cases[] = {
        {"Arial", "Arial", "Regular", true},
        {"Arial MT", "Arial", "Regular", true},
        {"Arial Regular", "Arial", "Regular", true},
        {"Arial Bold", "Arial", "Regular", false},
        {"Arial Regular", "Arial", nullptr, false},
        {"Arial Bold", "Arial Bold", nullptr, true},
        {"Arial PS Bold MT", "Arial Bold", nullptr, true},
        {"Bold Arial", "Arial Bold", nullptr, false},
        {"Arial", "Arial Bold", nullptr, false},
        {"Arial Narrow", "Arial", "Regular", false},
        {"Arial Narrow Bold", "Arial Narrow Bold", nullptr, true},
        {"Times New Roman Bold Italic", "Times New Roman Bold Italic", nullptr, true},
        {"Times New Roman MS", "Times New Roman", "Regular", true},
        {"arial", "Arial", "Regular", false},
        {"Gill Sans Condensed", "Gill Sans Condensed", "Regular", true},
        // A run of spaces splits like one.
        {"Courier  New", "Courier New", "Regular", true},
        {"X", "  ", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontCollector::IsExactMatch(Named(c.face), c.family, c.style), c.match)
            << c.face << " / " << c.family;
    // An empty family raises, unlike the family of spaces in the last row, which is merely no
    // match.
    const Quelm::Errors e = Quelm::Testing::CatchErrors([] { FontCollector::IsExactMatch(Named("Arial"), "", nullptr); });
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e.back().Code, "Folian::ERR_WRONG_PARAM");
    EXPECT_STREQ(e.back().Function, "Zorvane::Folian::DAL::Helpers::Fonts::FontCollector::IsExactMatch");
}

TEST(FontNames, VendorColumns)
{
    // Prefixes and suffixes are separate lists, compared as whole words: MT is a suffix but no
    // prefix, and WTCX does not pass for a longer WTC.
    EXPECT_TRUE(IsVendorPrefix("ITC"));
    EXPECT_TRUE(IsVendorPrefix("WTC"));
    EXPECT_FALSE(IsVendorPrefix("MT"));
    EXPECT_FALSE(IsVendorPrefix("itc"));
    EXPECT_TRUE(IsVendorSuffix("MT"));
    EXPECT_TRUE(IsVendorSuffix("4F"));
    EXPECT_FALSE(IsVendorSuffix("WTCX"));
    EXPECT_FALSE(IsVendorSuffix(""));
}

TEST(FontNames, ScoresOfAFaceForARequest)
{
    struct Case {
        const char* request;
        const char* face;
        std::uint64_t score;
        std::uint64_t unmatched;
        bool candidate;
    };
    // A matched word counts 3 and a vendor word 1, so "ITC Bookman" scores 1 + 3 = 4. Unmatched
    // words of the face add up by the same weights: Narrow, Bold and MT beside "Arial" give 3 + 3
    // + 1 = 7. Vendor words alone make no candidate, as "MS" for "MS" shows.
    const Case cases[] = {
        {"Arial Bold", "Arial Bold", 6, 0, true},
        {"Arial", "Arial Bold", 3, 3, true},
        {"Arial Bold", "Arial MT", 3, 1, true},
        {"Arial MT", "Arial MT", 4, 0, true},
        {"Arial", "Arial Narrow Bold MT", 3, 7, true},
        {"ITCBookman", "ITC Bookman", 4, 0, true},
        {"Bookman", "ITC Bookman", 0, 0, false},
        {"MS Mincho", "MS Mincho", 3, 0, true},
        {"Mincho", "ms Mincho", 3, 0, true},
        {"MS UI Gothic", "MS UI Gothic", 3, 0, true},
        {"Gothic", "MT UI Gothic", 3, 0, true},
        {"MS", "MS", 0, 0, false},
        {"MT", "MT UI", 0, 0, false},
        {"Verdana", "Arial", 0, 0, false},
        {"Arial", "", 0, 0, false},
        {"", "Arial", 0, 0, false},
        {"NewCenturySchlbk-Roman", "New Century Schlbk", 0, 0, false},
        {"BookmanItalic", "Italic Bookman", 0, 0, false},
        {"Bookman Italic", "Italic Bookman", 6, 0, true},
        {"TimesRomanCondensed", "RomanC", 0, 0, false},
        {"RomanC", "RomanC", 3, 0, true},
        {"Berling", "Berlin Sans", 0, 0, false},
        {"NewsGothic", "New Baskerville", 0, 0, false},
        {"NewsGothic", "New News", 6, 0, true},
        {"ArialMT", "Arial Foo", 3, 3, true},
    };
    for (const Case& c : cases) {
        FaceScore score;
        // The odd start value shows that ScoreFace sets the score itself, also when the result is
        // 0.
        score.score = 99;
        ScoreFace(c.request, Named(c.face), score);
        EXPECT_EQ(score.score, c.score) << c.request << " / " << c.face;
        EXPECT_EQ(score.unmatched, c.unmatched) << c.request << " / " << c.face;
        EXPECT_EQ(score.candidate, c.candidate) << c.request << " / " << c.face;
    }
}

TEST(FontNames, RequestsNormalisedInOrder)
{
    struct Case {
        const char* base;
        const char* request;
    };
    // A subset tag such as "ABCDEF+" keeps the Times and Courier rules from applying, but not
    // those for Helvetica, Symbol and Wingdings. "Extra" turns into five spaces, one for each
    // letter, and only at its first place: "ExtraExtra" keeps the second.
    const Case cases[] = {
        {"Times-Roman", "Times New Roman"},
        {"Times-Bold", "Times New Roman Bold"},
        {"Times-Italic", "Times New Roman Italic"},
        {"Times-BoldItalic", "Times New Roman Bold Italic"},
        {"ABCDEF+Times-Bold", "ABCDEF+Times-Bold"},
        {"Helvetica", "Arial"},
        {"Helvetica-BoldOblique", "Arial Bold Italic"},
        {"Helvetica-Condensed-Bold", "Arial Narrow Bold"},
        {"Helvetica-Black", "Arial Bold"},
        {"Helvetica-Narrow-Oblique", "Arial Narrow Italic"},
        {"Helvetica-Thin", "Arial Narrow"},
        {"Helvetica-UltraCompressed", "Arial Narrow"},
        {"ABCDEF+Helvetica", "Arial"},
        {"Courier", "Courier New"},
        {"Courier-Bold", "Courier New Bold"},
        {"Courier-Oblique", "Courier New Italic"},
        {"Courier-BoldOblique", "Courier New Bold Italic"},
        {"ABCDEF+Courier", "ABCDEF+Courier"},
        {"ABCDEF+Symbol", "Symbol"},
        {"SymbolMT", "Symbol"},
        {"Symbol,Bold", "Symbol"},
        {"MySymbol", "MySymbol"},
        {"Wingdings3", "Wingdings 3"},
        {"Wingdings.3", "Wingdings 3"},
        {"Wingdings2", "Wingdings 2"},
        {"Wingdings-Regular", "Wingdings"},
        {"ABCDEF+Wingdings", "Wingdings"},
        {"GaramondExtraBold", "Garamond     Bold"},
        {"ExtraExtra", "     Extra"},
        {"ArialMT-ExtraBold", "ArialMT-ExtraBold"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Old content must be gone afterwards, even for an empty base name.
        std::string request = "stale";
        EXPECT_EQ(NormalizeRequest(c.base, false, request), RequestSlot::None) << c.base;
        EXPECT_EQ(request, c.request) << c.base;
    }
    std::string request;
    EXPECT_EQ(NormalizeRequest("Helvetica-UltraCompressed", true, request), RequestSlot::UltraCompressed);
    // With the same slots filled, plain "Compressed" still runs through the whole table; the
    // request checked next is the one from this call.
    EXPECT_EQ(NormalizeRequest("Helvetica-Compressed", true, request), RequestSlot::None);
    EXPECT_EQ(request, "Arial Narrow");
}

TEST(FontNames, StylesFromTheFlags)
{
    struct Case {
        const char* request;
        std::uint32_t flags;
        const char* result;
    };
    // Italic is added before Bold. The look for an existing "Bold" ignores case and word borders,
    // so "Foobold" gains nothing. Beside "Black" only the letters of "Bold" go and the spaces
    // stay: "Foo Black" ends in a space, and "Foo Bold Black" keeps two, even with no flag set.
    const Case cases[] = {
        {"Foo", 0, "Foo"},
        {"Foo", kFontFlagItalic, "Foo Italic"},
        {"Foo Italic", kFontFlagItalic, "Foo Italic"},
        {"Foo", kFontFlagForceBold, "Foo Bold"},
        {"Foo", kFontFlagForceBold | kFontFlagItalic, "Foo Italic Bold"},
        {"Foobold", kFontFlagForceBold, "Foobold"},
        {"Foo Bold", kFontFlagForceBold, "Foo Bold"},
        {"Foo Black", kFontFlagForceBold, "Foo Black "},
        {"Foo Bold Black", 0, "Foo  Black"},
        {"Foo", kFontFlagSerif | kFontFlagFixedPitch, "Foo"},
    };
    for (const Case& c : cases) {
        std::string request = c.request;
        AppendFlagStyles(c.flags, request);
        EXPECT_EQ(request, c.result) << c.request << " " << c.flags;
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
