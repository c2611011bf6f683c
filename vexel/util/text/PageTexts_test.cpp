/*
 * Checks the link search and the page number comparison twice: against tables of hand-picked
 * cases, and against rows that a Python oracle computes from a corpus folder. The oracle writes
 * its rows into a scratch folder, each row holding the inputs and the expected result, and the
 * test replays them through the two functions. The corpus test needs that folder to exist and the
 * oracle to run; the tables need neither.
 */
#include "vexel/util/text/PageTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "quelm/testing/ScratchFolder.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel {
namespace {

TEST(PageTexts, FindURLStartCases)
{
    const struct {
        const char* name;
        const char16_t* text;
        int start;
        int expected;
    } cases[] = {
        {"www first wherever it is", u"http://www.a", 0, 7},
        {"http", u"see http://a.b", 0, 4},
        {"https", u"see https://a.b", 0, 4},
        {"http before https", u"https://a http://b", 0, 10},
        {"from the start on", u"www.a www.b", 1, 6},
        {"at the start", u"www.a", 0, 0},
        {"start on the mark", u"xx www.a", 3, 3},
        {"none", u"no link here", 0, -1},
        {"upper case is not looked for", u"WWW.A", 0, -1},
        {"start at the end", u"www.a", 5, -1},
        {"start beyond", u"www.a", 9, -1},
        {"negative start", u"www.a", -1, -1},
        {"empty", u"", 0, -1},
        {"partial mark", u"ww.http", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindURLStart(c.text, c.start), c.expected);
    }
}

TEST(PageTexts, ComparePageNumberTextsCases)
{
    // The digits U+0663 and U+0664 lie outside '0'..'9', so they are compared as plain text and
    // their difference gives -1, not 1.
    const struct {
        const char* name;
        const char16_t* a;
        const char16_t* b;
        int expected;
    } cases[] = {
        {"equal", u"Page 3 of 10", u"Page 3 of 10", 0},
        {"equal without digits", u"Contents", u"Contents", 0},
        {"both empty", u"", u"", 0},
        {"one run differs", u"Page 3 of 10", u"Page 4 of 10", 1},
        {"two runs differ", u"Page 3 of 10", u"Page 4 of 12", 2},
        {"runs of other lengths", u"Page 9", u"Page 10", 1},
        {"leading zero differs", u"Page 01", u"Page 1", 1},
        {"words differ", u"Page 3", u"Side 3", -1},
        {"a run against none", u"Page 3", u"Page ", -1},
        {"a run against a letter", u"Page 3", u"Page x", -1},
        {"more runs", u"1-2", u"1-2-3", -1},
        {"runs only", u"12", u"13", 1},
        {"other digits are text", u"Page \u0663", u"Page \u0664", -1},
        {"case counts", u"page 1", u"Page 2", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComparePageNumberTexts(c.a, c.b, -1, -1), c.expected);
        // Swapping the texts must not change the result, and neither must other values for the two
        // ints.
        EXPECT_EQ(ComparePageNumberTexts(c.b, c.a, 7, 0), c.expected);
    }
}

std::string CorpusDir()
{
    // A variable that is set but empty counts as unset and falls back to the folder beside the
    // source tree.
    if (const char* dir = std::getenv("PLOTMERE_CORPUS_DIR"); dir && *dir)
        return dir;
    std::string dir = PLOTMERE_SOURCE_DIR;
    return dir.append("/../shared/corpus");
}

TEST(PageTextsCorpusTest, AgreeWithPythonOnPdftotextLines)
{
    // Stops here with the path and the variable to set, before the oracle is started on a folder
    // that does not exist.
    ASSERT_TRUE(std::filesystem::is_directory(CorpusDir())) << CorpusDir() << " (set PLOTMERE_CORPUS_DIR)";
    Quelm::Testing::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    std::string printed;
    ASSERT_EQ(Testing::RunOracle("vexel/util/testing/page_texts_oracle.py",
                                 "'" + CorpusDir() + "' " + scratch.Path("rows.txt"), &printed),
              0)
        << printed;
    std::printf("%s", printed.c_str());
    int failures = 0, links = 0, matches = 0;
    const std::size_t rows = Testing::ForEachRow(scratch.Path("rows.txt"), [&](const auto& row) {
        if (row[0] == "url") {
            // A url row holds the kind, the start, the expected position and the text. A failed
            // ASSERT leaves only this lambda call, but the test still fails.
            ASSERT_EQ(row.size(), 4u);
            const int expected = std::stoi(row[2]);
            links += expected >= 0;
            const int got = FindURLStart(Testing::Wide(row[3]), std::stoi(row[1]));
            // Each mismatch is counted, but only the first ten are printed, so one broken rule
            // does not flood the log.
            if (got != expected && ++failures <= 10)
                ADD_FAILURE() << "'" << row[3] << "' from " << row[1] << ": " << got << ", str.find " << expected;
        } else {
            // Any other row holds the kind, the expected count and the two texts.
            ASSERT_EQ(row.size(), 4u);
            const int expected = std::stoi(row[1]);
            // Only pairs with differing runs count here; equal texts (0) and unrelated ones (-1)
            // would not show that the digit walk was exercised.
            matches += expected > 0;
            const int got = ComparePageNumberTexts(Testing::Wide(row[2]), Testing::Wide(row[3]), -1, -1);
            if (got != expected && ++failures <= 10)
                ADD_FAILURE() << "'" << row[2] << "' / '" << row[3] << "': " << got << ", re.sub " << expected;
        }
    });
    EXPECT_EQ(failures, 0);
    // The walk read real text: links found and numbered lines matched.
    EXPECT_GT(rows, 5000u);
    EXPECT_GT(links, 500);
    EXPECT_GT(matches, 200);
}

} // namespace
} // namespace Zorvane::Vexel
