/*
 * Checks name lookup, file reading, byte sharing and glyph measuring against references outside
 * the engine: fc-match and sha256sum settle which file and bytes a name must give, and a fontTools
 * script prints the expected advances. Lookups go through a registry that the test sets up first,
 * either from the fonts on the machine or from a few injected styles, some of them with paths that
 * cannot be read. Direct reads and faces report trouble as raised frames, which are compared by
 * code and function; trackers swallow it and answer the caller's fallback, so those tests pass
 * values that no glyph has.
 */
#include "vexel/core/fonts/FontTracker.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quelm/Format.h"
#include "quelm/Limits.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontRegistry.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/fonts/FreeType.h"
#include "vexel/core/fonts/testing/InjectedRegistry.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::WString;
using Testing::Frame;
using Testing::HasFrames;
using Testing::InjectedRegistry;
using Testing::Raised;
using Testing::Style;

// A failing command is recorded but does not stop the test, so callers still get whatever was
// printed and have to check it themselves.
std::string RunCommand(const std::string& command)
{
    std::string out;
    EXPECT_EQ(Testing::RunCommand(command, &out), 0) << command;
    return out;
}

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'. Names with spaces, line breaks or an
// asterisk thus arrive as one unexpanded argument.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// sha256sum prints the digest and then the file name; the first 64 characters are the hex digest
// alone. The pipeline's status is that of head, so a file that cannot be hashed shows as a short
// result rather than as a failed command.
std::string Sha256OfFile(const std::string& path)
{
    return RunCommand("sha256sum " + Quote(path) + " | head -c 64");
}

// Goes through a temporary file so that the same tool hashes both sides of a comparison. The
// process id in the name keeps test processes running side by side apart.
std::string Sha256OfBytes(const FontBytes& bytes)
{
    const std::string path = std::filesystem::temp_directory_path() / ("plotmere-font-" + std::to_string(getpid()));
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The stream was closed at the end of its block, so all the bytes are in the file before
    // another process reads it.
    const std::string sum = Sha256OfFile(path);
    std::filesystem::remove(path);
    return sum;
}


// The installed fonts' registry for one test.
class InstalledRegistry {
public:
    // The registry is shared by the whole process. Tying it to an object takes it down even when
    // an ASSERT leaves the test early, so a later test that expects no registry still finds none.
    InstalledRegistry() { FontEnum_Init(); }
    ~InstalledRegistry() { FontEnum_UnInit(); }
};

TEST(GetSystemFontData, BytesOfTheFileFontconfigNames)
{
    const InstalledRegistry registry;
    struct Case {
        const char* name;
        const char* pattern; // for fc-match
    };
    // The engine takes family and style as one exact name, while fc-match wants them apart, so
    // each case spells the same font both ways.
    const Case cases[] = {
        {"Liberation Sans", "Liberation Sans:style=Regular"},
        {"Liberation Serif Bold Italic", "Liberation Serif:style=Bold Italic"},
        {"DejaVu Sans Mono", "DejaVu Sans Mono:style=Book"},
        {"DejaVu Sans Condensed Bold", "DejaVu Sans Condensed:style=Bold"},
        {"Arial", "Arial"},
        {"Times New Roman Bold", "Times New Roman:bold"},
        {"Courier New Italic", "Courier New:italic"},
        // Names that are no font read slot 4's: never a pattern or a path.
        {":file=/etc/passwd", "Arial"},
        {"/etc/passwd", "Arial"},
        {"*", "Arial"},
        {"Liberation Sans\n", "Arial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = RunCommand("fc-match -f '%{file}' " + Quote(c.pattern));
        ASSERT_FALSE(file.empty()) << "fc-match gave nothing";
        const std::string expected = Sha256OfFile(file);
        // Two empty digests would compare equal, so the length is checked before the digest counts
        // as a reference.
        ASSERT_EQ(expected.size(), 64u);
        // The outputs start with wrong values, so a call that appended to the buffer or left the
        // size or index alone would show.
        FontBytes bytes{1, 2, 3};
        std::uint64_t size = 7;
        int index = -1;
        ASSERT_TRUE(FontTracker::GetSystemFontData(Testing::Wide(c.name), false, bytes, size, &index));
        EXPECT_EQ(size, bytes.size());
        EXPECT_EQ(index, 0);
        EXPECT_EQ(Sha256OfBytes(bytes), expected) << file;
    }
    FontBytes bytes;
    // An empty name is turned down before the registry is asked, so it does not get the fallback
    // font as the unknown names above do.
    std::uint64_t size = 0;
    EXPECT_TRUE(HasFrames(Raised([&] { FontTracker::GetSystemFontData(u"", false, bytes, size); }),
                          {Frame{"Vexel::wrongParam", "Vexel::FontTracker::GetSystemFontData"}}));
}

TEST(GetSystemFontData, FailuresAndFaceIndex)
{
    FontBytes bytes;
    std::uint64_t size = 0;
    // No registry: nothing is installed as far as the engine knows.
    EXPECT_TRUE(HasFrames(Raised([&] { FontTracker::GetSystemFontData(u"Arial", false, bytes, size); }),
                          {Frame{"Vexel::externalResourceNotFound", "Vexel::FontTracker::GetSystemFontData"}}));
    const std::string liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    // Arial and Second share one file under different face indices. Gone has no file, and Folder
    // can be opened but is not a regular file, so the two fail at different checks in
    // ReadWholeFile.
    const InjectedRegistry registry({Style(u"Arial", u"Arial", "TrueType", 400, false, liberation.c_str(), 0),
                                     Style(u"Second", u"Second", "TrueType", 400, false, liberation.c_str(), 3),
                                     Style(u"Gone", u"Gone", "TrueType", 400, false, "/nonexistent/gone.ttf", 0),
                                     Style(u"Folder", u"Folder", "TrueType", 400, false, "/etc", 0)});
    int index = -1;
    // The index is passed on from the registry without opening the font, so 3 comes back whatever
    // faces the file holds. Asking for the whole collection gives the same bytes.
    ASSERT_TRUE(FontTracker::GetSystemFontData(u"Second", true, bytes, size, &index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(Sha256OfBytes(bytes), Sha256OfFile(liberation));
    // The buffer and size still hold the successful read of Second, so the first failure also
    // proves that old results are cleared.
    for (const char16_t* name : {u"Gone", u"Folder"}) {
        EXPECT_TRUE(HasFrames(Raised([&] { FontTracker::GetSystemFontData(name, false, bytes, size); }),
                              {Frame{"Vexel::unknown", "Vexel::FontTracker::GetSystemFontData"}}));
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(size, 0u);
    }
    // A file beyond the decoded-size limit is not read.
    Quelm::Limits limits = Quelm::GetLimits();
    // The same file was read under the ordinary limit above, so only its size against these 1000
    // bytes can make this call fail.
    limits.streamDecodedSize = 1000;
    const Quelm::ScopedLimits scoped(limits);
    EXPECT_TRUE(HasFrames(Raised([&] { FontTracker::GetSystemFontData(u"Arial", false, bytes, size); }),
                          {Frame{"Vexel::unknown", "Vexel::FontTracker::GetSystemFontData"}}));
}

// fontTools' hmtx advances over unitsPerEm of every code 32-0x24F that the
// Liberation and DejaVu TrueType fonts map.
TEST(FontTracker, AdvancesEqualFontTools)
{
    const InstalledRegistry registry;
    const std::shared_ptr<const SystemFontFiles> files = FindSystemFontFiles();
    ASSERT_TRUE(files);
    // One registered name per file.
    std::map<std::string, WString> names;
    // Several names can lead to one file. Keeping the smallest makes the choice independent of the
    // order in which the table is walked.
    for (const auto& [name, file] : files->byName) {
        const std::string base = std::filesystem::path(file.file).filename();
        if (file.file.size() > 4 && file.file.substr(file.file.size() - 4) == ".ttf" &&
            (base.rfind("Liberation", 0) == 0 || base.rfind("DejaVu", 0) == 0) &&
            (!names.count(file.file) || name < names[file.file]))
            names[file.file] = name;
    }
    // Without enough fonts on the machine the comparison would pass with almost nothing compared.
    ASSERT_GE(names.size(), 12u);
    std::string arguments;
    for (const auto& [file, name] : names)
        arguments += " " + Quote(file);
    std::string printed;
    ASSERT_EQ(Testing::RunOracle("vexel/core/fonts/testing/advances_oracle.py", arguments, &printed), 0);
    std::istringstream oracle(printed);
    auto library = std::make_shared<FreeType::Library>();
    std::map<std::string, std::shared_ptr<FontTracker>> trackers;
    std::size_t checked = 0;
    std::string line;
    // Each line holds file, code and advance, separated by tabs.
    while (std::getline(oracle, line)) {
        std::istringstream fields(line);
        std::string file, code, advance;
        std::getline(fields, file, '\t');
        std::getline(fields, code, '\t');
        std::getline(fields, advance, '\t');
        // The first line for a file leaves a null entry here, which is then filled; later lines
        // reuse that tracker, so its face is opened once.
        auto& tracker = trackers[file];
        if (!tracker)
            tracker = std::make_shared<FontTracker>(library, names[file], u"", u"", 10, 0, false, false, false, false);
        const double expected = std::stod(advance);
        // No expected advance is negative, so -1.0 can only mean the fallback. The codes end at
        // 0x24F, which covers both the advances kept per code below 256 and those asked from the
        // face each time.
        const double got = tracker->GetCharAdvance(static_cast<std::uint16_t>(std::stoi(code)), -1.0);
        if (expected < 0.01)
            EXPECT_EQ(got, -1.0) << file << " " << code;
        else
            EXPECT_NEAR(got, expected, 1e-12) << file << " " << code;
        ++checked;
    }
    EXPECT_EQ(trackers.size(), names.size());
    EXPECT_GT(checked, 5000u);
}

// The static is set on the first call, so the script runs once per process and later callers share
// the folder. A failed run does not stop the caller, which should check for the file it needs.
std::string TestFontsFolder()
{
    static const std::string folder = [] {
        const std::string path =
            std::filesystem::temp_directory_path() / ("plotmere-test-fonts-" + std::to_string(getpid()));
        EXPECT_EQ(Testing::RunOracle("vexel/core/fonts/testing/make_test_fonts.py", Quote(path)), 0);
        return path;
    }();
    return folder;
}

TEST(FontTracker, SymbolCharmapAndTinyAdvances)
{
    const std::string symbol = TestFontsFolder() + "/symbol.ttf";
    ASSERT_TRUE(std::filesystem::exists(symbol)) << "fontTools did not write the font";
    const InjectedRegistry registry({Style(u"Test Symbol", u"Test Symbol", "TrueType", 400, false, symbol.c_str())});
    FontTracker tracker(std::make_shared<FreeType::Library>(), u"Test Symbol", u"", u"", 10, 0, false, false, false,
                        false);
    struct Case {
        std::uint16_t code;
        double expected;
    };
    // When charmap kind 1 yields no glyph, kind 5 is tried at four offsets: for 0x41 that is
    // 0x0041, 0xF041, 0xF141 and 0xF241, and the first glyph found wins.
    const Case cases[] = {
        {0x20, 0.1}, {0x41, 0.265}, {0x7E, 0.57},
        // Below 0.01 em: the fallback, also once cached.
        {0x21, -1.0}, {0x21, -1.0},
        // No glyph.
        {0x7F, -1.0}, {0x1F, -1.0}, {0x120, -1.0},
        // Codes above 0xFF reach the glyphs at U+F1xx only.
        {0xF020, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NEAR(tracker.GetCharAdvance(c.code, -1.0), c.expected, 1e-12);
    }
}

TEST(FontTracker, UnreadableFontAnswersFallbackAndIsRetried)
{
    const std::string folder = TestFontsFolder() + "/retry";
    std::filesystem::create_directories(folder);
    const std::string broken = folder + "/broken.ttf";
    {
        std::ofstream out(broken, std::ios::binary);
        // The file can be read, so the failure comes only when the face is opened, after the bytes
        // have entered the cache.
        out << "not a font at all, but long enough to look like one";
    }
    const InjectedRegistry registry({Style(u"Broken", u"Broken", "TrueType", 400, false, broken.c_str()),
                                     Style(u"Missing", u"Missing", "TrueType", 400, false, "/nonexistent.ttf")});
    FontTrackers table;
    const FontTrackerPtr alone = std::make_shared<FontTracker>(std::make_shared<FreeType::Library>(), u"Broken", u"",
                                                                 u"", 10, 0, false, false, false, false);
    FontTracker shared(std::make_shared<FreeType::Library>(), u"Broken", u"", u"", 10, 0, false, false, false, false,
                       table.GetFontDataCache());
    // Two different fallbacks show that a failed query stores no answer: each call returns the
    // value it was given.
    for (FontTracker* tracker : {alone.get(), &shared}) {
        EXPECT_EQ(tracker->GetCharAdvance(u'A', 0.5), 0.5);
        EXPECT_EQ(tracker->GetCharAdvance(u'A', 0.25), 0.25);
        EXPECT_FALSE(tracker->FindFontBytes());
    }
    // Here the read itself fails, so no bytes ever reach the face.
    FontTracker missing(std::make_shared<FreeType::Library>(), u"Missing", u"", u"", 10, 0, false, false, false, false);
    EXPECT_EQ(missing.GetCharAdvance(u'A', 0.5), 0.5);

    // Once the file holds a font, the next query opens it.
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", broken,
                               std::filesystem::copy_options::overwrite_existing);
    // These are the same trackers that failed before. The one with the cache succeeds only because
    // Drop removed the broken bytes; otherwise it would be handed them again without a new read.
    for (FontTracker* tracker : {alone.get(), &shared}) {
        EXPECT_NEAR(tracker->GetCharAdvance(u'A', 0.5), 1366.0 / 2048.0, 1e-12);
        EXPECT_TRUE(tracker->FindFontBytes());
    }
}

TEST(FontTrackers, BytesReadOncePerNameEachTrackerItsFace)
{
    const InstalledRegistry registry;
    FontTrackers table;
    std::vector<FontTrackerPtr> entries;
    auto font = std::make_shared<Font>();
    font->primary = {u"Liberation Sans", u"Liberation Sans", u""};
    // Advances are in ems, so sizes 10 to 59 must all give the same value, 1366 / 2048 or about
    // 0.667.
    for (int i = 0; i < 50; ++i) {
        const FontTrackerPtr entry = table.GetFontTracker(table.GetFontID(font, 10 + i, 0, false));
        ASSERT_TRUE(entry);
        EXPECT_NEAR(entry->GetCharAdvance(u'A', 0.5), 1366.0 / 2048.0, 1e-12);
        entries.push_back(entry);
    }
    // The count goes up only after a read succeeds, so 1 means that the other requests were served
    // from the stored entry. The loop below compares pointers, not contents: it is one shared
    // buffer.
    EXPECT_EQ(table.GetFontDataCache()->GetReadCount(), 1u);
    for (const FontTrackerPtr& entry : entries)
        EXPECT_EQ(entry->FindFontBytes(), entries.front()->FindFontBytes());
}

TEST(FreeTypeFace, Frames)
{
    auto library = std::make_shared<FreeType::Library>();
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each of these three calls spoils one argument: no library, no data, no length.
    EXPECT_TRUE(HasFrames(Raised([&] { FreeType::Face(nullptr, junk, sizeof junk); }),
                          {Frame{"Vexel::wrongParam", "Vexel::FreeType::Face::Face"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { FreeType::Face(library, nullptr, 8); }),
                          {Frame{"Vexel::wrongParam", "Vexel::FreeType::Face::Face"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { FreeType::Face(library, junk, 0); }),
                          {Frame{"Vexel::wrongParam", "Vexel::FreeType::Face::Face"}}));
    // The arguments are now valid and only the content is not a font, so the code differs and the
    // frame carries extra data.
    const Quelm::Errors refused = Raised([&] { FreeType::Face(library, junk, sizeof junk); });
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back().Code, "Vexel::unknown");
    EXPECT_STREQ(refused.back().Function, "Vexel::FreeType::Face::Face");
    EXPECT_EQ(refused.back().Line, 29);
    EXPECT_FALSE(refused.back().Data1.empty());

    FontBytes bytes;
    {
        std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(bytes.empty());
    // A face index the file does not hold is refused.
    EXPECT_EQ(Raised([&] { FreeType::Face(library, bytes.data(), bytes.size(), 1); }).back().Line, 29);
    // The face reads the bytes in place, so the buffer must outlive it; being declared earlier, it
    // is destroyed later.
    FreeType::Face face(library, bytes.data(), bytes.size());
    // A kind outside the accepted range raises, while a valid kind that the font lacks, such as 5
    // below, just returns false.
    for (const int kind : {-1, 7}) {
        EXPECT_TRUE(HasFrames(Raised([&] { face.SetCharmap(kind); }),
                              {Frame{"Vexel::wrongParam", "Vexel::FreeType::Face::SetCharmap", ToWString(kind)}}));
    }
    EXPECT_TRUE(face.SetCharmap(1));
    // The refusal leaves kind 1 selected, and the lookup of W below depends on that.
    EXPECT_FALSE(face.SetCharmap(5));
    double advance = 1.0;
    // A glyph index beyond the font does not load: no stale advance.
    ASSERT_TRUE(face.TryGetGlyphHorAdvance(face.GetCharIndex(u'W'), advance));
    // The variable still holds the advance of W, so only the false result tells the caller not to
    // use it.
    EXPECT_FALSE(face.TryGetGlyphHorAdvance(100000, advance));
}

} // namespace
} // namespace Zorvane::Vexel
