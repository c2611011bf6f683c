/*
 * Checks how requested font names are mapped to faces, using invented face lists so that no
 * installed font matters. Face and Faces build parsed faces from plain names, a collector is
 * constructed straight from that list, and GetFontMapping answers a base name with style flags, or
 * a font dictionary, with a face name and path. The order of a list is part of the test, because
 * the last matching face takes a standard slot and the first face answers when no slot is filled.
 * The last test shares one collector between threads.
 */
#include "folian/dal/fonts/collector/FontCollector.h"

#include <gtest/gtest.h>

#include <thread>

#include "folian/adp/fonts/Dictionary_Font.h"
#include "quelm/testing/ErrorAssert.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

// The name has to be set before ParseName, which then splits it at spaces and ignores its
// argument. Arial Bold gets the words Arial and Bold and the path /fonts/Arial Bold.ttf, where no
// file needs to exist.
InstalledFace Face(const std::string& name)
{
    InstalledFace face;
    face.name = name;
    face.ParseName(std::string());
    face.path = u"/fonts/" + std::u16string(name.begin(), name.end()) + u".ttf";
    return face;
}

std::vector<InstalledFace> Faces(const std::vector<std::string>& names)
{
    std::vector<InstalledFace> faces;
    for (const std::string& name : names)
        faces.push_back(Face(name));
    return faces;
}

// A Windows machine's usual fonts, in the order its key might list them.
const std::vector<std::string> kWindowsFaces = {
    "Arial", "Arial Bold", "Arial Italic", "Arial Bold Italic", "Arial Narrow", "Arial Narrow Bold",
    "Gill Sans MT Condensed", "Gill Sans Condensed", "Times New Roman", "Times New Roman Bold",
    "Times New Roman Italic", "Times New Roman Bold Italic", "Courier New", "Courier New Bold",
    "Courier New Italic", "Courier New Bold Italic", "Symbol", "Wingdings 2", "Wingdings", "Wingdings 3",
    "Verdana", "MS Mincho", "Goudy Old Style", "Goudy Stout", "Century Gothic", "ITC Bookman Old",
    "ITC Garamond Light", "Garamond",
};

// The outputs start as stale so that a mapping which left the name alone would return a value that
// no test expects.
std::string Mapped(const FontCollector& collector, const std::string& base, std::uint32_t flags = 0)
{
    std::string name = "stale";
    Quelm::WString path = u"stale";
    collector.GetFontMapping(base, flags, name, path);
    EXPECT_FALSE(path.empty()) << base;
    return name;
}

TEST(FontMapping, StandardSlotsTakeTheLastMatchingFace)
{
    // Arial Regular and Arial MT both fit the plain Arial slot and the later one keeps it. Arial
    // Narrow comes later still but has a slot of its own, so it must not displace Arial MT.
    const FontCollector collector(Faces({"Arial Regular", "Arial MT", "Arial Narrow", "Arial Narrow Bold",
                                         "Courier New", "Courier New PS", "Times New Roman Bold MT",
                                         "Gill Sans Condensed", "Arial Bold Italic"}));
    const auto slot = [&](int s) { return collector.FindSlot(s) ? collector.FindSlot(s)->name : "-"; };
    EXPECT_EQ(slot(FontCollector::kArial), "Arial MT");
    EXPECT_EQ(slot(FontCollector::kArialNarrow), "Arial Narrow");
    EXPECT_EQ(slot(FontCollector::kArialNarrowBold), "Arial Narrow Bold");
    EXPECT_EQ(slot(FontCollector::kCourierNew), "Courier New PS");
    EXPECT_EQ(slot(FontCollector::kTimesNewRomanBold), "Times New Roman Bold MT");
    EXPECT_EQ(slot(FontCollector::kGillSansCondensed), "Gill Sans Condensed");
    EXPECT_EQ(slot(FontCollector::kArialBoldItalic), "Arial Bold Italic");
    // A styled face does not stand in for a plainer one: Arial Bold Italic fills neither the bold
    // nor the italic slot, and Times New Roman Bold MT leaves the regular slot empty.
    for (int s : {FontCollector::kArialBold, FontCollector::kArialItalic, FontCollector::kTimesNewRoman,
                  FontCollector::kCourierNewBoldItalic})
        EXPECT_EQ(collector.FindSlot(s), nullptr) << s;
}

TEST(FontMapping, GothicFacesAreDroppedAndAnEmptyListFails)
{
    const FontCollector collector(Faces({"Century Gothic", "MS Gothic", "Verdana"}));
    ASSERT_EQ(collector.GetFaces().size(), 1u);
    EXPECT_EQ(collector.GetFaces()[0].name, "Verdana");
    // A list that has faces but loses them all to the Gothic rule must fail just as an empty list
    // does.
    for (const std::vector<std::string>& names : {std::vector<std::string>{}, {"MS Gothic"}}) {
        const Quelm::Errors e = Quelm::Testing::CatchErrors([&] { FontCollector collector(Faces(names)); });
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e.back().Code, "Folian::ERR_NOT_INITIALIZED");
        EXPECT_STREQ(e.back().Function, "Zorvane::Folian::DAL::Helpers::Fonts::FontCollector::FontCollector");
    }
}

TEST(FontMapping, RequestsToFacesOnAWindowsLikeList)
{
    const FontCollector collector(Faces(kWindowsFaces));
    struct Case {
        const char* base;
        std::uint32_t flags;
        const char* face;
    };
    // Two of the scored rows, worked through ScoreFace: ITC-Light gives ITC Garamond Light 1 for
    // the vendor prefix and 3 for Light, 4 in all with 3 unmatched, while ITC Bookman Old gets 1
    // with 6 unmatched. Goudy-Bold gives both Goudy faces 3, with 6 unmatched for Goudy Old Style
    // and 3 for Goudy Stout, so the smaller weight alone would pick Stout; the row holds the
    // exception in place. CenturyGothic ends at Arial because the Century Gothic face is dropped
    // from the list.
    const Case cases[] = {
        {"Helvetica-BoldOblique", 0, "Arial Bold Italic"},
        {"Helvetica", 0, "Arial"},
        {"Helvetica-Condensed-Bold", 0, "Arial Narrow Bold"},
        {"Helvetica-Black", 0, "Arial Bold"},
        {"Helvetica-UltraCompressed", 0, "Gill Sans Condensed"},
        {"Times-Roman", 0, "Times New Roman"},
        {"Times-Bold", 0, "Times New Roman Bold"},
        {"Times-BoldItalic", 0, "Times New Roman Bold Italic"},
        {"ABCDEF+Times-Bold", 0, "Times New Roman Bold"},
        {"Courier", 0, "Courier New"},
        {"Courier-BoldOblique", 0, "Courier New Bold Italic"},
        {"SymbolMT", 0, "Symbol"},
        {"ABCDEF+Symbol", 0, "Symbol"},
        {"Wingdings3", 0, "Wingdings 3"},
        {"Wingdings.3", 0, "Wingdings 3"},
        {"Wingdings2", 0, "Wingdings 2"},
        {"Wingdings-Regular", 0, "Wingdings"},
        {"MS-Mincho", 0, "MS Mincho"},
        {"Verdana,Bold", 0, "Verdana"},
        // No face scores: the generic choice by style.
        {"", 0, "Arial"},
        {"", kFontFlagSerif, "Times New Roman"},
        {"", kFontFlagFixedPitch, "Courier New"},
        {"", kFontFlagItalic | kFontFlagSerif, "Times New Roman Italic"},
        {"Foo", kFontFlagForceBold, "Arial Bold"},
        {"Foo", kFontFlagForceBold | kFontFlagSerif, "Times New Roman Bold"},
        {"Foo", kFontFlagForceBold | kFontFlagItalic | kFontFlagFixedPitch, "Courier New Bold Italic"},
        {"Foo-BlackItalic", 0, "Arial Bold Italic"},
        {"NewCenturySchlbk-Roman", kFontFlagSerif, "Times New Roman"},
        {"NewCenturySchlbk-Bold", kFontFlagSerif, "Times New Roman Bold"},
        {"CenturyGothic", 0, "Arial"},
        // The family rules.
        {"Futura-CondensedBold", 0, "Arial Bold"},
        {"Futura-Condensed", 0, "Gill Sans Condensed"},
        {"Futura-Book", 0, "Arial Bold"},
        {"MyriadMM", 0, "Arial Narrow Bold"},
        {"Frutiger-Light", 0, "Arial Narrow"},
        {"Frutiger-BoldItalic", 0, "Arial Bold Italic"},
        {"Frutiger-Italic", 0, "Arial Italic"},
        {"Frutiger-Black", 0, "Arial Bold"},
        {"Frutiger-Roman", 0, "Arial"},
        // Equal scores: the smaller unmatched weight, but not Goudy Stout
        // for a Goudy that is not Stout.
        {"Goudy-Bold", 0, "Goudy Old Style"},
        {"GoudyStout", 0, "Goudy Stout"},
        // A vendor prefix alone beside an "Old" face goes to the generic
        // choice; without "Old" the face answers.
        {"ITCFoo-Book", kFontFlagSerif, "Times New Roman"},
        {"ITC-Light", 0, "ITC Garamond Light"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mapped(collector, c.base, c.flags), c.face) << c.base << " flags " << c.flags;

    std::string name;
    Quelm::WString path;
    collector.GetFontMapping("Helvetica-BoldOblique", 0, name, path);
    ASSERT_NE(collector.FindSlot(FontCollector::kArialBoldItalic), nullptr);
    EXPECT_EQ(path, collector.FindSlot(FontCollector::kArialBoldItalic)->path);
}

TEST(FontMapping, UltraCompressedFallsBackThroughTheNarrowSlots)
{
    // Gill Sans Condensed is absent, so the next narrow slot, Arial Narrow, answers.
    const FontCollector noGill(Faces({"Arial", "Arial Narrow", "Arial Bold"}));
    EXPECT_EQ(Mapped(noGill, "Helvetica-UltraCompressed"), "Arial Narrow");
    // Neither slot: the request Arial Narrow is scored.
    const FontCollector plain(Faces({"Verdana", "Arial Bold", "Arial"}));
    // The request becomes Arial Narrow. Arial Bold scores 3 with 3 unmatched and Arial scores 3
    // with 0 unmatched, so Arial answers although it stands later in the list.
    EXPECT_EQ(Mapped(plain, "Helvetica-UltraCompressed"), "Arial");
    // The Futura rule has its own last resort: without a narrow face it gives Arial Bold, not
    // Arial.
    EXPECT_EQ(Mapped(plain, "Futura-Condensed"), "Arial Bold");
}

TEST(FontMapping, ZapfDingbatsIsTheResourceFontWhateverIsInstalled)
{
    // The installed face has the same name as the expected answer, so only the path can tell them
    // apart: the face's would end in /fonts/ZapfDingbats.ttf.
    const FontCollector collector(Faces({"ZapfDingbats", "Arial"}));
    std::string name;
    Quelm::WString path;
    collector.GetFontMapping("ABCDEF+ZapfDingbats", 0, name, path);
    EXPECT_EQ(name, "ZapfDingbats");
    const std::u16string tail = u"/Fonts/ZAPFDING.TTF";
    ASSERT_GE(path.size(), tail.size());
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
}

TEST(FontMapping, WithoutAnySlotTheFirstFaceAnswers)
{
    const FontCollector collector(Faces({"Verdana", "Tahoma"}));
    // Neither face scores for Foo and no slot is filled, so the style flags have nothing to choose
    // from.
    EXPECT_EQ(Mapped(collector, "Foo", kFontFlagSerif | kFontFlagForceBold), "Verdana");
    EXPECT_EQ(Mapped(collector, "Tahoma"), "Tahoma");
}

TEST(FontMapping, FromAFontDictionary)
{
    const FontCollector collector(Faces(kWindowsFaces));
    std::string name = "stale";
    Quelm::WString path = u"stale";
    // A null dictionary is an error, and both outputs must be emptied so that the caller is not
    // left with values from an earlier mapping.
    const Quelm::Errors e = Quelm::Testing::CatchErrors(
        [&] { collector.GetFontMapping(ADP::SwapablePtr<ADP::Dictionary_Font>(), name, path); });
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e.back().Code, "Folian::ERR_WRONG_PARAM");
    EXPECT_STREQ(e.back().Function, "Zorvane::Folian::DAL::Helpers::Fonts::FontCollector::GetFontMapping");
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(path.empty());

    // The descriptor's flags and, without a BaseFont, its FontName.
    ADP::SwapablePtr<ADP::Dictionary_Font> font(new ADP::Dictionary_Font());
    ADP::SwapablePtr<ADP::Dictionary_FontDescriptor> descriptor(new ADP::Dictionary_FontDescriptor());
    descriptor->FontName = "Foo";
    descriptor->Flags = kFontFlagSerif | kFontFlagItalic;
    font->FontDescriptor = descriptor;
    collector.GetFontMapping(font, name, path);
    EXPECT_EQ(name, "Times New Roman Italic");
    EXPECT_EQ(BaseFontName(font), "Foo");
    // BaseFont now takes precedence over the descriptor's FontName, but the flags still count.
    // NormalizeRequest makes Arial Bold of the name, and the Italic comes from kFontFlagItalic.
    font->BaseFont = "Helvetica-Bold";
    collector.GetFontMapping(font, name, path);
    EXPECT_EQ(name, "Arial Bold Italic");

    // Type 0: the descendant's name first.
    ADP::SwapablePtr<ADP::Dictionary_Font> type0(new ADP::Dictionary_Font());
    type0->subtype = ADP::Dictionary_Font::Subtype::Type0;
    type0->BaseFont = "Courier";
    // A Type 0 font without descendants is damaged, even though its own BaseFont could have given
    // a name.
    const Quelm::Errors damaged = Quelm::Testing::CatchErrors([&] { BaseFontName(type0); });
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged.back().Code, "Folian::ERR_PDF_RESOURCE_DAMAGED");
    ADP::SwapablePtr<ADP::Dictionary_CID_Font> cid(new ADP::Dictionary_CID_Font());
    type0->DescendantFonts.push_back(cid);
    // The descendant exists but has no name yet, so the Type 0 font's own BaseFont is used.
    EXPECT_EQ(BaseFontName(type0), "Courier");
    // Set after push_back: the list refers to this same object, so the new name is seen. ScoreFace
    // skips the leading MS of MS Mincho and finds Mincho in the request, for a score of 3.
    cid->BaseFont = "MS-Mincho";
    collector.GetFontMapping(type0, name, path);
    EXPECT_EQ(name, "MS Mincho");
}

// The working values belong to each call: mappings on several threads at
// once answer as one thread does.
TEST(FontMapping, ConcurrentMappingsAgree)
{
    const FontCollector collector(Faces(kWindowsFaces));
    const std::vector<std::string> requests = {"Helvetica-BoldOblique", "Goudy-Bold", "MS-Mincho", "Wingdings2",
                                               "Times-Italic", "ITCFoo-Book", "Verdana", "Frutiger-Light"};
    std::vector<std::string> expected;
    for (const std::string& request : requests)
        expected.push_back(Mapped(collector, request, kFontFlagSerif));
    // Each thread counts in its own element, so the counters need no lock.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; what is captured by
        // reference outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                // The offset t puts the threads on different requests at the same time: in round 0
                // they take requests 0, 1, 2 and 3 of the eight.
                const std::size_t i = static_cast<std::size_t>(round + t) % requests.size();
                std::string name;
                Quelm::WString path;
                collector.GetFontMapping(requests[i], kFontFlagSerif, name, path);
                mismatches[t] += name != expected[i];
            }
        });
    }
    // Joining comes before the counters are read, and a thread destroyed without it would end the
    // program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
