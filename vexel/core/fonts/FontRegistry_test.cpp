#include "vexel/core/fonts/FontRegistry.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "quelm/FontFaces.h"
#include "quelm/FontsKey.h"
#include "quelm/Text.h"
#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::InstalledStyle;
using Quelm::WString;
using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

std::vector<InstalledStyle> gStyles;

std::vector<InstalledStyle> InjectedStyles() { return gStyles; }

InstalledStyle Style(const WString& full, const WString& face, const char* format = "TrueType", int weight = 400,
                     bool italic = false)
{
    InstalledStyle s;
    s.fullName = full;
    s.faceName = face;
    s.format = format;
    s.weight = weight;
    s.italic = italic;
    s.file = "/fonts/x.ttf";
    return s;
}

// Builds the registry from the given styles for one scope.
class InjectedRegistry {
public:
    explicit InjectedRegistry(std::vector<InstalledStyle> styles)
    {
        gStyles = std::move(styles);
        previous_ = SetInstalledStylesLister(&InjectedStyles);
        FontEnum_Init();
    }
    ~InjectedRegistry()
    {
        FontEnum_UnInit();
        SetInstalledStylesLister(previous_);
    }

    static WString Slot(int slot)
    {
        std::lock_guard<std::mutex> guard(GetFontEnumLock());
        const FontRecordPtr& record = GetStandardSlots().at(slot);
        return record ? record->name : u"-";
    }
    static std::vector<WString> Names()
    {
        std::lock_guard<std::mutex> guard(GetFontEnumLock());
        std::vector<WString> names;
        for (const FontRecordPtr& record : GetRegisteredFonts())
            names.push_back(record->name);
        return names;
    }

private:
    InstalledStylesLister previous_ = nullptr;
};

std::string Narrow(const WString& text)
{
    std::string out;
    Quelm::U16ToU8(text, out);
    return out;
}

TEST(FontRecord, Matches)
{
    struct Case {
        const char16_t* name;
        const char16_t* canonical;
        const char16_t* ignorable1;
        const char16_t* ignorable2;
        bool matches;
    };
    const Case cases[] = {
        {u"Arial", u"Arial", nullptr, nullptr, true},
        {u"Arial MT", u"Arial", nullptr, nullptr, true},
        {u"PS Arial Regular", u"Arial", u"MS", u"Regular", true},
        {u"Arial Regular", u"Arial", u"MS", nullptr, false},
        {u"Arial Bold", u"Arial", u"MS", u"Regular", false},
        {u"Arial", u"Arial Bold", nullptr, nullptr, false},
        {u"Times New Roman MS Bold", u"Times New Roman Bold", u"MS", nullptr, true},
        {u"Bold Arial", u"Arial Bold", nullptr, nullptr, false},
        {u"arial", u"Arial", nullptr, nullptr, false},
        {u"", u"", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name) + " / " + Narrow(c.canonical));
        FontRecord record;
        record.name = c.name;
        record.SplitWords();
        const WString one = c.ignorable1 ? c.ignorable1 : u"";
        const WString two = c.ignorable2 ? c.ignorable2 : u"";
        EXPECT_EQ(record.Matches(c.canonical, c.ignorable1 ? &one : nullptr, c.ignorable2 ? &two : nullptr),
                  c.matches);
    }
    FontRecord spaced;
    spaced.name = u"  Arial   Narrow ";
    spaced.SplitWords();
    EXPECT_EQ(spaced.words, (std::vector<WString>{u"Arial", u"Narrow"}));
}

TEST(FontRegistry, SlotsFromInjectedStyles)
{
    const InjectedRegistry registry({
        Style(u"Arial MT", u"Arial MT"),
        Style(u"Arial", u"Arial"),
        Style(u"Arial PS", u"Arial PS"),
        Style(u"Arial Bold MT", u"Arial Bold MT", "TrueType", 700),
        Style(u"Arial Bold PS", u"Arial Bold PS", "TrueType", 700),
        Style(u"Courier New", u"Courier New", "Type 1"),
        Style(u"Symbol", u"Symbol", "Type 1"),
        Style(u"Wingdings", u"Wingdings"),
        Style(u"Times New Roman", u"Times New Roman", "CFF"),
        Style(u"Caf\u00e9 Sans Bold", u"Caf\u00e9 Sans", "TrueType", 700),
        Style(u"Caf\u00e9 Sans Italic", u"Caf\u00e9 Sans", "TrueType", 400, true),
        Style(u"Times New Roman", u"Times New Roman", "TrueType"),
    });
    EXPECT_EQ(GetFontEnumCount(), 1u);
    // A canonically named record keeps its slot; otherwise the last that
    // fits wins.
    EXPECT_EQ(InjectedRegistry::Slot(4), u"Arial");
    EXPECT_EQ(InjectedRegistry::Slot(5), u"Arial Bold PS");
    EXPECT_EQ(InjectedRegistry::Slot(0), u"Times New Roman");
    // Type 1 styles are left out, Symbol aside; the symbol fonts leave the
    // registry but keep their slots.
    EXPECT_EQ(InjectedRegistry::Slot(13), u"-");
    EXPECT_EQ(InjectedRegistry::Slot(17), u"Symbol");
    EXPECT_EQ(InjectedRegistry::Slot(18), u"Wingdings");
    EXPECT_EQ(InjectedRegistry::Slot(12), u"-");
    EXPECT_EQ(InjectedRegistry::Names(),
              (std::vector<WString>{u"Arial MT", u"Arial", u"Arial PS", u"Arial Bold MT", u"Arial Bold PS",
                                    u"Times New Roman", u"CafBold", u"CafItalic"}));

    std::lock_guard<std::mutex> guard(GetFontEnumLock());
    WString name, face, third = u"x";
    // Slot 12 is empty: Arial stands in; slot 20 takes the lowest slot.
    GetCommonFontData(12, name, face, third);
    EXPECT_EQ(name, u"Arial");
    EXPECT_EQ(face, u"Arial");
    EXPECT_TRUE(third.empty());
    GetCommonFontData(20, name, face, third);
    EXPECT_EQ(name, u"Times New Roman");
    GetCommonFontData(14, name, face, third);
    EXPECT_EQ(name, u"Arial Bold PS");
    EXPECT_TRUE(HasFrames(Raised([&] { GetCommonFontData(21, name, face, third); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::GetCommonFontData", u"21"}}));
}

TEST(FontRegistry, CountedAndEmptied)
{
    {
        const InjectedRegistry outer({Style(u"Arial", u"Arial")});
        {
            const InjectedRegistry inner({});
            EXPECT_EQ(GetFontEnumCount(), 2u);
            // A nested start only counts: the first listing stays.
            EXPECT_EQ(InjectedRegistry::Slot(4), u"Arial");
        }
        EXPECT_EQ(InjectedRegistry::Names().size(), 1u);
    }
    EXPECT_EQ(GetFontEnumCount(), 0u);
    EXPECT_TRUE(InjectedRegistry::Names().empty());
    std::lock_guard<std::mutex> guard(GetFontEnumLock());
    WString name, face, third;
    EXPECT_TRUE(HasFrames(Raised([&] { GetCommonFontData(3, name, face, third); }),
                          {Frame{"Vexel::notInitialized", "Zorvane::Vexel::GetCommonFontData", u"3"}}));
}

TEST(FontRegistry, ListingFailureIsUnknown)
{
    const InstalledStylesLister previous = SetInstalledStylesLister(
        []() -> std::vector<InstalledStyle> { Quelm::Raise(Quelm::externalResourceNotFound, "test", 1); });
    const Quelm::Errors errors = Raised([] { FontEnum_Init(); });
    SetInstalledStylesLister(previous);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, "Vexel::unknown");
    EXPECT_EQ(errors[0].Line, 2005);
    EXPECT_EQ(GetFontEnumCount(), 0u);
}

std::string FcMatchFamily(const std::string& pattern)
{
    const std::string command = "fc-match -f '%{family[0]}' '" + pattern + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The installed fonts of this machine: each Windows slot holds the family
// that fontconfig chooses for its name, in an outline file.
TEST(FontRegistry, SlotsOfTheInstalledFonts)
{
    const std::vector<Quelm::FontFace> faces = Quelm::ListFontFaces();
    const std::vector<InstalledStyle> styles = Quelm::MakeInstalledStyles(faces);
    FontEnum_Init();
    struct Checked {
        int slot;
        const char* pattern;
    };
    const Checked checked[] = {
        {0, "Times New Roman"},          {1, "Times New Roman:bold"},   {2, "Times New Roman:italic"},
        {3, "Times New Roman:bold:italic"}, {4, "Arial"},               {5, "Arial:bold"},
        {6, "Arial:italic"},             {7, "Arial:bold:italic"},       {8, "Arial Narrow"},
        {9, "Arial Narrow:bold"},        {10, "Arial Narrow:italic"},    {11, "Arial Narrow:bold:italic"},
        {13, "Courier New"},             {14, "Courier New:bold"},       {15, "Courier New:italic"},
        {16, "Courier New:bold:italic"},
    };
    for (const Checked& c : checked) {
        SCOPED_TRACE(c.pattern);
        const std::string expected = FcMatchFamily(c.pattern);
        ASSERT_FALSE(expected.empty()) << "fc-match gave nothing";
        std::lock_guard<std::mutex> guard(GetFontEnumLock());
        const FontRecordPtr& record = GetStandardSlots().at(c.slot);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->name, GetStandardFontSlot(c.slot).canonical);
        const InstalledStyle* style = nullptr;
        for (const InstalledStyle& s : styles) {
            if (s.fullName == record->name && (s.format == "TrueType" || s.format == "CFF"))
                style = &s;
        }
        ASSERT_NE(style, nullptr);
        std::string family;
        for (const Quelm::FontFace& face : faces) {
            if (face.file == style->file)
                family = face.family;
        }
        EXPECT_EQ(family, expected) << style->file;
    }
    {
        std::lock_guard<std::mutex> guard(GetFontEnumLock());
        EXPECT_FALSE(GetStandardSlots().at(12));
        EXPECT_TRUE(GetStandardSlots().at(17));
    }
    FontEnum_UnInit();
}

} // namespace
} // namespace Zorvane::Vexel
