/*
 * Checks RegKey against two registries: a small hand-built tree that a fixture puts in force for
 * one test, and the machine's own tree, whose fonts key is compared with fontconfig's listing.
 * Tests start from a predefined root, open a key below it and read names or values through the
 * opened object. Failures are caught as an Errors list whose last frame is checked for code,
 * function and data. The tree in force and the handle table are shared by the whole process, so
 * the tree fixture swaps its tree in before a test body runs and puts the former one back
 * afterwards.
 */
#include "quelm/testing/ErrorAssert.h"
#include "quelm/RegKey.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quelm/Errors.h"
#include "quelm/RegistryTree.h"

namespace Zorvane::Quelm {
namespace {

const WString kFontsKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

std::string RegKeyNarrow(const WString& text)
{
    std::string out;
    for (WChar c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

using Testing::CatchErrors;
using Testing::ExpectFrame;

TEST(RegKeyTest, RefusesTheRootsItCannotStandFor)
{
    struct Case {
        HKEY key;
        const char16_t* data;
    };
    // The data is the whole 64-bit value as an unsigned decimal. The sign-extended base
    // 0xFFFFFFFF80000000 is 18446744071562067968, so HKEY_PERFORMANCE_DATA, 4 above it, ends in
    // 7972, and HKEY_PERFORMANCE_TEXT, 0x50 = 80 above it, ends in 8048.
    const Case cases[] = {
        {kNullKey, u"0"},
        {kInvalidKey, u"18446744073709551615"},
        {HKEY_PERFORMANCE_DATA, u"18446744071562067972"},
        {HKEY_CURRENT_CONFIG, u"18446744071562067973"},
        {HKEY_DYN_DATA, u"18446744071562067974"},
        {HKEY_CURRENT_USER_LOCAL_SETTINGS, u"18446744071562067975"},
        {HKEY_PERFORMANCE_TEXT, u"18446744071562068048"},
        {HKEY_PERFORMANCE_NLSTEXT, u"18446744071562068064"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RegKeyNarrow(c.data));
        // The constructor raises, so the object never comes to life and its destructor does not
        // run: nothing is closed for a refused value.
        const Errors errors = CatchErrors([&] { RegKey key(c.key); });
        ExpectFrame(errors, "Quelm::wrongParam", "Zorvane::Quelm::RegKey::RegKey", 66);
        // back() needs a list that is not empty, so the test must stop here when nothing was
        // raised.
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().Data1, c.data);
    }
}

// A small tree with the cases the real registry can show.
class RegKeyTreeTest : public ::testing::Test {
protected:
    static std::shared_ptr<RegistryTree> MakeTree()
    {
        // Values are listed in the order they are added here, and the enumeration test compares
        // against that order. A new value under this key has to be added to its list too.
        auto tree = std::make_shared<RegistryTree>();
        const WString key = u"SOFTWARE\\Test";
        tree->AddValue(HKEY_LOCAL_MACHINE, key, RegistryValue::Text(u"plain", u"text"));
        tree->AddValue(HKEY_LOCAL_MACHINE, key,
                       RegistryValue::Text(u"expand", u"%SystemRoot%\\Fonts", REG_EXPAND_SZ));
        // The length 4 is given because a string built from the bare literal would end at the
        // first NUL. The data is then 8 bytes, "ab" and two NULs, without the extra one that
        // Text() would append.
        tree->AddValue(HKEY_LOCAL_MACHINE, key, RegistryValue{u"twoNuls", REG_SZ, Utf16LeBytes(WString(u"ab\0\0", 4))});
        tree->AddValue(HKEY_LOCAL_MACHINE, key, RegistryValue{u"noNul", REG_SZ, Utf16LeBytes(u"ab")});
        // Three bytes, 61 00 62: one whole UTF-16LE unit, "a", and half of another.
        tree->AddValue(HKEY_LOCAL_MACHINE, key, RegistryValue{u"oddBytes", REG_SZ, std::string("a\0b", 3)});
        tree->AddValue(HKEY_LOCAL_MACHINE, key, RegistryValue{u"empty", REG_SZ, std::string()});
        tree->AddValue(HKEY_LOCAL_MACHINE, key, RegistryValue::Dword(u"number", 7));
        tree->AddValue(HKEY_LOCAL_MACHINE, key, RegistryValue{u"binary", REG_BINARY, "\x01\x02"});
        tree->AddValue(HKEY_LOCAL_MACHINE, key, RegistryValue::Text(u"long", LongText()));
        // An empty name stands for the key's default value, which is stored and listed like the
        // others.
        tree->AddValue(HKEY_LOCAL_MACHINE, key, RegistryValue::Text(u"", u"default"));
        tree->AddKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Empty");
        // 16383 units need a buffer of 16384 with the terminator. This name and the one of 16384
        // units below test both sides of the limit.
        tree->AddValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Names",
                       RegistryValue::Text(WString(16383, u'n'), u"longest name there may be"));
        // A name that fits comes first, so the enumeration has already read one name when it meets
        // the one that is too long. That is what makes the check for an emptied list meaningful.
        tree->AddValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TooLong", RegistryValue::Text(u"first", u"1"));
        tree->AddValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TooLong",
                       RegistryValue::Text(WString(16384, u'n'), u"a name beyond the registry's limit"));
        tree->AddValue(HKEY_CURRENT_USER, u"Software\\User", RegistryValue::Text(u"who", u"me"));
        return tree;
    }

    // 1500 units: 3002 bytes with the NUL, beyond the first 1024-byte read.
    static WString LongText()
    {
        // The letters run through the alphabet again and again, so a block that is missing,
        // shifted or read twice changes the text, which a single repeated letter would not show.
        WString text;
        for (int i = 0; i < 1500; ++i)
            text += static_cast<WChar>(u'a' + i % 26);
        return text;
    }

    // Must stay declared before machine_: members are built in this order and destroyed in
    // reverse, so the test tree is in force for the whole life of machine_.
    ScopedRegistryTree scoped_{MakeTree()};
    RegKey machine_{HKEY_LOCAL_MACHINE};
};

TEST_F(RegKeyTreeTest, PredefinedRootOwnsNoHandle)
{
    // The count covers the whole process, so the test compares with a starting figure instead of
    // expecting zero.
    const std::size_t before = RegistryOpenHandleCount();
    {
        RegKey root(HKEY_LOCAL_MACHINE);
        EXPECT_TRUE(root.Has(u"SOFTWARE\\Test"));
        EXPECT_EQ(RegistryOpenHandleCount(), before); // Has closes at once
        // The opened key holds one handle until the block ends. The count taken after the block
        // shows that this handle is closed and that destroying the root takes nothing more away.
        const std::shared_ptr<RegKey> opened = root.Open(u"SOFTWARE\\Test");
        EXPECT_EQ(RegistryOpenHandleCount(), before + 1);
    }
    EXPECT_EQ(RegistryOpenHandleCount(), before);
}

TEST_F(RegKeyTreeTest, SubKeysAreFoundWithoutRegardToAsciiCase)
{
    struct Case {
        HKEY root;
        const char16_t* path;
        bool present;
    };
    // One trailing "\" is accepted. "plain" is a value of the key, not a sub-key, so a path
    // through it finds nothing. The last rows show that the roots do not share keys and that a
    // root without any sub-keys answers false instead of raising.
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", true},
        {HKEY_LOCAL_MACHINE, u"software\\tEST", true},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test\\", true},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE", true},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Missing", false},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE/Test", false}, // "/" is part of a key name
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test\\plain", false},
        {HKEY_CURRENT_USER, u"Software\\User", true},
        {HKEY_CURRENT_USER, u"SOFTWARE\\Test", false},
        {HKEY_CLASSES_ROOT, u"x", false},
        {HKEY_USERS, u"x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RegKeyNarrow(c.path));
        RegKey root(c.root);
        EXPECT_EQ(root.Has(c.path), c.present);
    }
}

TEST_F(RegKeyTreeTest, MissingKeyIsFalseForHasAndAnErrorForOpen)
{
    EXPECT_FALSE(machine_.Has(u"SOFTWARE\\Missing"));
    // The registry gives the same answer, ERROR_FILE_NOT_FOUND (2), to both calls. Has turns it
    // into false, while Open raises it with the code written as eight hex digits.
    const Errors errors = CatchErrors([&] { machine_.Open(u"SOFTWARE\\Missing"); });
    ExpectFrame(errors, "W::00000002", "Zorvane::Quelm::RegKey::Open", 246);
}

TEST_F(RegKeyTreeTest, RefusalsOfHasAndOpen)
{
    // RegistryOpenKey takes an empty path to mean the key itself and would succeed, so the refusal
    // of an empty sub-key has to come from RegKey.
    ExpectFrame(CatchErrors([&] { machine_.Has(u""); }), "Quelm::wrongParam", "Zorvane::Quelm::RegKey::Has", 147);
    ExpectFrame(CatchErrors([&] { machine_.Open(u""); }), "Quelm::wrongParam", "Zorvane::Quelm::RegKey::Open", 233);
    // A leading "\" and a doubled one both make an empty path component, which the registry
    // answers with ERROR_BAD_PATHNAME: 161 is a1 in hex.
    ExpectFrame(CatchErrors([&] { machine_.Has(u"\\SOFTWARE"); }), "W::000000a1", "Zorvane::Quelm::RegKey::Has", 168);
    ExpectFrame(CatchErrors([&] { machine_.Open(u"SOFTWARE\\\\Test"); }), "W::000000a1", "Zorvane::Quelm::RegKey::Open", 246);

    // A handle value that names no open key.
    RegKey stale(HKEY{0x12345});
    // Handles start at 0x1000 and go up in steps of 4, and 0x12345 is no multiple of 4, so it
    // can't match an open key however many were opened before. The constructor accepts it, and the
    // error shows at the first use.
    ExpectFrame(CatchErrors([&] { stale.Has(u"x"); }), "W::00000006", "Zorvane::Quelm::RegKey::Has", 168);
    ExpectFrame(CatchErrors([&] { stale.Open(u"x"); }), "W::00000006", "Zorvane::Quelm::RegKey::Open", 246);
}

TEST_F(RegKeyTreeTest, EnumeratesValueNamesInOrder)
{
    // Starts with an entry of its own to show that the call replaces the list instead of adding to
    // it.
    std::vector<WString> names{u"stale"};
    // The temporary pointer lives to the end of this statement, so the key stays open during the
    // enumeration and is closed right after it.
    machine_.Open(u"SOFTWARE\\Test")->EnumerateValues(names);
    EXPECT_EQ(names, (std::vector<WString>{u"plain", u"expand", u"twoNuls", u"noNul", u"oddBytes", u"empty",
                                           u"number", u"binary", u"long", u""}));

    names = {u"stale"};
    machine_.Open(u"SOFTWARE\\Empty")->EnumerateValues(names);
    EXPECT_TRUE(names.empty());

    machine_.Open(u"SOFTWARE\\Names")->EnumerateValues(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], WString(16383, u'n'));
}

TEST_F(RegKeyTreeTest, EnumerationFailuresLeaveTheListEmpty)
{
    std::vector<WString> names{u"stale"};
    // Index 0 gives "first". Index 1 would need 16385 units with the terminator, and the failure
    // there must also drop the name already read.
    const Errors tooLong = CatchErrors([&] { machine_.Open(u"SOFTWARE\\TooLong")->EnumerateValues(names); });
    ExpectFrame(tooLong, "Quelm::inconsistency", "Zorvane::Quelm::RegKey::EnumerateValues", 442);
    EXPECT_TRUE(names.empty());

    names = {u"stale"};
    RegKey stale(HKEY{0x12345});
    ExpectFrame(CatchErrors([&] { stale.EnumerateValues(names); }), "W::00000006",
                "Zorvane::Quelm::RegKey::EnumerateValues", 447);
    EXPECT_TRUE(names.empty());
}

TEST_F(RegKeyTreeTest, ReadsTextValues)
{
    const std::shared_ptr<RegKey> key = machine_.Open(u"SOFTWARE\\Test");
    struct Case {
        const char16_t* name;
        WString expected;
        int type;
    };
    // Names are matched without regard to ASCII case, so "PLAIN" reads "plain". The value
    // "twoNuls" holds the units a, b, NUL, NUL and comes back as three units, while "noNul" loses
    // nothing because it does not end in a NUL.
    const Case cases[] = {
        {u"plain", u"text", 8},
        {u"PLAIN", u"text", 8},
        {u"expand", u"%SystemRoot%\\Fonts", 3}, // left unexpanded
        {u"twoNuls", WString(u"ab\0", 3), 8},   // only one NUL is taken off
        {u"noNul", u"ab", 8},
        {u"oddBytes", u"a", 8},                 // the odd byte is no unit
        {u"empty", u"", 8},
        {u"long", LongText(), 8},               // read through the second query
        {u"", u"default", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RegKeyNarrow(c.name));
        // The old text must be replaced in each case, also by the empty string that "empty" gives.
        WString value = u"stale";
        EXPECT_EQ(key->GetValue(c.name, value), c.type);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(RegKeyTreeTest, ValueReadFailuresLeaveTheTextEmpty)
{
    const std::shared_ptr<RegKey> key = machine_.Open(u"SOFTWARE\\Test");
    struct Case {
        const char16_t* name;
        const char* code;
        int line;
        const char16_t* data;
    };
    // For a wrong type the data is the type number found, 4 for REG_DWORD and 3 for REG_BINARY. A
    // missing value carries no data.
    const Case cases[] = {
        {u"number", "Quelm::wrongFormat", 572, u"4"},
        {u"binary", "Quelm::wrongFormat", 572, u"3"},
        {u"missing", "Quelm::itemNotFound", 561, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RegKeyNarrow(c.name));
        WString value = u"stale";
        const Errors errors = CatchErrors([&] { key->GetValue(c.name, value); });
        ExpectFrame(errors, c.code, "Zorvane::Quelm::RegKey::GetValue", c.line);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().Data1, c.data);
        EXPECT_TRUE(value.empty());
    }
    WString value = u"stale";
    RegKey stale(HKEY{0x12345});
    // The handle is looked up before the name, so a bad handle gives its own code and not
    // "Quelm::itemNotFound".
    ExpectFrame(CatchErrors([&] { stale.GetValue(u"plain", value); }), "W::00000006",
                "Zorvane::Quelm::RegKey::GetValue", 568);
    EXPECT_TRUE(value.empty());
    // The key stays usable after a failure.
    EXPECT_EQ(key->GetValue(u"plain", value), 8);
}

TEST_F(RegKeyTreeTest, OpenedKeysStayOnTheirTree)
{
    const std::shared_ptr<RegKey> key = machine_.Open(u"SOFTWARE\\Test");
    {
        // The new tree has no keys. machine_ is a root and is resolved against the tree in force
        // at each call, so it stops finding the key, while the opened key's handle holds on to the
        // tree it came from.
        ScopedRegistryTree other(std::make_shared<RegistryTree>());
        EXPECT_FALSE(machine_.Has(u"SOFTWARE\\Test"));
        WString value;
        EXPECT_EQ(key->GetValue(u"plain", value), 8);
        EXPECT_EQ(value, u"text");
    }
    // The end of the inner scope puts the fixture's tree back, and the same root object finds the
    // key again.
    EXPECT_TRUE(machine_.Has(u"SOFTWARE\\Test"));
}

TEST_F(RegKeyTreeTest, TheRegistryIsReadOnly)
{
    HKEY opened = kNullKey;
    // One write bit beside KEY_READ is enough for a refusal, even though the key exists. The
    // result must be the null key, so that a caller can't go on with an old handle.
    EXPECT_EQ(RegistryOpenKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", KEY_READ | 0x0002, opened), ERROR_ACCESS_DENIED);
    EXPECT_EQ(opened, kNullKey);
}

// The machine's fonts key against fontconfig's own listing.
class RegKeyFontsTest : public ::testing::Test {
protected:
    // Returns a set because fc-list prints a line per face, and a file with several faces appears
    // more than once. If the command can't be run the set is empty, which the calling test treats
    // as a failure.
    static std::set<std::string> FcListFiles()
    {
        std::set<std::string> files;
        // The doubled backslash passes "\n" as two characters through the shell's single quotes to
        // fc-list, which turns them into a line break in its own format handling.
        FILE* pipe = ::popen("fc-list --format '%{file}\\n'", "r");
        if (!pipe)
            return files;
        char line[4096];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string file(line);
            while (!file.empty() && (file.back() == '\n' || file.back() == '\r'))
                file.pop_back();
            if (!file.empty())
                files.insert(file);
        }
        ::pclose(pipe);
        return files;
    }

    // Loads every value of the fonts key into values_ before each test. No tree is swapped in
    // here, so the root resolves to the machine's tree, and the first read of the names builds the
    // list from fontconfig. A failed ASSERT in here keeps the test body from running.
    void SetUp() override
    {
        RegKey machine(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(machine.Has(kFontsKey));
        EXPECT_FALSE(machine.Has(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts"));
        const std::shared_ptr<RegKey> fonts = machine.Open(kFontsKey);
        std::vector<WString> names;
        fonts->EnumerateValues(names);
        for (const WString& name : names) {
            WString value;
            // Each value has to be REG_SZ (8) and readable under the very name that the
            // enumeration gave.
            ASSERT_EQ(fonts->GetValue(name, value), 8) << RegKeyNarrow(name);
            values_.emplace_back(RegKeyNarrow(name), RegKeyNarrow(value));
        }
    }

    // Needs the exact name, case included, unlike a registry lookup. A name that is not there
    // gives an empty string.
    std::string Find(const std::string& name) const
    {
        for (const auto& [n, path] : values_) {
            if (n == name)
                return path;
        }
        return std::string();
    }

    std::vector<std::pair<std::string, std::string>> values_;
};

TEST_F(RegKeyFontsTest, ListsEveryFontFileFontconfigKnows)
{
    const std::set<std::string> expected = FcListFiles();
    // Without this check two empty sets would compare equal and the test would pass with no font
    // seen.
    ASSERT_FALSE(expected.empty());
    std::set<std::string> listed;
    for (const auto& [name, path] : values_)
        listed.insert(path);
    // The Windows names point at files of the same list.
    EXPECT_EQ(listed, expected);
    // A file can stand under several names: "Arial (TrueType)" and "Liberation Sans (TrueType)"
    // both lead to LiberationSans-Regular.ttf. There may therefore be more values than files, but
    // not fewer.
    EXPECT_GE(values_.size(), expected.size());

    // Names must differ by more than ASCII case. A lookup returns the first match, so the second
    // of two such names could not be read.
    std::set<std::string> folded;
    for (const auto& [name, path] : values_) {
        std::string key = name;
        for (char& c : key)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        EXPECT_TRUE(folded.insert(key).second) << "name twice: " << name;
    }
}

TEST_F(RegKeyFontsTest, NamesFontsTheWayWindowsDoes)
{
    // The regular style adds no word to the name, and the suffix in brackets differs between the
    // .ttf files and the .otf file. The full paths tie this test to a machine with these fonts in
    // these directories.
    EXPECT_EQ(Find("Liberation Sans (TrueType)"), "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    EXPECT_EQ(Find("Liberation Sans Bold Italic (TrueType)"),
              "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf");
    EXPECT_EQ(Find("DejaVu Sans Condensed Bold (TrueType)"),
              "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf");
    EXPECT_EQ(Find("Nimbus Roman (OpenType)"), "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf");
}

TEST_F(RegKeyFontsTest, ListsWindowsNamesOfMetricCompatibleFonts)
{
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"Times New Roman (TrueType)", "LiberationSerif-Regular.ttf"},
        {"Times New Roman Bold (TrueType)", "LiberationSerif-Bold.ttf"},
        {"Times New Roman Italic (TrueType)", "LiberationSerif-Italic.ttf"},
        {"Times New Roman Bold Italic (TrueType)", "LiberationSerif-BoldItalic.ttf"},
        {"Arial (TrueType)", "LiberationSans-Regular.ttf"},
        {"Arial Bold (TrueType)", "LiberationSans-Bold.ttf"},
        {"Arial Italic (TrueType)", "LiberationSans-Italic.ttf"},
        {"Arial Bold Italic (TrueType)", "LiberationSans-BoldItalic.ttf"},
        {"Courier New (TrueType)", "LiberationMono-Regular.ttf"},
        {"Courier New Bold (TrueType)", "LiberationMono-Bold.ttf"},
        {"Courier New Italic (TrueType)", "LiberationMono-Italic.ttf"},
        {"Courier New Bold Italic (TrueType)", "LiberationMono-BoldItalic.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Find(c.name);
        ASSERT_FALSE(path.empty());
        // Compares the part after the last "/" only, so the directory is free to differ.
        EXPECT_EQ(path.substr(path.rfind('/') + 1), c.file);
    }
}

TEST_F(RegKeyFontsTest, ListsTheStandardFourteenThroughUrwFonts)
{
    struct Case {
        const char* name;
        const char* fileStem;
    };
    const Case cases[] = {
        {"Times", "NimbusRoman-Regular."},        {"Times Bold", "NimbusRoman-Bold."},
        {"Times Italic", "NimbusRoman-Italic."},  {"Times Bold Italic", "NimbusRoman-BoldItalic."},
        {"Helvetica", "NimbusSans-Regular."},     {"Helvetica Bold", "NimbusSans-Bold."},
        {"Helvetica Oblique", "NimbusSans-Italic."}, {"Helvetica Bold Oblique", "NimbusSans-BoldItalic."},
        {"Courier", "NimbusMonoPS-Regular."},     {"Courier Bold", "NimbusMonoPS-Bold."},
        {"Courier Oblique", "NimbusMonoPS-Italic."}, {"Courier Bold Oblique", "NimbusMonoPS-BoldItalic."},
        {"Symbol", "StandardSymbolsPS."},         {"ZapfDingbats", "D050000L."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        for (const auto& [name, data] : values_) {
            // Tests whether the name starts with the font name and " (". The bracket keeps "Times"
            // from matching "Times Bold (" or "Times New Roman (", and the kind of font inside the
            // brackets is left open.
            if (name.rfind(std::string(c.name) + " (", 0) == 0)
                path = data;
        }
        ASSERT_FALSE(path.empty());
        // The stem ends in a dot, so "NimbusSans-Bold." does not accept NimbusSans-BoldItalic,
        // while the file extension stays open.
        EXPECT_EQ(path.substr(path.rfind('/') + 1).rfind(c.fileStem, 0), 0u) << path;
    }
}

} // namespace
} // namespace Zorvane::Quelm
