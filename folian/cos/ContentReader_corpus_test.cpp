/*
 * Tokenizes the pages named in an index file, writes each operator as one tab-separated line of
 * text, and compares the lines with those the oracle wrote for the same bytes. Where the two lists
 * differ, a table of rules edits the oracle's copy, and the page passes only if the edited copy
 * then equals ours. Apart from the oracle, Skim and Enumerate run over each page and must agree in
 * lines and error. Thresholds at the end keep a shrunken corpus, or one that leans on the rules
 * too much, from passing.
 */
#include "folian/cos/ContentReader.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/Canon.h"
#include "quelm/Errors.h"

// The content tokenizer over every page of the corpus, against
// pikepdf.parse_content_stream (qpdf's tokenizer) as the oracle. The oracle
// is written by testing/dump_page_contents.py before this test runs (a CTest
// fixture); see that script for the canonical operand text both sides use.

namespace Zorvane::Folian::COS::Content {
namespace {

using Testing::Canon;
using Testing::Esc;

// With `picky`, only the operands of the text operators and of Do are
// asked for (Skim) and kept (both passes).
struct Lines : Consumer {
    explicit Lines(bool picky = false) : picky(picky) {}
    // Serves both as the answer to Skim and as the test for what Consume writes, so operands that
    // a pass delivers without being asked do not show up as a difference.
    bool Wanted(std::string_view k) const { return !picky || k == "Tj" || k == "TJ" || k == "Do" || k == "'"; }
    bool WantsOperands(std::string_view keyword) override { return Wanted(keyword); }
    bool Consume(const Operator& op) override
    {
        // An inline image's keyword goes in unescaped because IsInlineImage looks for the literal
        // text "BI ID EI" and a tab.
        std::string line = op.IsInlineImage() ? op.Keyword : Esc(op.Keyword);
        if (Wanted(op.Keyword) || op.IsInlineImage()) {
            for (const ObjectPtr& operand : op.Operands)
                line += "\t" + (operand ? Canon(*operand) : std::string("<empty>"));
        }
        // The keyword comes first and the operands follow it, the reverse of the stream's order;
        // the rules below rely on this to cut a line at its first tab.
        lines.push_back(std::move(line));
        return true;
    }
    bool picky;
    std::vector<std::string> lines;
};

// The lines and the error of one pass over a page's content.
std::pair<std::vector<std::string>, std::string> Pass(const std::string& content, int minor, bool skim, bool picky)
{
    Lines lines(picky);
    std::string error;
    try {
        Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), minor, false);
        if (skim)
            reader.Skim(lines);
        else
            reader.Enumerate(lines);
    } catch (const Quelm::Errors& errors) {
        // The line number is part of the text, so Skim must fail at the very place where Enumerate
        // does.
        error = errors.back().Code + " from " + errors.back().Function + " " + std::to_string(errors.back().Line);
    }
    // Lines gathered before an error are returned with it, so operators delivered ahead of a
    // failure are compared too.
    return {lines.lines, error};
}

// Reads in binary mode so that the content bytes arrive unchanged. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A newline at the very end adds no empty line, and empty text gives an empty list, which equals
// the result of a page without operators.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One row of index.tsv. The id names the page's .bin and .ops files, minor goes to the Reader, and
// file and page serve only the failure messages.
struct Page {
    std::string id, file, page, status;
    int minor = 4;
};

using Ops = std::vector<std::string>;

bool IsInlineImage(const std::string& line) { return line.rfind("BI ID EI\t", 0) == 0; }

// The data field of an inline image line, without its quotes.
std::string ImageData(const std::string& line)
{
    // The data is the last field, so its own tabs must be escaped, and the field must have both
    // quotes. Call it only on lines that IsInlineImage accepts.
    const std::string field = line.substr(line.rfind('\t') + 1);
    return field.substr(1, field.size() - 2);
}
std::string ImageHead(const std::string& line) { return line.substr(0, line.rfind('\t')); }
// Looks for an ASCII filter, alone or first in an array, in the canonical text of the entries. The
// search depends on that text's spacing. Such images are left out of the whitespace rule because
// the tokenizer keeps the whitespace after their end marker.
bool IsTextImage(const std::string& line)
{
    for (const char* f : {"/F /AHx", "/F /A85", "/F /ASCII", "/Filter /AHx", "/Filter /A85", "/Filter /ASCII",
                          "/F [/AHx", "/F [/A85", "/F [/ASCII", "/Filter [/AHx", "/Filter [/A85", "/Filter [/ASCII"})
        if (ImageHead(line).find(f) != std::string::npos)
            return true;
    return false;
}

// The rules of the tokenizer in which it differs from qpdf's. Each rewrites
// the oracle's operators into what the rule makes of the same bytes, or says
// why the two lists differ; a page is explained when the rewritten lists are
// equal.
struct Rule {
    const char* name;
    // Edits the oracle's list in place and returns whether the rule applied; our lines and the
    // error are only evidence. Returning true does not excuse a page by itself, since the lists
    // are compared again afterwards.
    std::function<bool(Ops& qpdf, const Ops& ours, const std::string& error)> apply;
};

const Rule kRules[] = {
    {"the one whitespace byte before the EI of binary inline data is not data (qpdf keeps it)",
     [](Ops& qpdf, const Ops&, const std::string&) {
         bool changed = false;
         for (std::string& line : qpdf) {
             if (!IsInlineImage(line) || IsTextImage(line))
                 continue;
             const std::string data = ImageData(line);
             for (const char* ws : {"\\x0a", "\\x0d", "\\x20", "\\x09", "\\x0c"}) {
                 // The data is escaped text, so one whitespace byte takes four characters. Only
                 // one byte goes: data ending in \x0d\x0a keeps its \x0d.
                 if (data.size() >= 4 && data.compare(data.size() - 4, 4, ws) == 0) {
                     line = ImageHead(line) + "\t\"" + data.substr(0, data.size() - 4) + "\"";
                     changed = true;
                     break;
                 }
             }
         }
         return changed;
     }},
    {"a token made only of 0-9 . + - is a number operand (qpdf makes operators of \"1.2.3\", \".\", \"--\")",
     [](Ops& qpdf, const Ops&, const std::string&) {
         bool changed = false;
         // Stops before the last operator, which has no successor to take over its operands.
         for (std::size_t i = 0; i + 1 < qpdf.size(); ++i) {
             const std::string keyword = qpdf[i].substr(0, qpdf[i].find('\t'));
             if (keyword.empty() || IsInlineImage(qpdf[i]) ||
                 keyword.find_first_not_of("0123456789.+-") != std::string::npos)
                 continue;
             const std::size_t tab = qpdf[i].find('\t');
             const std::string operands = tab == std::string::npos ? "" : qpdf[i].substr(tab);
             const std::size_t nextTab = qpdf[i + 1].find('\t');
             const std::string nextKeyword = qpdf[i + 1].substr(0, nextTab);
             const std::string nextOperands = nextTab == std::string::npos ? "" : qpdf[i + 1].substr(nextTab);
             // The token and its operands move in front of the next operator's own operands:
             // "1.2.3", 5 followed by "m", 7 becomes "m", 5, num?1.2.3, 7. The "num?" mark has to
             // match what our side writes for such a token.
             qpdf[i + 1] = nextKeyword + operands + "\tnum?" + keyword + nextOperands;
             qpdf.erase(qpdf.begin() + static_cast<std::ptrdiff_t>(i));
             // The merged line now sits at i and may itself be a number-like token, so it is
             // looked at again. At i = 0 the unsigned index wraps, and the loop's increment brings
             // it back to 0.
             --i;
             changed = true;
         }
         return changed;
     }},
    {"an unfiltered image's data runs to the length it needs, past an earlier EI (qpdf takes the first)",
     [](Ops& qpdf, const Ops& ours, const std::string&) {
         for (std::size_t k = 0; k < qpdf.size() && k < ours.size(); ++k) {
             if (qpdf[k] == ours[k])
                 continue;
             // Searching for "/F" also finds "/Filter", so both spellings of the key rule the
             // image out.
             if (!IsInlineImage(qpdf[k]) || !IsInlineImage(ours[k]) || ImageHead(qpdf[k]) != ImageHead(ours[k]) ||
                 ImageHead(qpdf[k]).find("/F") != std::string::npos)
                 return false;
             const std::string short_ = ImageData(qpdf[k]);
             if (ImageData(ours[k]).rfind(short_ + "EI", 0) != 0)
                 return false;
             // qpdf read the rest of the data as operators up to the real EI.
             for (std::size_t j = k + 1; j < qpdf.size(); ++j) {
                 if (qpdf[j] == "EI") {
                     qpdf.erase(qpdf.begin() + static_cast<std::ptrdiff_t>(k + 1),
                                qpdf.begin() + static_cast<std::ptrdiff_t>(j + 1));
                     qpdf[k] = ours[k];
                     return true;
                 }
             }
             return false;
         }
         return false;
     }},
    {"a stray ')', '{' or '}' is skipped (qpdf makes a null operand of it)",
     [](Ops& qpdf, const Ops& ours, const std::string&) {
         bool changed = false;
         for (std::size_t k = 0; k < qpdf.size() && k < ours.size(); ++k) {
             if (qpdf[k] == ours[k] || IsInlineImage(qpdf[k]))
                 continue;
             // Every operand field that is exactly null goes.
             std::string stripped;
             std::size_t from = 0;
             // After the last field `from` is size + 1, so the loop ends there but still sees an
             // empty last field.
             while (from <= qpdf[k].size()) {
                 std::size_t tab = qpdf[k].find('\t', from);
                 if (tab == std::string::npos)
                     tab = qpdf[k].size();
                 const std::string field = qpdf[k].substr(from, tab - from);
                 // The field at position 0 is the keyword and stays even if it reads "null".
                 if (from == 0 || field != "null")
                     stripped += (from == 0 ? "" : "\t") + field;
                 from = tab + 1;
             }
             // The line is replaced only if it then equals ours, so a genuine null operand is not
             // lost from a line that differs for another reason.
             if (stripped == ours[k]) {
                 qpdf[k] = stripped;
                 changed = true;
             }
         }
         return changed;
     }},
    {"an array, dictionary or string still open at the end of the content is an error; operators before it "
     "stay delivered (qpdf drops it or makes an operator of what is left)",
     [](Ops& qpdf, const Ops& ours, const std::string& error) {
         // Ours must be a prefix of the oracle's list, which may have at most one operator more:
         // with 3 of ours, 3 or 4 pass and 5 do not. With equal lengths nothing is cut, but the
         // rule still applies, because the error itself needs explaining.
         if (error.empty() || ours.size() > qpdf.size() || qpdf.size() > ours.size() + 1 ||
             !std::equal(ours.begin(), ours.end(), qpdf.begin()))
             return false;
         qpdf.resize(ours.size());
         return true;
     }},
};

TEST(ContentReaderCorpusTest, MatchesPikepdf)
{
    const std::string dir = COS_CONTENT_CORPUS_DIR;
    std::ifstream index(dir + "/index.tsv");
    ASSERT_TRUE(index) << "no oracle in " << dir << ": run through ctest (fixture cos_content_corpus)";
    std::vector<Page> pages;
    for (std::string line; std::getline(index, line);) {
        std::istringstream fields(line);
        Page p;
        std::string minor;
        std::getline(fields, p.id, '\t');
        std::getline(fields, p.file, '\t');
        std::getline(fields, p.page, '\t');
        std::getline(fields, minor, '\t');
        std::getline(fields, p.status, '\t');
        p.minor = std::atoi(minor.c_str());
        pages.push_back(p);
    }
    ASSERT_GT(pages.size(), 500u);

    int compared = 0;
    int identical = 0;
    int noOracle = 0;
    int skimmed = 0;
    std::map<std::string, int> explained;
    for (const Page& p : pages) {
        const std::string content = ReadFile(dir + "/" + p.id + ".bin");
        Ops qpdf = SplitLines(ReadFile(dir + "/" + p.id + ".ops"));
        Lines ours;
        std::string error;
        try {
            Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), p.minor, false);
            reader.Enumerate(ours);
        } catch (const Quelm::Errors& errors) {
            error = errors.back().Code + " from " + errors.back().Function;
        }
        // The quick pass gives the same operators and errors, asked for all
        // operands or for a few.
        for (const bool picky : {false, true}) {
            // Runs before the oracle's status is looked at, so pages the oracle refused are
            // checked here as well.
            if (Pass(content, p.minor, true, picky) != Pass(content, p.minor, false, picky)) {
                ADD_FAILURE() << "Skim differs from Enumerate on " << p.file << " page " << p.page
                              << (picky ? " (some operands)" : " (all operands)");
            } else {
                ++skimmed;
            }
        }
        if (p.status == "oracle-failed") {
            // pikepdf refused the page; ours must still end cleanly.
            ++noOracle;
            continue;
        }
        ++compared;
        // Equal lines are not enough: a page on which ours raised an error must go through the
        // rules.
        if (error.empty() && ours.lines == qpdf) {
            ++identical;
            continue;
        }
        std::vector<const char*> used;
        // The rules run once each, in table order, on the same copy, so a later rule sees the
        // edits of the earlier ones.
        for (const Rule& rule : kRules)
            if (rule.apply(qpdf, ours.lines, error))
                used.push_back(rule.name);
        if (ours.lines == qpdf && !used.empty()) {
            // A page counts under each rule that applied, so the printed counts can add up to more
            // than the number of explained pages.
            for (const char* name : used)
                ++explained[name];
            continue;
        }
        // The first difference is sought after the rules' edits, so the operator index and the
        // qpdf text reported may not match the .ops file.
        std::size_t k = 0;
        while (k < ours.lines.size() && k < qpdf.size() && ours.lines[k] == qpdf[k])
            ++k;
        auto at = [](const Ops& v, std::size_t i) {
            return i < v.size() ? v[i].substr(0, 300) : std::string("<end>");
        };
        ADD_FAILURE() << "unexplained difference on " << p.file << " page " << p.page << " (" << p.id << ")"
                      << (error.empty() ? "" : ", ours raised " + error) << "\n  operator " << k
                      << "\n  ours " << at(ours.lines, k) << "\n  qpdf " << at(qpdf, k);
    }
    std::printf("content tokenizer vs pikepdf: %d of %d pages identical (%.2f%%), %d without oracle\n", identical,
                compared, compared ? 100.0 * identical / compared : 0.0, noOracle);
    for (const auto& [name, count] : explained)
        std::printf("  %3d page(s): %s\n", count, name.c_str());
    // At least 99 % must match without any rule, in integers to avoid rounding: 1000 compared
    // pages need 990 identical ones. Explained pages count against this share.
    EXPECT_GE(identical * 100, compared * 99);
    EXPECT_GE(compared, 900) << "pages went missing from the comparison";
    // Two agreeing comparisons are expected per page, one for each value of picky, including pages
    // without an oracle.
    EXPECT_EQ(skimmed, 2 * static_cast<int>(pages.size()));
}

} // namespace
} // namespace Zorvane::Folian::COS::Content
