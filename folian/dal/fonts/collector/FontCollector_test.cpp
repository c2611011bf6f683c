#include "folian/dal/fonts/collector/FontCollector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quelm/RegistryTree.h"
#include "quelm/testing/ErrorAssert.h"
#include "quelm/testing/ScratchFolder.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Quelm::HKEY_LOCAL_MACHINE;
using Quelm::RegistryTree;
using Quelm::RegistryValue;
using Quelm::WString;

const WString kFontsKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// Matched character for character against the error's Function, so its Fonts level counts even
// though the namespace of these tests has none.
const char* const kConstructor = "Zorvane::Folian::DAL::Helpers::Fonts::FontCollector::FontCollector";

// Real fonts at fixed system paths. Copy throws when one is absent, so a machine without these
// files fails the tests that use them.
const char* const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const kSerifBold = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Bold.otf";
const char* const kSymbolT1 = "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDingbats = "/usr/share/fonts/opentype/urw-base35/D050000L.otf";

// Installed-fonts keys and font folders of one test, in a scratch folder.
class CollectorFixture : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works in an invalid
    // folder.
    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }

    WString Copy(const char* from, const std::string& to)
    {
        const std::filesystem::path target = scratch_.Path(to);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(from, target, std::filesystem::copy_options::overwrite_existing);
        return scratch_.Wide(to);
    }
    // The temporary stream closes at the end of its statement, so the bytes are in the file before
    // the path is returned.
    WString Write(const std::string& to, const std::string& bytes)
    {
        const std::filesystem::path target = scratch_.Path(to);
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << bytes;
        return scratch_.Wide(to);
    }
    // The closing slash lets the expected paths be formed by appending a file name directly, as in
    // fonts + sans.ttf.
    WString Folder(const std::string& name)
    {
        std::filesystem::create_directories(scratch_.Path(name));
        return scratch_.Wide(name) + u"/";
    }
    // The key is added even for an empty list, so Tree({}) gives a present key without values,
    // while passing another key leaves the usual one missing. ConstructionFailures needs both
    // states.
    std::shared_ptr<RegistryTree> Tree(const std::vector<std::pair<WString, WString>>& values,
                                       const WString& key = kFontsKey)
    {
        auto tree = std::make_shared<RegistryTree>();
        tree->AddKey(HKEY_LOCAL_MACHINE, key);
        for (const auto& [name, data] : values)
            tree->AddValue(HKEY_LOCAL_MACHINE, key, RegistryValue::Text(name, data));
        return tree;
    }

    Quelm::Testing::ScratchFolder scratch_;
};

std::vector<std::string> FontCollectorNames(const FontCollector& collector)
{
    std::vector<std::string> names;
    for (const InstalledFace& face : collector.GetFaces())
        names.push_back(face.name);
    return names;
}

TEST_F(CollectorFixture, KeyValuesWithFullPathsAndBareNames)
{
    const WString fonts = Folder("fonts");
    const WString sans = Copy(kSans, "fonts/sans.ttf");
    const WString serif = Copy(kSerifBold, "elsewhere/serif.OTF");
    const WString symbol = Copy(kSymbolT1, "elsewhere/symbol.t1");
    Copy(kSans, "fonts/sub/nested.ttf");
    const WString collection = Copy(kSans, "fonts/face.ttc");
    // Of these fourteen values eight become faces, in the order given. Dropped are the missing
    // file, the relative path through a subfolder, the Windows path, the .ttc file, the value with
    // nothing before its (TrueType), and Century Gothic. Foo (TrueType) Bar stays whole because
    // its bracket is not at the end.
    Quelm::ScopedRegistryTree registry(Tree({
        {u"Arial (TrueType)", sans},
        {u"Times New Roman Bold (OpenType)", serif},
        {u"Symbol (Type 1)", symbol},
        {u"Bare (TrueType)", u"sans.ttf"},
        {u"Missing (TrueType)", scratch_.Wide("fonts/none.ttf")},
        {u"Nested (TrueType)", u"sub/nested.ttf"},
        {u"Windows (TrueType)", u"C:\\Windows\\Fonts\\sans.ttf"},
        {u"Collection (TrueType)", collection},
        {u" (TrueType)", sans},
        {u"Foo (TrueType) Bar", sans},
        {u"\u5B8B\u4F53 Bold (TrueType)", sans},
        {u"Stra\u00DFe (TrueType)", sans},
        {u"Century Gothic (TrueType)", sans},
        {u"Cut (TrueType)", sans + WString(u"\0junk", 5)},
    }));
    FontCollector::Sources sources;
    // The first folder holds no sans.ttf, so the value Bare has to be found in the second one.
    sources.fontsFolders = {Folder("empty"), fonts};
    const FontCollector collector(sources);
    // Names come out with one byte per character: the sharp s is DF, and the two Chinese
    // characters become two question marks.
    const std::vector<std::string> expected = {
        "Arial", "Times New Roman Bold", "Symbol", "Bare", "Foo (TrueType) Bar", "?? Bold", "Stra\xDF" "e", "Cut",
    };
    EXPECT_EQ(FontCollectorNames(collector), expected);
    ASSERT_EQ(collector.GetFaces().size(), expected.size());
    EXPECT_EQ(collector.GetFaces()[3].path, fonts + u"sans.ttf");
    EXPECT_EQ(collector.GetFaces()[5].words, (std::vector<std::string>{"??", "Bold"}));
    // The data of Cut runs on past a null character; the path must end before it.
    EXPECT_EQ(collector.GetFaces()[7].path, sans);
    ASSERT_NE(collector.FindSlot(FontCollector::kArial), nullptr);
    EXPECT_EQ(collector.FindSlot(FontCollector::kArial)->path, sans);
    ASSERT_NE(collector.FindSlot(FontCollector::kTimesNewRomanBold), nullptr);
    EXPECT_EQ(collector.FindSlot(FontCollector::kTimesNewRomanBold)->path, serif);
}

TEST_F(CollectorFixture, TheOlderKeyServesWhenTheFirstIsMissing)
{
    const WString sans = Copy(kSans, "a/sans.ttf");
    Quelm::ScopedRegistryTree registry(
        Tree({{u"Arial (TrueType)", sans}}, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts"));
    FontCollector::Sources sources;
    sources.fontsFolders = {Folder("fonts")};
    // A walk would have named this file Liberation Sans, so the name Arial shows that the value
    // was read.
    EXPECT_EQ(FontCollectorNames(FontCollector(sources)), std::vector<std::string>{"Arial"});
}

TEST_F(CollectorFixture, WithoutUsableValuesTheFontsFoldersAreWalkedInOrder)
{
    // The folder names are in reverse alphabetical order, so sorting the folders themselves would
    // change the result.
    const WString first = Folder("b-fonts");
    const WString second = Folder("a-fonts");
    Copy(kDejaVu, "b-fonts/z.ttf");
    Copy(kSans, "b-fonts/deeper/a.TTF");
    Copy(kSerifBold, "a-fonts/serif.otf");
    // The walk passes over a damaged font without an error, whereas the same bytes in a resource
    // folder fail the construction in the next test.
    Write("b-fonts/broken.ttf", "not a font");
    Write("b-fonts/notes.txt", "text");
    // gone.ttf is in neither folder, so the key has a value but yields no face, and the walk takes
    // over.
    Quelm::ScopedRegistryTree registry(Tree({{u"Gone (TrueType)", u"gone.ttf"}}));
    FontCollector::Sources sources;
    sources.fontsFolders = {first, second};
    const FontCollector collector(sources);
    // Sorted by path inside each folder; the folders in the given order.
    const std::vector<std::string> expected = {"Liberation Sans", "Deja Vu Sans", "Nimbus Roman Bold"};
    EXPECT_EQ(FontCollectorNames(collector), expected);
    EXPECT_EQ(collector.GetFaces()[0].path, first + u"deeper/a.TTF");
}

TEST_F(CollectorFixture, ResourceFontsJoinTheFacesButNeverTheDingbats)
{
    const WString sans = Copy(kSans, "a/sans.ttf");
    Copy(kDingbats, "res/Fonts/ZAPFDING.TTF");
    Copy(kDejaVu, "res/Fonts/more/extra.ttf");
    Quelm::ScopedRegistryTree registry(Tree({{u"Arial (TrueType)", sans}}));
    FontCollector::Sources sources;
    sources.fontsFolders = {Folder("fonts")};
    // The folder none has no Fonts subfolder and does no harm. Under res the search goes down into
    // more/ and leaves ZAPFDING.TTF out.
    sources.resourceFolders = {Folder("none"), Folder("res")};
    const std::vector<std::string> expected = {"Arial", "Deja Vu Sans"};
    EXPECT_EQ(FontCollectorNames(FontCollector(sources)), expected);

    Write("res/Fonts/broken.pfb", "not a font");
    const Quelm::Errors e = Quelm::Testing::CatchErrors([&] { FontCollector collector(sources); });
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e.back().Code, "Folian::ERR_RESOURCE_DAMAGED");
    EXPECT_STREQ(e.back().Function, kConstructor);
}

TEST_F(CollectorFixture, ConstructionFailures)
{
    struct Case {
        const char* label;
        bool fontsFolder;
        bool key;
        const char* code;
    };
    // A missing key is an error even with a fonts folder to walk. A key without values is
    // accepted, and the construction then fails with another code because the folder is empty too.
    const Case cases[] = {
        {"no fonts folder", false, true, "Folian::ERR_UNKNOWN"},
        {"no installed-fonts key", true, false, "Folian::ERR_UNKNOWN"},
        {"no face anywhere", true, true, "Folian::ERR_NOT_INITIALIZED"},
    };
    for (const Case& c : cases) {
        Quelm::ScopedRegistryTree registry(c.key ? Tree({}) : Tree({}, u"SOFTWARE\\Other"));
        FontCollector::Sources sources;
        if (c.fontsFolder)
            sources.fontsFolders = {Folder("empty")};
        const Quelm::Errors e = Quelm::Testing::CatchErrors([&] { FontCollector collector(sources); });
        ASSERT_EQ(e.size(), 1u) << c.label;
        EXPECT_EQ(e.back().Code, c.code) << c.label;
        EXPECT_STREQ(e.back().Function, kConstructor) << c.label;
    }

    // A value that is no text fails the construction with the registry's error.
    auto tree = Tree({{u"Arial (TrueType)", Copy(kSans, "a/sans.ttf")}});
    // The text value beside it names a good font, so one value of the wrong type is enough to fail
    // the whole construction.
    tree->AddValue(HKEY_LOCAL_MACHINE, kFontsKey, RegistryValue::Dword(u"Number", 7));
    Quelm::ScopedRegistryTree registry(tree);
    FontCollector::Sources sources;
    sources.fontsFolders = {Folder("fonts")};
    const Quelm::Errors e = Quelm::Testing::CatchErrors([&] { FontCollector collector(sources); });
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back().Code, "Quelm::wrongFormat");
}

TEST(FontCollectorFiles, ReadFaceFile)
{
    InstalledFace face;
    // An empty path fails and leaves path empty; a file that does not exist fails too, but its
    // path is recorded all the same.
    EXPECT_FALSE(FontCollector::ReadFaceFile(u"", face));
    EXPECT_TRUE(face.path.empty());
    EXPECT_FALSE(FontCollector::ReadFaceFile(u"/no/such/font.ttf", face));
    EXPECT_EQ(face.path, u"/no/such/font.ttf");
    InstalledFace sans;
    ASSERT_TRUE(FontCollector::ReadFaceFile(Quelm::WString(kSans, kSans + std::strlen(kSans)), sans));
    EXPECT_EQ(sans.name, "Liberation Sans");
    InstalledFace symbol;
    ASSERT_TRUE(FontCollector::ReadFaceFile(Quelm::WString(kSymbolT1, kSymbolT1 + std::strlen(kSymbolT1)), symbol));
    EXPECT_EQ(symbol.name, "Standard Symbols PS");
}

// The machine's collector: the registry stand-in over fontconfig with its
// metric-compatible aliases.
TEST(FontCollectorMachine, AliasesFillTheStandardSlots)
{
    const std::shared_ptr<const FontCollector> collector = FontCollector::GetInstance();
    ASSERT_TRUE(collector);
    EXPECT_EQ(FontCollector::GetInstance(), collector);
    // Gill Sans Condensed is the one slot expected to stay empty; a failure for another slot
    // prints its number.
    for (int slot = 0; slot < FontCollector::kSlotCount; ++slot) {
        if (slot == FontCollector::kGillSansCondensed)
            EXPECT_EQ(collector->FindSlot(slot), nullptr);
        else
            EXPECT_NE(collector->FindSlot(slot), nullptr) << slot;
    }
    struct Case {
        const char* base;
        std::uint32_t flags;
        const char* file;
    };
    const Case cases[] = {
        {"Helvetica-BoldOblique", 0, "LiberationSans-BoldItalic.ttf"},
        {"Helvetica", 0, "LiberationSans-Regular.ttf"},
        {"Times-Roman", 0, "LiberationSerif-Regular.ttf"},
        {"Times-Italic", 0, "LiberationSerif-Italic.ttf"},
        {"Courier-Bold", 0, "LiberationMono-Bold.ttf"},
        {"Unknown-Font", kFontFlagSerif, "LiberationSerif-Regular.ttf"},
        {"DroidSansFallback", 0, "DroidSansFallbackFull.ttf"},
        {"ZapfDingbats", 0, "ZAPFDING.TTF"},
    };
    for (const Case& c : cases) {
        std::string name;
        Quelm::WString path;
        collector->GetFontMapping(c.base, c.flags, name, path);
        const Quelm::WString file = Quelm::WString(c.file, c.file + std::strlen(c.file));
        // Without this check the subtraction below would wrap around for a short path and substr
        // would throw.
        ASSERT_GE(path.size(), file.size()) << c.base;
        EXPECT_EQ(path.substr(path.size() - file.size()), file) << c.base << " -> " << name;
    }
    // A CJK-capable face is among the installed ones.
    bool cjk = false;
    for (const InstalledFace& face : collector->GetFaces())
        cjk = cjk || face.name.find("Droid Sans Fallback") != std::string::npos;
    EXPECT_TRUE(cjk);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
