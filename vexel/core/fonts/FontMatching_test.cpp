/*
 * Checks which installed font a document font name or a font's style flags lead to, against
 * registries made up for the purpose. Registry turns full names into installed styles and keeps
 * them registered for its scope, and Match reduces a lookup to the name it answered. Tables of
 * cases run against the full set of standard fonts, while small registries, built one after
 * another, show how the choice shifts with what is installed. One registry has to be gone before
 * the next is made, since a nested start only counts and keeps the first listing.
 */
#include "vexel/core/fonts/FontMatching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quelm/FontsKey.h"
#include "quelm/Text.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontRegistry.h"
#include "vexel/core/fonts/testing/InjectedRegistry.h"
#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::InstalledStyle;
using Quelm::WString;
using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

// The registry of the given full names (the family is the name before
// " Bold" or " Italic") for one scope.
class Registry {
public:
    explicit Registry(const std::vector<WString>& names) : registry_(Styles(names)) {}

private:
    static std::vector<InstalledStyle> Styles(const std::vector<WString>& names)
    {
        std::vector<InstalledStyle> styles;
        // The smaller of the two positions ends the family: in "Times New Roman Bold Italic" they
        // are 15 and 20, which leaves "Times New Roman". With neither word present both are npos
        // and substr keeps the whole name.
        for (const WString& name : names)
            styles.push_back(Testing::Style(name, name.substr(0, std::min(name.find(u" Bold"), name.find(u" Italic")))));
        return styles;
    }
    Testing::InjectedRegistry registry_;
};

std::string FontMatchingNarrow(const WString& text)
{
    // UTF-8 text lets a failed comparison print readable names.
    std::string out;
    Quelm::U16ToU8(text, out);
    return out;
}

// The name a lookup answers, "-" for no answer.
std::string Match(const WString& fontName, bool keepNames = false)
{
    // A lookup that finds nothing leaves its outputs untouched, so the "-" set here survives and
    // marks that case.
    WString name = u"-", face, third;
    FontEnum_GetMatch(fontName, keepNames, name, face, third);
    return FontMatchingNarrow(name);
}

// These fill slots 0 to 11 and 13 to 16. Slot 12 stays empty, so a test that wants Arial Unicode
// MS has to add it.
const std::vector<WString> kStandard = {
    u"Times New Roman", u"Times New Roman Bold", u"Times New Roman Italic", u"Times New Roman Bold Italic",
    u"Arial", u"Arial Bold", u"Arial Italic", u"Arial Bold Italic", u"Arial Narrow", u"Arial Narrow Bold",
    u"Arial Narrow Italic", u"Arial Narrow Bold Italic", u"Courier New", u"Courier New Bold",
    u"Courier New Italic", u"Courier New Bold Italic",
};

TEST(FontEnumGetMatch, StandardNamesAndShortcuts)
{
    // MS Gothic and Goudy Old Style are registered as ordinary fonts, yet the table expects no
    // answer for "MS Gothic" and "Goudy": a font being installed is not enough for its name to
    // match.
    std::vector<WString> names = kStandard;
    for (const char16_t* extra : {u"Arial Unicode MS", u"Symbol", u"Wingdings", u"MS Gothic", u"Goudy Old Style"})
        names.push_back(extra);
    const Registry registry(names);
    struct Case {
        const char16_t* font;
        bool keepNames;
        const char* expected;
    } cases[] = {
        {u"Times-Bold", false, "Times New Roman Bold"},
        {u"Times-Bold,Italic", false, "Times New Roman Bold Italic"},
        {u"ABCDEF+Helvetica-BoldOblique", false, "Arial Bold Italic"},
        {u"Helvetica-Condensed-Black", false, "Arial Narrow"},
        {u"Helvetica-Condensed-Bold", false, "Arial Narrow Bold"},
        {u"Helvetica", false, "Arial"},
        {u"Courier-Oblique", false, "Courier New Italic"},
        {u"Symbol", false, "Arial Unicode MS"},
        {u"Wingdings", false, "Arial Unicode MS"},
        {u"ABCDEF+ZapfDingbats", false, "Arial Unicode MS"},
        {u"ArialExtraBold", false, "Arial Bold"},
        {u"ArialMT", false, "Arial"},
        {u"Arial-BoldMT", false, "Arial Bold"},
        {u"MS Gothic", false, "-"},
        {u"Frutiger-Bold", false, "Arial Bold"},
        {u"Sabon-Italic", false, "Times New Roman Italic"},
        {u"Frobnitz", false, "-"},
        {u"Frobnitz", true, "Frobnitz"},
        {u"Goudy", false, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FontMatchingNarrow(c.font));
        EXPECT_EQ(Match(c.font, c.keepNames), c.expected);
    }
    // The "x" shows that a successful lookup overwrites the third string with an empty one.
    WString name, face, third = u"x";
    ASSERT_TRUE(FontEnum_GetMatch(u"Times-Bold", false, name, face, third));
    EXPECT_EQ(face, u"Times New Roman");
    EXPECT_TRUE(third.empty());
    // The kept name serves as the face as well, since no record stands behind it.
    ASSERT_TRUE(FontEnum_GetMatch(u"Frobnitz", true, name, face, third));
    EXPECT_EQ(face, u"Frobnitz");
}

TEST(FontEnumGetMatch, RegistryScores)
{
    {
        // The bold font is listed first here, so "Arial" cannot win just by being the first
        // record.
        const Registry registry({u"Arial Bold", u"Arial"});
        EXPECT_EQ(Match(u"ArialMT"), "Arial");
    }
    {
        // Of the three, the answer has the weight that the name asks for, neither the plain font
        // nor the one that adds Italic.
        const Registry registry({u"Arial", u"Arial Bold", u"Arial Bold Italic"});
        EXPECT_EQ(Match(u"Arial-BoldMT"), "Arial Bold");
    }
    {
        // Only the rounded font has "MT" as a word of its own, and it wins over plain "Arial" in
        // both lookups.
        const Registry registry({u"Arial", u"Arial Rounded MT Bold"});
        EXPECT_EQ(Match(u"ArialMT"), "Arial Rounded MT Bold");
        EXPECT_EQ(Match(u"ArialMTExtraBold"), "Arial Rounded MT Bold");
    }
    {
        // "New" is not found in a name with "News" unless the font has it.
        const Registry registry({u"Arial", u"New Baskerville"});
        EXPECT_EQ(Match(u"NewsGothic"), "-");
    }
    {
        // Without Arial Unicode MS the symbol shortcut takes the Arial slot,
        // Wingdings slot 12's chain.
        const Registry registry(kStandard);
        EXPECT_EQ(Match(u"Symbol"), "Arial");
        EXPECT_EQ(Match(u"Wingdings"), "Arial");
        WString name, face, third;
        // With keepNames on, the name itself comes back, where the same lookup above settled for
        // Arial.
        EXPECT_TRUE(FontEnum_GetMatch(u"Symbol", true, name, face, third));
        EXPECT_EQ(name, u"Symbol");
    }
    // No registry: no slot holds a font.
    WString name, face, third;
    // The registries above are gone by now. The "1" in the frame is the slot of Times New Roman
    // Bold, reported after its fallbacks turned out empty as well.
    EXPECT_TRUE(HasFrames(Raised([&] { FontEnum_GetMatch(u"Times-Bold", false, name, face, third); }),
                          {Frame{"Vexel::notInitialized", "Vexel::GetCommonFontData", u"1"}}));
}

TEST(FontEnumGetBestMatch, StyleFlags)
{
    // Freestyle Script is listed ahead of Brush Script MT, so the script case shows that the
    // answer does not depend on the order of the list.
    std::vector<WString> names = kStandard;
    names.push_back(u"Freestyle Script");
    names.push_back(u"Brush Script MT");
    const Registry registry(names);
    struct Case {
        const char* name;
        const char16_t* fontName;
        bool fixedPitch, serif, script, italic, alternative;
        const char* expected;
    } cases[] = {
        {"serif italic with Bold in the name", u"Foo-Bold", false, true, false, true, false, "Times New Roman Bold Italic"},
        {"fixed pitch with Bold", u"Foo-Bold", true, false, false, false, false, "Courier New Bold"},
        {"fixed pitch italic", u"Foo", true, false, false, true, false, "Courier New Italic"},
        {"script: Brush Script MT at once", u"Foo", false, false, true, false, false, "Brush Script MT"},
        {"sans", u"Foo", false, false, false, false, false, "Arial"},
        {"alternative without Arial Unicode MS", u"Foo", false, true, false, false, true, "Times New Roman"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Font for each case keeps the flags of one from reaching the next.
        Font font;
        font.name = c.fontName;
        font.fixedPitch = c.fixedPitch;
        font.serif = c.serif;
        font.script = c.script;
        font.italic = c.italic;
        WString name, face, third;
        FontEnum_GetBestMatch(&font, c.alternative, name, face, third);
        EXPECT_EQ(FontMatchingNarrow(name), c.expected);
    }
    // The registry is still in place, so the error comes from the null font and not from a lack of
    // fonts.
    WString name, face, third;
    EXPECT_TRUE(HasFrames(Raised([&] { FontEnum_GetBestMatch(nullptr, false, name, face, third); }),
                          {Frame{"Vexel::wrongParam", "Vexel::FontEnum_GetBestMatch"}}));
}

TEST(FontEnumGetBestMatch, AlternativePrefersArialUnicode)
{
    // FontEnum_Init takes Arial Unicode MS off the registered list, but slot 12 still holds it.
    std::vector<WString> names = kStandard;
    names.push_back(u"Arial Unicode MS");
    names.push_back(u"Vladimir Script");
    const Registry registry(names);
    Font font;
    font.fixedPitch = true;
    WString name, face, third;
    // The fixed pitch flag would otherwise lead to Courier New; the alternative variant overrules
    // it.
    FontEnum_GetBestMatch(&font, true, name, face, third);
    EXPECT_EQ(name, u"Arial Unicode MS");
    // The same object is used again, so the pitch flag has to be cleared before the script flag is
    // tried alone. Vladimir Script answers where Brush Script MT is not installed.
    font.fixedPitch = false;
    font.script = true;
    FontEnum_GetBestMatch(&font, false, name, face, third);
    EXPECT_EQ(name, u"Vladimir Script");
}

} // namespace
} // namespace Zorvane::Vexel
