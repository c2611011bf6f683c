// The ten exports of the installed library, reached as a caller that loads
// it at run time does: dlopen and dlsym, no static library of ours here.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <plotmere/Plotmere.h>

namespace {

namespace fs = std::filesystem;

// Loads the installed shared library by path, looks up its exports by name and calls them through
// typed pointers. Load fills an Exports table by way of Bind; the fixture does so before each of
// its tests, while the last test loads a copy of the installed folder. Nothing closes the handle
// after a test, and a further dlopen in the same process returns the library already loaded, with
// its state. So a test has to stop the library as often as it started it, because the next one
// expects it stopped.
struct Exports {
    void* handle = nullptr;
    // The pointer types come from the installed header through decltype, so a changed signature
    // there reaches these calls without an edit here.
    decltype(&PlotmereInitialize) Initialize = nullptr;
    decltype(&PlotmereUnInitialize) UnInitialize = nullptr;
    decltype(&Plotmere) OneShot = nullptr;
    decltype(&PlotmereOpen) Open = nullptr;
    decltype(&PlotmereClose) Close = nullptr;
    decltype(&PlotmereGetPagesNum) GetPagesNum = nullptr;
    decltype(&PlotmereSelectPage) SelectPage = nullptr;
    decltype(&PlotmereSelectPageRange) SelectPageRange = nullptr;
    decltype(&PlotmereRemoveSelection) RemoveSelection = nullptr;
    decltype(&PlotmereConvert) Convert = nullptr;
};

// F is deduced from the field, which gives the cast its type. Nothing ties the name to the field
// at compile time, so a wrong pairing in Load would call one export with another's arguments.
template <class F>
void Bind(void* handle, const char* name, F& f)
{
    f = reinterpret_cast<F>(::dlsym(handle, name));
    // A failed ASSERT leaves only this function: Load goes on to the next name, and the caller's
    // ASSERT_NO_FATAL_FAILURE then ends the test.
    ASSERT_NE(f, nullptr) << name << ": " << ::dlerror();
}

// Returns void and fills a reference because ASSERT macros need a void function.
void Load(const std::string& path, Exports& e)
{
    // RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails the
    // load and not some later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // afterwards.
    e.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(e.handle, nullptr) << ::dlerror();
    Bind(e.handle, "PlotmereInitialize", e.Initialize);
    Bind(e.handle, "PlotmereUnInitialize", e.UnInitialize);
    Bind(e.handle, "Plotmere", e.OneShot);
    Bind(e.handle, "PlotmereOpen", e.Open);
    Bind(e.handle, "PlotmereClose", e.Close);
    Bind(e.handle, "PlotmereGetPagesNum", e.GetPagesNum);
    Bind(e.handle, "PlotmereSelectPage", e.SelectPage);
    Bind(e.handle, "PlotmereSelectPageRange", e.SelectPageRange);
    Bind(e.handle, "PlotmereRemoveSelection", e.RemoveSelection);
    Bind(e.handle, "PlotmereConvert", e.Convert);
}

// Copies one char to one unit, which is right for ASCII only: a two-byte UTF-8 letter in a path
// would become two wrong units.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
std::string Fixture(const std::string& name) { return std::string(TARSK_FIXTURES_DIR) + "/" + name; }
std::string InstalledLibrary() { return std::string(TARSK_INSTALL_PREFIX) + "/lib/libPlotmere.so.1"; }

class InstalledExports : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Load(InstalledLibrary(), x)); }

    std::uint32_t Open(const std::string& name, const char16_t* templ = nullptr, int expected = 0)
    {
        // A value that no test expects, so a 0 after a failed open shows that the library wrote
        // it.
        std::uint32_t id = 1234;
        const std::u16string path = Wide(Fixture(name));
        EXPECT_EQ(x.Open(path.c_str(), &id, templ, nullptr), expected) << name;
        return id;
    }
    // Answers 0 for a refused call too, so callers compare with a nonzero count or confirm the
    // refusal with a second call.
    std::uint32_t Pages(std::uint32_t id)
    {
        std::uint32_t count = 0;
        return x.GetPagesNum(id, &count) == 0 ? count : 0;
    }

    Exports x;
};

TEST_F(InstalledExports, NullArgumentsBeforeTheInitialisationCheck)
{
    std::uint32_t id = 5;
    // The library is not started in this test. Bad arguments still answer 2, and the same exports
    // answer 7 once their arguments pass.
    EXPECT_EQ(x.Open(nullptr, &id, nullptr, nullptr), 2);
    EXPECT_EQ(x.GetPagesNum(1, nullptr), 2);
    EXPECT_EQ(x.SelectPageRange(1, 0, 4), 2);
    EXPECT_EQ(x.OneShot(nullptr, u"", u"a.dxf", 1, nullptr, nullptr), 2);
    EXPECT_EQ(x.Convert(1, nullptr, u"a.dxf", 1), 2);
    EXPECT_EQ(x.Open(u"x.pdf", &id, nullptr, nullptr), 7);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(x.Close(1), 7);
    EXPECT_EQ(x.SelectPage(1, 1), 7);
    EXPECT_EQ(x.RemoveSelection(1), 7);
    // An empty folder passes the argument check, unlike the null one above, so the answer is 7 and
    // not 2.
    EXPECT_EQ(x.Convert(1, u"", u"a.dxf", 1), 7);
    EXPECT_EQ(x.UnInitialize(), 7);
}

TEST_F(InstalledExports, IdsCountsAndTypes)
{
    ASSERT_EQ(x.Initialize(nullptr), 0);
    EXPECT_EQ(Open("one.pdf"), 1u);
    EXPECT_EQ(Open("three.pdf"), 2u);
    EXPECT_EQ(Open("five.pdf"), 3u);
    EXPECT_EQ(x.Close(2), 0);
    // The lowest free id is given out: closing 2 makes it free for this document, and the next
    // open gets 4 because 1, 2 and 3 are taken.
    EXPECT_EQ(Open("upper.PDF"), 2u);
    EXPECT_EQ(Open("text.txt"), 4u);

    // Two starts and one stop: the documents stay open.
    ASSERT_EQ(x.Initialize("ignored"), 0);
    EXPECT_EQ(x.UnInitialize(), 0);
    EXPECT_EQ(Pages(3), 5u);
    EXPECT_EQ(Pages(2), 3u);

    // The lookup before the type; the type before any output.
    EXPECT_EQ(x.Convert(99, u"", u"a.dxf", 3), 6);
    // The same bad type as above, now with a live id: the lookup passes and the type answers 2.
    EXPECT_EQ(x.Convert(3, u"", u"a.dxf", 3), 2);
    EXPECT_EQ(x.SelectPage(3, 6), 3004);
    EXPECT_EQ(x.SelectPageRange(3, 2, 8), 3004);

    // The second stop matches the second start and is the one that closes the documents, so id 3
    // is unknown after the restart.
    EXPECT_EQ(x.UnInitialize(), 0);
    ASSERT_EQ(x.Initialize(nullptr), 0);
    EXPECT_EQ(Pages(3), 0u);
    EXPECT_EQ(x.Close(3), 6) << "the last stop left a document open";
    EXPECT_EQ(x.UnInitialize(), 0);
}

TEST_F(InstalledExports, SuffixesAndOptionsFiles)
{
    ASSERT_EQ(x.Initialize(nullptr), 0);
    // Only the last suffix counts, in either case: just.pdf.bak is judged by .bak and refused.
    const struct {
        const char* name;
        int expected;
    } inputs[] = {
        {"upper.PDF", 0}, {"mixed.Pdf", 0}, {"upper.TXT", 0}, {"just.pdf.bak", 5}, {"word.doc", 5}, {"nodot-pdf", 5},
    };
    for (const auto& c : inputs) {
        SCOPED_TRACE(c.name);
        const std::uint32_t id = Open(c.name, nullptr, c.expected);
        // Closing frees the id and a failed open takes none, which is why the last open of this
        // test gets 1 again.
        if (c.expected == 0)
            EXPECT_EQ(x.Close(id), 0);
        else
            EXPECT_EQ(id, 0u);
    }
    const std::u16string folder = Wide(Fixture("a-folder.vxlt"));
    const std::uint32_t id = Open("three.pdf", folder.c_str(), 3023);
    EXPECT_EQ(id, 0u);
    const std::u16string broken = Wide(Fixture("broken-xml.vxlt"));
    Open("three.pdf", broken.c_str(), 3011);
    const std::u16string missing = Wide(Fixture("missing.vxlt"));
    // A missing file that the caller named answers 2; a missing default file answers 8, as the
    // InstalledCopy test shows.
    Open("three.pdf", missing.c_str(), 2);
    // An empty path and a null one both read the default file.
    EXPECT_EQ(Open("three.pdf", u""), 1u);
    EXPECT_EQ(x.UnInitialize(), 0);
}

TEST_F(InstalledExports, UnloadLoadAndStartAgain)
{
    ASSERT_EQ(x.Initialize(nullptr), 0);
    EXPECT_EQ(Open("three.pdf"), 1u);
    EXPECT_EQ(x.UnInitialize(), 0);
    // The pointers in x must not be called after this; the second load looks up its own set.
    EXPECT_EQ(::dlclose(x.handle), 0);
    Exports again;
    ASSERT_NO_FATAL_FAILURE(Load(InstalledLibrary(), again));
    ASSERT_EQ(again.Initialize(nullptr), 0);
    std::uint32_t id = 0, count = 0;
    const std::u16string path = Wide(Fixture("five.pdf"));
    EXPECT_EQ(again.Open(path.c_str(), &id, nullptr, nullptr), 0);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(again.GetPagesNum(id, &count), 0);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(again.UnInitialize(), 0);
}

// A copy of the installed folder without Options.vxlt: the library starts
// (its resources are there) and every load needs the missing file; once
// the file is there, each open reads what it holds now.
TEST(InstalledCopy, WithoutTheDefaultOptionsFile)
{
    const fs::path copy = fs::path(PLOTMERE_BINARY_DIR) / "tarsk" / "install-copy-without-options";
    // Clears what an interrupted earlier run may have left, since fs::copy fails on a file that
    // already exists.
    fs::remove_all(copy);
    fs::create_directories(copy);
    const fs::path installed = fs::path(TARSK_INSTALL_PREFIX) / "lib" / "plotmere";
    for (const auto& entry : fs::directory_iterator(installed)) {
        if (entry.path().filename() != "Options.vxlt")
            fs::copy(entry.path(), copy / entry.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    ASSERT_FALSE(fs::exists(copy / "Options.vxlt"));
    Exports x;
    ASSERT_NO_FATAL_FAILURE(Load((copy / "libPlotmere.so.1.0.0").string(), x));
    ASSERT_EQ(x.Initialize(nullptr), 0);
    std::uint32_t id = 9;
    const std::u16string pdf = Wide(Fixture("three.pdf"));
    EXPECT_EQ(x.Open(pdf.c_str(), &id, nullptr, nullptr), 8);
    EXPECT_EQ(x.Open(pdf.c_str(), &id, u"", nullptr), 8);
    EXPECT_EQ(x.OneShot(pdf.c_str(), u"", u"a.dxf", 1, nullptr, nullptr), 8);
    // A template path of its own still works.
    const std::u16string own = Wide(Fixture("underscore.vxlt"));
    EXPECT_EQ(x.Open(pdf.c_str(), &id, own.c_str(), nullptr), 0);
    // The default file, once it is there, is read again whenever it
    // changes: put in place, made broken, taken away.
    fs::copy_file(installed / "Options.vxlt", copy / "Options.vxlt");
    EXPECT_EQ(x.Open(pdf.c_str(), &id, nullptr, nullptr), 0);
    EXPECT_EQ(x.Open(pdf.c_str(), &id, nullptr, nullptr), 0);
    // Without overwrite_existing, copy_file would fail on the file put there above. The 3011 that
    // follows shows that the earlier good content is not reused.
    fs::copy_file(Fixture("broken-value.vxlt"), copy / "Options.vxlt", fs::copy_options::overwrite_existing);
    EXPECT_EQ(x.Open(pdf.c_str(), &id, nullptr, nullptr), 3011);
    fs::remove(copy / "Options.vxlt");
    EXPECT_EQ(x.Open(pdf.c_str(), &id, nullptr, nullptr), 8);
    EXPECT_EQ(x.UnInitialize(), 0);
    fs::remove_all(copy);
}

} // namespace
