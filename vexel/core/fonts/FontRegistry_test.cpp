/*
 * Checks how installed styles become records, slots and published files, first on made-up listings
 * and then on the fonts of the machine. The made-up ones pin the rules for word matching, slot
 * choice, fallback, counting and a failing lister. For the real fonts, RegistryFromFcList works
 * out from fc-list's text what the registry should hold, and RegistryRecords reads back what it
 * does hold, so the two can be compared row by row. A last test asks fc-match for the family
 * behind each Windows name. Those two need the fontconfig tools and the expected fonts installed.
 */
#include "vexel/core/fonts/FontRegistry.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "quelm/FontFaces.h"
#include "quelm/FontsKey.h"
#include "quelm/Text.h"
#include "vexel/core/fonts/testing/InjectedRegistry.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::InstalledStyle;
using Quelm::WString;
using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

using Testing::InjectedRegistry;
using Testing::Style;

std::string FontRegistryRunCommand(const std::string& command)
{
    // A failing command marks the test as failed but still returns what was printed; ASSERT cannot
    // be used in a function that returns a value.
    std::string out;
    EXPECT_EQ(Testing::RunCommand(command, &out), 0) << command;
    return out;
}

std::string FontRegistryNarrow(const WString& text)
{
    std::string out;
    Quelm::U16ToU8(text, out);
    return out;
}

TEST(FontRecord, Matches)
{
    // The cases cover words that are skipped ("MT", "PS" and the ignorable ones), a word too many,
    // a word too few, wrong order and wrong case. "Arial Regular" matches "Arial" only when
    // "Regular" is passed as ignorable. The last case, two empty names, passes as an exact match.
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
        SCOPED_TRACE(FontRegistryNarrow(c.name) + " / " + FontRegistryNarrow(c.canonical));
        FontRecord record;
        record.name = c.name;
        record.SplitWords();
        // The two strings live in the loop body so that the pointers to them stay valid during the
        // call; a null in the table is passed on as null.
        const WString one = c.ignorable1 ? c.ignorable1 : u"";
        const WString two = c.ignorable2 ? c.ignorable2 : u"";
        EXPECT_EQ(record.Matches(c.canonical, c.ignorable1 ? &one : nullptr, c.ignorable2 ? &two : nullptr),
                  c.matches);
    }
    // Leading, trailing and repeated spaces must not produce empty words.
    FontRecord spaced;
    spaced.name = u"  Arial   Narrow ";
    spaced.SplitWords();
    EXPECT_EQ(spaced.words, (std::vector<WString>{u"Arial", u"Narrow"}));
}

TEST(FontRegistry, SlotsFromInjectedStyles)
{
    // The order matters, since slots are filled in it. Times New Roman comes twice, as CFF and as
    // TrueType, and has to yield one record.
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
    // Neither of the two bold fonts has the canonical name, so the later one replaces the earlier.
    EXPECT_EQ(InjectedRegistry::Slot(5), u"Arial Bold PS");
    EXPECT_EQ(InjectedRegistry::Slot(0), u"Times New Roman");
    // Type 1 styles are left out, Symbol aside; the symbol fonts leave the
    // registry but keep their slots.
    EXPECT_EQ(InjectedRegistry::Slot(13), u"-");
    EXPECT_EQ(InjectedRegistry::Slot(17), u"Symbol");
    EXPECT_EQ(InjectedRegistry::Slot(18), u"Wingdings");
    EXPECT_EQ(InjectedRegistry::Slot(12), u"-");
    // The records keep the order of the listing. The two "Café Sans" styles appear under their cut
    // names with the style put back, and Symbol and Wingdings are gone.
    EXPECT_EQ(InjectedRegistry::Names(),
              (std::vector<WString>{u"Arial MT", u"Arial", u"Arial PS", u"Arial Bold MT", u"Arial Bold PS",
                                    u"Times New Roman", u"CafBold", u"CafItalic"}));

    // GetCommonFontData expects its caller to hold the lock. The guard is declared after the
    // registry and so is released first, as FontEnum_UnInit takes the same lock.
    std::lock_guard<std::mutex> guard(GetFontEnumLock());
    WString name, face, third = u"x";
    // Slot 12 is empty: Arial stands in; slot 20 takes the lowest slot.
    GetCommonFontData(12, name, face, third);
    EXPECT_EQ(name, u"Arial");
    EXPECT_EQ(face, u"Arial");
    EXPECT_TRUE(third.empty());
    GetCommonFontData(20, name, face, third);
    EXPECT_EQ(name, u"Times New Roman");
    // The order for slot 14 is 13, 15, 16, 1, 5. The first four are empty here, so the font of
    // slot 5 answers.
    GetCommonFontData(14, name, face, third);
    EXPECT_EQ(name, u"Arial Bold PS");
    // Slot 21 is one past the end and raises inconsistency, although fonts are there to fall back
    // on.
    EXPECT_TRUE(HasFrames(Raised([&] { GetCommonFontData(21, name, face, third); }),
                          {Frame{"Vexel::inconsistency", "Vexel::GetCommonFontData", u"21"}}));
}

TEST(FontRegistry, CountedAndEmptied)
{
    {
        const InjectedRegistry outer({Style(u"Arial", u"Arial")});
        {
            // An empty listing would leave no fonts at all if the nested start read it.
            const InjectedRegistry inner({});
            EXPECT_EQ(GetFontEnumCount(), 2u);
            // A nested start only counts: the first listing stays.
            EXPECT_EQ(InjectedRegistry::Slot(4), u"Arial");
        }
        // The inner stop lowers the count from 2 to 1 and must not release the records.
        EXPECT_EQ(InjectedRegistry::Names().size(), 1u);
    }
    EXPECT_EQ(GetFontEnumCount(), 0u);
    EXPECT_TRUE(InjectedRegistry::Names().empty());
    std::lock_guard<std::mutex> guard(GetFontEnumLock());
    // Slot 3 is a valid number, so the released registry answers notInitialized and not
    // inconsistency.
    WString name, face, third;
    EXPECT_TRUE(HasFrames(Raised([&] { GetCommonFontData(3, name, face, third); }),
                          {Frame{"Vexel::notInitialized", "Vexel::GetCommonFontData", u"3"}}));
}

TEST(FontRegistry, ListingFailureIsUnknown)
{
    // The lambda captures nothing and can therefore become a function pointer. It names its return
    // type because it has no return statement to deduce one from.
    const InstalledStylesLister previous = SetInstalledStylesLister(
        []() -> std::vector<InstalledStyle> { Quelm::Raise(Quelm::externalResourceNotFound, "test", 1); });
    const Quelm::Errors errors = Raised([] { FontEnum_Init(); });
    // The lister goes back before the first ASSERT, which could leave the test early and let later
    // tests run with the failing one.
    SetInstalledStylesLister(previous);
    // A single entry means that the lister's own error was replaced and not passed along.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, "Vexel::unknown");
    EXPECT_EQ(errors[0].Line, 2005);
    // The failed start is not counted, so no FontEnum_UnInit follows.
    EXPECT_EQ(GetFontEnumCount(), 0u);
}


// Empty parts are kept: "a,,b" gives three, and an empty text gives one empty part. The fields of
// an fc-list line thus keep their places when one of them is blank.
std::vector<std::string> SplitList(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The value of the English entry of a fontconfig list, else the first.
std::string English(const std::string& values, const std::string& langs)
{
    const std::vector<std::string> v = SplitList(values, ','), l = SplitList(langs, ',');
    // The two lists run in parallel: values "Foo,Bar" with languages "de,en" give "Bar". The loop
    // stops at the shorter list, so a missing language cannot lead past the values.
    for (std::size_t i = 0; i < l.size() && i < v.size(); ++i) {
        if (l[i] == "en")
            return v[i];
    }
    return v.empty() ? std::string() : v[0];
}

// One row of either side of the comparison. The defaulted operator compares all the fields, which
// is how two runs of the registry are held against each other.
struct ListedStyle {
    std::string name, family, style, format, file;
    int index = 0;
    bool operator==(const ListedStyle&) const = default;
};

// What the registry must hold, from fc-list's own text: the installed
// styles ordered by file and face index, the families in the order they
// first appear, TrueType and CFF styles (and "Symbol") once per full name,
// then the Windows names of the metric-compatible fonts that no installed
// style carries, on the TrueType or CFF file of their family.
std::vector<ListedStyle> RegistryFromFcList()
{
    // Nine fields separated by tabs, with each of the three kinds of name followed by the list of
    // its languages.
    const std::string listing =
        FontRegistryRunCommand("fc-list -f '%{fullname}\\t%{fullnamelang}\\t%{family}\\t%{familylang}\\t"
                               "%{style}\\t%{stylelang}\\t%{fontformat}\\t%{file}\\t%{index}\\n'");
    std::vector<ListedStyle> rows;
    for (const std::string& line : SplitList(listing, '\n')) {
        const std::vector<std::string> f = SplitList(line, '\t');
        // This drops the empty piece after the last newline, and a line that does not split into
        // nine fields.
        if (f.size() != 9)
            continue;
        ListedStyle row;
        row.family = English(f[2], f[3]);
        row.style = English(f[4], f[5]);
        row.name = English(f[0], f[1]);
        // A font without a full name gets one from family and style: "Foo" with "Bold" becomes
        // "Foo Bold", with "Regular" it stays "Foo".
        if (row.name.empty())
            row.name = row.family + (row.style.empty() || row.style == "Regular" ? "" : " " + row.style);
        row.format = f[6];
        row.file = f[7];
        row.index = std::stoi(f[8]);
        rows.push_back(row);
    }
    // fc-list promises no order, so the rows are sorted by file, then by face index.
    std::sort(rows.begin(), rows.end(), [](const ListedStyle& a, const ListedStyle& b) {
        return a.file != b.file ? a.file < b.file : a.index < b.index;
    });
    auto outline = [](const ListedStyle& row) { return row.format == "TrueType" || row.format == "CFF"; };
    // The sources are tried in turn and the first that is installed serves; face becomes the
    // family of the new row.
    struct Alias {
        const char* name;
        std::vector<std::pair<const char*, const char*>> sources; // family, style
        const char* face;
    };
    // Arial Narrow has two possible sources, and the second calls its slanted styles Oblique, so
    // the style to look for is given with each source.
    const Alias aliases[] = {
        {"Times New Roman", {{"Liberation Serif", "Regular"}}, "Times New Roman"},
        {"Times New Roman Bold", {{"Liberation Serif", "Bold"}}, "Times New Roman"},
        {"Times New Roman Italic", {{"Liberation Serif", "Italic"}}, "Times New Roman"},
        {"Times New Roman Bold Italic", {{"Liberation Serif", "Bold Italic"}}, "Times New Roman"},
        {"Arial", {{"Liberation Sans", "Regular"}}, "Arial"},
        {"Arial Bold", {{"Liberation Sans", "Bold"}}, "Arial"},
        {"Arial Italic", {{"Liberation Sans", "Italic"}}, "Arial"},
        {"Arial Bold Italic", {{"Liberation Sans", "Bold Italic"}}, "Arial"},
        {"Arial Narrow", {{"Liberation Sans Narrow", "Regular"}, {"Nimbus Sans Narrow", "Regular"}}, "Arial Narrow"},
        {"Arial Narrow Bold", {{"Liberation Sans Narrow", "Bold"}, {"Nimbus Sans Narrow", "Bold"}}, "Arial Narrow"},
        {"Arial Narrow Italic", {{"Liberation Sans Narrow", "Italic"}, {"Nimbus Sans Narrow", "Oblique"}},
         "Arial Narrow"},
        {"Arial Narrow Bold Italic",
         {{"Liberation Sans Narrow", "Bold Italic"}, {"Nimbus Sans Narrow", "Bold Oblique"}}, "Arial Narrow"},
        {"Courier New", {{"Liberation Mono", "Regular"}}, "Courier New"},
        {"Courier New Bold", {{"Liberation Mono", "Bold"}}, "Courier New"},
        {"Courier New Italic", {{"Liberation Mono", "Italic"}}, "Courier New"},
        {"Courier New Bold Italic", {{"Liberation Mono", "Bold Italic"}}, "Courier New"},
        {"Symbol", {{"Standard Symbols PS", "Regular"}}, "Symbol"},
    };
    // The search runs over a copy because rows grows in the loop: best points into the copy and
    // would dangle if it pointed into rows. It also keeps an added Windows name from serving as a
    // source.
    const std::vector<ListedStyle> installed = rows;
    for (const Alias& alias : aliases) {
        // A font really installed under the Windows name takes precedence, and no row is added.
        if (std::any_of(installed.begin(), installed.end(), [&](const ListedStyle& r) { return r.name == alias.name; }))
            continue;
        for (const auto& [family, style] : alias.sources) {
            // A found .ttf file is not replaced any more. Without one, each further match replaces
            // the last, so the final one in file order stays.
            const ListedStyle* best = nullptr;
            for (const ListedStyle& r : installed) {
                // A .ttf before an .otf file of the same style.
                if (r.family == family && r.style == style && outline(r) &&
                    (!best || (best->file.size() > 4 && best->file.substr(best->file.size() - 4) != ".ttf")))
                    best = &r;
            }
            if (best) {
                rows.push_back({alias.name, alias.face, style, best->format, best->file, best->index});
                break;
            }
        }
    }
    std::vector<std::string> families;
    for (const ListedStyle& row : rows) {
        // EnumFamilyProc shortens family names over 31 characters, which is not imitated here, so
        // a longer one is reported.
        EXPECT_LE(row.family.size(), 31u) << row.family;
        if (std::find(families.begin(), families.end(), row.family) == families.end())
            families.push_back(row.family);
    }
    // Going through the families in the outer loop groups the rows as the registry does, even
    // where files of different families are mixed in the sorted list. A name already taken is
    // skipped, as EnumStyleProc does.
    std::vector<ListedStyle> expected;
    for (const std::string& family : families) {
        for (const ListedStyle& row : rows) {
            if (row.family != family || (!outline(row) && row.name != "Symbol") ||
                std::any_of(expected.begin(), expected.end(), [&](const ListedStyle& e) { return e.name == row.name; }))
                continue;
            expected.push_back(row);
        }
    }
    return expected;
}

// The registry's records with the file and face index published for each.
std::vector<ListedStyle> RegistryRecords()
{
    // The file table needs no lock, unlike the records read below.
    const std::shared_ptr<const SystemFontFiles> files = FindSystemFontFiles();
    std::vector<ListedStyle> records;
    std::lock_guard<std::mutex> guard(GetFontEnumLock());
    for (const FontRecordPtr& record : GetRegisteredFonts()) {
        ListedStyle row;
        row.name = FontRegistryNarrow(record->name);
        row.family = FontRegistryNarrow(record->faceName);
        // A record without a published file leaves the file empty, which the comparison with
        // fc-list then shows, where at alone would throw.
        if (files && files->byName.count(record->name)) {
            row.file = files->byName.at(record->name).file;
            row.index = files->byName.at(record->name).faceIndex;
        }
        records.push_back(row);
    }
    return records;
}

TEST(FontRegistry, RecordsEqualFcList)
{
    std::vector<ListedStyle> expected = RegistryFromFcList();
    // A short list would let the comparison pass while showing little.
    ASSERT_GT(expected.size(), 40u);
    // No table may be published before the first start.
    const std::shared_ptr<const SystemFontFiles> none = FindSystemFontFiles();
    EXPECT_FALSE(none);
    std::vector<ListedStyle> first;
    // The second run shows that a stop leaves nothing behind that changes the next build.
    for (int run = 0; run < 2; ++run) {
        FontEnum_Init();
        // RegistryRecords takes the lock itself, so it has to be called outside the guarded block
        // below.
        std::vector<ListedStyle> records = RegistryRecords();
        const std::shared_ptr<const SystemFontFiles> files = FindSystemFontFiles();
        ASSERT_TRUE(files);
        // The symbol fonts leave the records; their files stay published.
        EXPECT_TRUE(files->byName.count(u"Symbol"));
        ASSERT_TRUE(files->fallback);
        // Arial is in slot 4, so its file is the answer for unknown names.
        EXPECT_EQ(files->fallback->file, files->byName.at(u"Arial").file);
        {
            // The block ends before FontEnum_UnInit, which would wait forever for a lock that this
            // thread still held.
            std::lock_guard<std::mutex> guard(GetFontEnumLock());
            // Slots 0-11 and 13-17 filled, 12 (Arial Unicode MS) empty.
            for (int slot = 0; slot <= 17; ++slot) {
                SCOPED_TRACE(slot);
                EXPECT_EQ(static_cast<bool>(GetStandardSlots().at(slot)), slot != 12);
            }
        }
        FontEnum_UnInit();
        if (run == 0)
            first = records;
        else
            EXPECT_EQ(records, first) << "the registry differs between runs";
    }
    // FontEnum_Init takes Symbol off the records, so it leaves the expected rows too. A copy is
    // changed because expected is searched again below.
    std::vector<ListedStyle> compared = expected;
    compared.erase(std::remove_if(compared.begin(), compared.end(),
                                  [](const ListedStyle& e) { return e.name == "Symbol"; }),
                   compared.end());
    // RegistryRecords fills in neither style nor format, so both are blanked on this side.
    for (ListedStyle& e : compared) {
        e.style.clear();
        e.format.clear();
    }
    // Equal sizes have to be certain before the loop uses one index for both lists.
    ASSERT_EQ(first.size(), compared.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first[i].name, compared[i].name);
        EXPECT_EQ(first[i].family, compared[i].family);
        EXPECT_EQ(first[i].file, compared[i].file);
        EXPECT_EQ(first[i].index, compared[i].index);
    }
    // Arial Narrow stands on the CFF file of Nimbus Sans Narrow.
    const auto narrow = std::find_if(expected.begin(), expected.end(),
                                     [](const ListedStyle& e) { return e.name == "Arial Narrow"; });
    // The iterator is used on the next line, so a missing row must end the test here.
    ASSERT_NE(narrow, expected.end());
    EXPECT_EQ(narrow->file, "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf");
}

std::string FcMatchFamily(const std::string& pattern)
{
    // Single quotes keep the shell from splitting names with spaces. Error output is dropped and
    // the exit status is not looked at; the caller takes an empty answer for failure.
    const std::string command = "fc-match -f '%{family[0]}' '" + pattern + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // fgets reads at most 255 characters at a time, so a longer answer is put together from
        // several pieces.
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
    // The faces are listed a second time, apart from the registry, so that a record can be traced
    // to its file and on to the family the file itself states.
    const std::vector<Quelm::FontFace> faces = Quelm::ListFontFaces();
    const std::vector<InstalledStyle> styles = Quelm::MakeInstalledStyles(faces);
    FontEnum_Init();
    struct Checked {
        int slot;
        const char* pattern;
    };
    // Slot 12 is left out because it is expected to be empty, and the symbol slots 17 to 20 are
    // not compared with fc-match.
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
        // Taken after fc-match has run, so the lock is not held while another process works, and
        // released at the end of each turn.
        std::lock_guard<std::mutex> guard(GetFontEnumLock());
        const FontRecordPtr& record = GetStandardSlots().at(c.slot);
        ASSERT_TRUE(record);
        // The exact canonical name is required, which is stricter than what a slot accepts through
        // Matches.
        EXPECT_EQ(record->name, GetStandardFontSlot(c.slot).canonical);
        const InstalledStyle* style = nullptr;
        for (const InstalledStyle& s : styles) {
            // The same formats count as for the registry, so a Type 1 style of the same name is
            // not picked up.
            if (s.fullName == record->name && (s.format == "TrueType" || s.format == "CFF"))
                style = &s;
        }
        ASSERT_NE(style, nullptr);
        // The family comes from the face with the same file and not from the style, which may
        // carry the Windows name: for "Arial" on a Liberation Sans file, fc-match answers
        // "Liberation Sans".
        std::string family;
        for (const Quelm::FontFace& face : faces) {
            if (face.file == style->file)
                family = face.family;
        }
        EXPECT_EQ(family, expected) << style->file;
    }
    {
        // As above, the lock has to be free again before FontEnum_UnInit.
        std::lock_guard<std::mutex> guard(GetFontEnumLock());
        EXPECT_FALSE(GetStandardSlots().at(12));
        EXPECT_TRUE(GetStandardSlots().at(17));
    }
    FontEnum_UnInit();
}

} // namespace
} // namespace Zorvane::Vexel
