/*
 * Checks the style-word functions first on hand-picked names, then on 50000 generated rows that
 * carry a Python script's answers. The small wrappers turn calls that append to a list or edit a
 * string in place into returned values, so tables can compare them directly. Join and Split
 * convert between a word list and the '|'-separated text of the row fields. In the random test the
 * script has to write its file into the scratch folder before the rows are read back.
 */
#include "vexel/util/fonts/StyleWords.h"

#include <gtest/gtest.h>

#include "quelm/testing/ScratchFolder.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel {
namespace {

using Words = std::vector<std::string>;

// The bar goes in only once out holds text, so {"Italic", "Bold"} gives "Italic|Bold" and an empty
// list gives no text.
std::string Join(const Words& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : "|") + w;
    return out;
}

Words Suffixes(const std::string& name)
{
    Words out;
    GetStyleSuffixes(name, out);
    return out;
}

Words Found(const std::string& text)
{
    Words out;
    FindStyleWords(text, out);
    return out;
}

// Takes the name by value: the edit in place happens on this copy, so a row field passed in stays
// intact for the calls after it.
std::string Removed(std::string name, const Words& remove)
{
    RemoveStylesFromFontName(name, remove);
    return name;
}

TEST(StyleWords, TheWordsInTheirOrder)
{
    // Starts with a stale entry, so that appending instead of emptying first would fail the
    // comparison.
    Words words = {"left over"};
    GetFontStyleWords(words);
    EXPECT_EQ(words, (Words{"Regular", "Italic", "Inclined", "Oblique", "Extra Bold", "Bold"}));
}

TEST(StyleWords, SuffixesAndFoundWords)
{
    // In "Extra Bold" no space precedes "Extra Bold", so as a suffix only "Bold" matches, while
    // the search through the text accepts the longer word at the start. In "A Oblique  Bold" the
    // name still ends in Bold when Oblique is tried, so Oblique is no suffix.
    const struct {
        const char* text;
        Words suffixes;
        Words found;
    } cases[] = {
        {"Arial Extra Bold", {"Extra Bold"}, {"Extra Bold"}},
        {"ArialBold", {}, {}},
        {"Bold", {}, {"Bold"}},
        {"Arial Bold   ", {"Bold"}, {"Bold"}},
        {"Arial bold", {}, {}},
        {"Arial Bold Italic", {"Italic", "Bold"}, {"Italic", "Bold"}},
        {"Arial Italic Bold", {"Bold"}, {"Italic", "Bold"}},
        {"Bold Italic", {"Italic"}, {"Italic", "Bold"}},
        {"Extra Bold", {"Bold"}, {"Extra Bold"}},
        {"Semibold", {}, {}},
        {"Bold Boldface", {}, {"Bold"}},
        {"Arial Boldface", {}, {"Bold"}},
        {"Times Regular", {"Regular"}, {"Regular"}},
        {"A Oblique  Bold", {"Bold"}, {"Oblique", "Bold"}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Suffixes(c.text), c.suffixes);
        EXPECT_EQ(Found(c.text), c.found);
    }
    // Both append to what the list holds.
    Words words = {"x"};
    GetStyleSuffixes("Arial Bold", words);
    FindStyleWords("Italic", words);
    EXPECT_EQ(words, (Words{"x", "Bold", "Italic"}));
}

TEST(StyleWords, RemovingBoldAndItalic)
{
    // The list comes back in the order the words are tried, not in the order of the text; the
    // cases below depend on it holding both words.
    const Words boldItalic = Found("Bold Italic");
    ASSERT_EQ(boldItalic, (Words{"Italic", "Bold"}));
    // "Arial Extra Bold Italic" loses Italic first, then "Extra Bold" as one word; that word is
    // not in the remove list, so it is appended again. "Times  " has no suffix to cut and keeps
    // its spaces.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Arial", "Arial"},
        {"Arial Bold Italic", "Arial"},
        {"Arial Oblique Bold", "Arial Oblique"},
        {"Times Regular", "Times Regular"},
        {"Arial Italic Bold", "Arial Italic"},
        {"Arial Regular Bold Italic", "Arial Regular"},
        {"Arial Bold Italic  ", "Arial"},
        {"Arial Extra Bold Italic", "Arial Extra Bold"},
        {"Times  ", "Times  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Removed(c.name, boldItalic), c.expected);
    }
    EXPECT_EQ(Removed("Arial Regular Bold", {}), "Arial Regular Bold");
    // Regular is tried while the name still ends in Bold, so it never joins the suffix run and
    // cannot be removed; in the next line it stands last and can.
    EXPECT_EQ(Removed("Arial Regular Bold", {"Regular"}), "Arial Regular Bold");
    EXPECT_EQ(Removed("Arial Bold Regular", {"Regular"}), "Arial Bold");
}

TEST(StyleWords, NameHasStyles)
{
    // "Condensed" holds no style word, so nothing is demanded of the name and the answer is true.
    // "Arial Extra Bold" lacks "Bold" because its suffix is the whole "Extra Bold".
    const struct {
        const char* name;
        const char* styles;
        bool expected;
    } cases[] = {
        {"Arial Bold Italic", "Italic", true},
        {"Arial Italic Bold", "Italic", false},
        {"Arial", "", false},
        {"Arial", "Condensed", true},
        {"Arial Bold Italic", "Bold Italic", true},
        {"Arial Bold", "Bold Italic", false},
        {"Arial Extra Bold", "Bold", false},
        {"Arial Extra Bold", "Extra Bold", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.styles);
        EXPECT_EQ(FontNameHasStyles(c.name, c.styles), c.expected);
    }
}

// The reverse of Join. Without the early return, empty text would give a list of one empty word,
// since the piece after the last bar is pushed unconditionally.
Words Split(const std::string& joined)
{
    Words out;
    if (joined.empty())
        return out;
    std::size_t from = 0;
    for (std::size_t bar; (bar = joined.find('|', from)) != std::string::npos; from = bar + 1)
        out.push_back(joined.substr(from, bar - from));
    out.push_back(joined.substr(from));
    return out;
}

TEST(StyleWords, RandomNamesAgreeWithPython)
{
    Quelm::Testing::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    std::string printed;
    // Whatever the script printed is shown when the call does not return 0.
    ASSERT_EQ(Testing::RunOracle("vexel/util/testing/style_words_oracle.py",
                                 "50000 20261216 " + scratch.Path("names.txt"), &printed),
              0)
        << printed;
    const Words boldItalic = Found("Bold Italic");
    int failures = 0, withSuffixes = 0;
    const std::size_t rows = Testing::ForEachRow(scratch.Path("names.txt"), [&](const auto& row) {
        // A failed assertion here leaves only the lambda, not the test. Fields 0 to 2 are the
        // name, the styles text and the words to remove; 3 to 7 are the expected results, in the
        // order of got.
        ASSERT_EQ(row.size(), 8u);
        const std::string& name = row[0];
        const Words suffixes = Suffixes(name);
        withSuffixes += !suffixes.empty();
        const std::string got[] = {Join(suffixes), Join(Found(row[1])), Removed(name, boldItalic),
                                   Removed(name, Split(row[2])), FontNameHasStyles(name, row[1]) ? "1" : "0"};
        // The counter goes up only on a mismatch, so every mismatch counts but at most ten are
        // printed.
        for (int i = 0; i < 5; ++i)
            if (got[i] != row[3 + i] && ++failures <= 10)
                ADD_FAILURE() << "'" << name << "' styles '" << row[1] << "' remove '" << row[2] << "': field "
                              << 3 + i << " is '" << got[i] << "', Python '" << row[3 + i] << "'";
    });
    EXPECT_EQ(failures, 0);
    // Guards against a short file, and the next line against names that mostly have no suffix;
    // either would let the comparison pass while testing little.
    EXPECT_EQ(rows, 50000u);
    EXPECT_GT(withSuffixes, 10000);
}

} // namespace
} // namespace Zorvane::Vexel
