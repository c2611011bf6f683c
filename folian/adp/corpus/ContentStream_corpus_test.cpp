// Every corpus page's content through the typed operators, against
// pikepdf's operators of the same bytes (the oracle of the content
// tokenizer's corpus test, fixture cos_content_corpus), and written back
// and parsed again.

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/content/ContentStream.h"
#include "folian/adp/corpus/ContentPages.h"
#include "folian/adp/testing/ContentReads.h"
#include "folian/cos/ContentReader.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/Canon.h"
#include "folian/cos/testing/RecordingConsumer.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using namespace Testing;
using Lines = std::vector<std::string>;

// Cuts at newlines and leaves the newline out, so a final newline adds no empty last line and an
// empty text gives no lines. The count therefore equals the number of operators, which the size
// comparison of the page test relies on.
Lines SplitLines(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The tab depends on whether out already holds text, so the first field, here the keyword, has to
// be non-empty for the columns to stay in place.
std::string Join(const std::vector<std::string>& fields)
{
    std::string out;
    for (const std::string& f : fields)
        out += (out.empty() ? "" : "\t") + f;
    return out;
}

// Our operators in the oracle's form; an inline image by its keyword only,
// since the typed operator holds decoded samples under abbreviated keys.
Lines Canonical(const Operators& list)
{
    Lines lines;
    for (const auto& op : list) {
        COS::Content::Operator low;
        // The typed operator is turned back into keyword and operands, so what gets compared is
        // what the writer's side of the operator gives, not its members.
        op->SaveSerialize(low);
        if (op->type == kBI_ID_EI) {
            lines.push_back(low.Keyword);
            continue;
        }
        // Esc gives the keyword the oracle's spelling, in which the double quote operator reads
        // \x22; Rewrite tests for that form.
        std::vector<std::string> fields{COS::Testing::Esc(low.Keyword)};
        for (const COS::ObjectPtr& operand : low.Operands)
            fields.push_back(COS::Testing::Canon(*operand));
        lines.push_back(Join(fields));
    }
    return lines;
}

// Works on the text, so no digit is lost to a conversion: 12.5 becomes -12.5 and -3 becomes 3. A
// plain 0 stays as it is, so that no -0 arises.
std::string Negate(const std::string& number)
{
    if (number == "0")
        return number;
    return number[0] == '-' ? number.substr(1) : "-" + number;
}

// Cuts toward zero by dropping the text from the dot on: 1.7 gives 1 and -1.7 gives -1. What is
// left of .5, -.5 and -0.5 is nothing, a lone minus and -0, and each of these becomes 0.
std::string Truncated(const std::string& number)
{
    const std::size_t dot = number.find('.');
    std::string whole = dot == std::string::npos ? number : number.substr(0, dot);
    return whole.empty() || whole == "-" ? "0" : whole == "-0" ? "0" : whole;
}

// pikepdf's operators as the typed layer gives them: the shorthand
// rewrites, F as f, bare words inside TJ arrays dropped, Tr, J and j
// truncated to integers, inline images by keyword.
Lines Rewrite(const Lines& oracle)
{
    // One oracle line may give up to four lines here, so lengths and operator indexes can only be
    // compared after this step. The size tests count the keyword too; a shorthand with another
    // number of operands falls through to the last branch unchanged.
    Lines out;
    for (const std::string& line : oracle) {
        std::vector<std::string> f = Fields(line);
        // A reference into f, so the F branch changes k along with f[0]; nothing in the chain
        // reads k after that.
        const std::string& k = f[0];
        if (k == "BI ID EI") {
            out.push_back(k);
        } else if (k == "Tj" && f.size() == 2) {
            out.push_back("TJ\t[" + f[1] + "]");
        } else if (k == "'" && f.size() == 2) {
            // The quote operator moves to the next line before it shows its string, so T* has to
            // come ahead of the TJ.
            out.push_back("T*");
            out.push_back("TJ\t[" + f[1] + "]");
        } else if (k == "\\x22" && f.size() == 4) {
            // The first operand is the word spacing and the second the character spacing, both set
            // before the line move and the show: operands 2, 1 and s become Tw 2, Tc 1, T* and TJ
            // [s].
            out.push_back("Tw\t" + f[1]);
            out.push_back("Tc\t" + f[2]);
            out.push_back("T*");
            out.push_back("TJ\t[" + f[3] + "]");
        } else if (k == "TD" && f.size() == 3) {
            // TD sets the leading to the negated vertical offset and then moves: TD 0 -14 becomes
            // TL 14 followed by Td 0 -14.
            out.push_back("TL\t" + Negate(f[2]));
            out.push_back("Td\t" + f[1] + "\t" + f[2]);
        } else if (k == "F") {
            f[0] = "f";
            out.push_back(Join(f));
        } else if (k == "TJ" && f.size() == 2) {
            std::string array;
            // Takes off the outer brackets and splits at blanks, so [kw:x -20 kw:y 3] comes out as
            // [-20 3]; an array of nothing but bare words becomes [].
            std::istringstream tokens(f[1].substr(1, f[1].size() - 2));
            for (std::string t; tokens >> t;)
                if (t.rfind("kw:", 0) != 0)
                    array += (array.empty() ? "" : " ") + t;
            out.push_back("TJ\t[" + array + "]");
        } else if ((k == "Tr" || k == "J" || k == "j") && f.size() == 2) {
            out.push_back(k + "\t" + Truncated(f[1]));
        } else {
            out.push_back(line);
        }
    }
    return out;
}

// Tokens compare as numbers when both are: reals are written back with ten
// decimals, and the TJ and Tz factors are applied and undone.
bool SameLine(const std::string& a, const std::string& b)
{
    // Equal text needs no conversion, and this settles most operators without operands or with
    // plain integers.
    if (a == b)
        return true;
    // The brackets become blanks because [1 or 2] would not convert as a number; s is a copy, so
    // the caller's line keeps its form.
    auto tokens = [](std::string s) {
        for (char& c : s)
            if (c == '\t' || c == '[' || c == ']')
                c = ' ';
        std::vector<std::string> out;
        std::istringstream in(s);
        for (std::string t; in >> t;)
            out.push_back(t);
        return out;
    };
    const auto ta = tokens(a), tb = tokens(b);
    if (ta.size() != tb.size())
        return false;
    for (std::size_t i = 0; i < ta.size(); ++i) {
        if (ta[i] == tb[i])
            continue;
        char* endA = nullptr;
        char* endB = nullptr;
        const double x = std::strtod(ta[i].c_str(), &endA);
        const double y = std::strtod(tb[i].c_str(), &endB);
        // A token counts as a number only if strtod read something and stopped at its end. Names
        // and strings thus have to match exactly in the test above, and 12x against 12 is a
        // difference.
        if (*endA || *endB || endA == ta[i].c_str() || endB == tb[i].c_str())
            return false;
        // The allowance is 1e-9 up to a magnitude of 1 and grows with the first value beyond it:
        // 1000 may differ by 1e-6.
        if (std::fabs(x - y) > 1e-9 * std::max(1.0, std::fabs(x)))
            return false;
    }
    return true;
}

// The tokenizer's own operators of the content, in the typed layer's form:
// where they differ from pikepdf, the tokenizer's corpus test names the rule.
Lines Tokenized(const std::string& content, int minor)
{
    COS::Content::Testing::RecordingConsumer consumer;
    // The consumer lives outside the try block, so the operators recorded before an error remain
    // and are still returned; the error itself does not matter to the comparison.
    try {
        COS::Content::Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), minor, false);
        reader.Enumerate(consumer);
    } catch (const Quelm::Errors&) {
    }
    Lines lines;
    for (const COS::Content::Operator& op : consumer.Operators()) {
        if (op.IsInlineImage()) {
            lines.push_back(op.Keyword);
            continue;
        }
        std::vector<std::string> fields{COS::Testing::Esc(op.Keyword)};
        for (const COS::ObjectPtr& operand : op.Operands)
            fields.push_back(COS::Testing::Canon(*operand));
        lines.push_back(Join(fields));
    }
    // The tokenizer keeps shorthands such as Tj and TD as they stand in the content, so its lines
    // need the same rewriting as pikepdf's before they can be held against the typed ones.
    return Rewrite(lines);
}

// An empty list is a prefix of anything, so a page that failed at its first operator passes here;
// the caller decides by the error text whether that is enough.
bool SamePrefix(const Lines& ours, const Lines& other)
{
    if (ours.size() > other.size())
        return false;
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (!SameLine(ours[i], other[i]))
            return false;
    return true;
}

TEST(ContentStreamCorpusTest, TypedOperatorsMatchPikepdfAndSurviveTheWriter)
{
    const std::string dir = COS_CONTENT_CORPUS_DIR;
    const std::vector<Page> pages = ReadIndex(dir);
    // Without this an empty index would let the loop run over nothing and the test pass.
    ASSERT_GT(pages.size(), 500u) << "no oracle in " << dir << ": run through ctest (fixture cos_content_corpus)";

    int compared = 0, identical = 0, noOracle = 0;
    std::map<std::string, int> explained;
    for (const Page& p : pages) {
        const std::string content = ReadFile(dir + "/" + p.id + ".bin");
        Operators list;
        std::string error;
        try {
            ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&content), p.minor, list);
        } catch (const Quelm::Errors& errors) {
            // The last frame as code, function and line. The classification further down searches
            // this text for function names and for the word from, so its layout is part of that
            // logic.
            error = errors.back().Code + " from " + errors.back().Function + ":" + std::to_string(errors.back().Line);
        }

        // Written back and parsed again: the same operators (also for the
        // operators before a failure).
        std::string written;
        Operators again;
        try {
            WriteContentStream(list, p.minor, {1, 100, 0, false}, std::make_shared<IO::StringBuffer>(&written));
            ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&written), p.minor, again);
            // Compared as exact text, without the tolerance of SameLine: a second trip through
            // writer and parser must not change a number at all.
            EXPECT_EQ(Canonical(again), Canonical(list)) << p.file << " page " << p.page << " written back";
        } catch (const Quelm::Errors& errors) {
            // The inline-image encoder refuses a mask that names a colour
            // space (the typed operator keeps what the file gave).
            if (errors.back().Function == std::string("Zorvane::Folian::COS::Content::Encoder::Consume") &&
                errors.back().Line == 173) {
                // The case is recognised by the encoder's function name and line number, so when
                // that line moves in the encoder, the 173 has to follow or these pages turn into
                // failures.
                ++explained["written back: the encoder refuses an image mask with a colour space"];
            } else {
                // Writer and second parse share one try block, so the error may come from either.
                ADD_FAILURE() << p.file << " page " << p.page << ": writing back raised " << errors.back().Code
                              << " from " << errors.back().Function << ":" << errors.back().Line;
            }
        }

        // Such a page has already been through the write and parse above; only the comparison with
        // pikepdf is skipped.
        if (p.status == "oracle-failed") {
            ++noOracle;
            continue;
        }
        ++compared;
        const Lines ours = Canonical(list);
        const Lines expected = Rewrite(SplitLines(ReadFile(dir + "/" + p.id + ".ops")));
        bool same = error.empty() && ours.size() == expected.size();
        for (std::size_t i = 0; same && i < ours.size(); ++i)
            same = SameLine(ours[i], expected[i]);
        if (same) {
            ++identical;
            continue;
        }
        // The first operator that differs, or the shorter length if one list is the beginning of
        // the other.
        std::size_t k = 0;
        while (k < ours.size() && k < expected.size() && SameLine(ours[k], expected[k]))
            ++k;
        auto at = [](const Lines& v, std::size_t i) { return i < v.size() ? v[i].substr(0, 200) : "<end>"; };
        // The tokenizer's rules, each explained by its own corpus test.
        const Lines tokenized = Tokenized(content, p.minor);
        // Without an error both lists must have the same length, so the whole page agrees with the
        // tokenizer. After an error a prefix will do, but only if the last frame came from the COS
        // reader; errors of the typed layer go on to the next test.
        if (SamePrefix(ours, tokenized) && (error.empty() ? ours.size() == tokenized.size()
                                                          : error.find(" from Zorvane::Folian::COS::Reader") != std::string::npos)) {
            ++explained["the content tokenizer's own rules (its corpus test explains them against qpdf)"];
            continue;
        }
        // The exact operand counts and kinds, the number conversion and the
        // inline-image decoder: a page whose operator breaks them fails
        // whole, after the operators before it.
        if (!error.empty() && k == ours.size()) {
            // Every operator before the error agreed with pikepdf's, so only the failing one needs
            // a reason. The order matters: operand checks first, then number conversion, and
            // whatever is left is counted as an image failure.
            const std::string rule =
                error.find("ADP::Content::Operator_") != std::string::npos
                    ? "an operator with operands of the wrong count or kind fails the page"
                : error.find("Str2Double") != std::string::npos || error.find("ToDouble") != std::string::npos
                    ? "an operand that is no number fails its conversion, which propagates"
                    : "an inline image whose data does not decode fails the page";
            ++explained[rule];
            std::printf("  %s page %s: %s at operator %zu: %s\n", p.file.c_str(), p.page.c_str(), error.c_str(), k,
                        at(expected, k).c_str());
            continue;
        }
        // No rule accounts for the page, so it fails the test with the first differing operator of
        // each side.
        ADD_FAILURE() << "unexplained difference on " << p.file << " page " << p.page << " (" << p.id << ")"
                      << (error.empty() ? "" : ", ours raised " + error) << "\n  operator " << k << "\n  ours "
                      << at(ours, k) << "\n  pikepdf " << at(expected, k);
    }
    std::printf("typed operators vs pikepdf: %d of %d pages identical (%.2f%%), %d without oracle\n", identical,
                compared, compared ? 100.0 * identical / compared : 0.0, noOracle);
    for (const auto& [name, count] : explained)
        std::printf("  %3d page(s): %s\n", count, name.c_str());
    // At least 99 percent in whole numbers: of 1000 compared pages 990 must be identical.
    // Explained pages do not count as identical, so a growing number of them fails the test as
    // well.
    EXPECT_GE(identical * 100, compared * 99);
}

// A bounded mutation run: corpus pages with bytes overwritten, dropped or
// repeated must parse or raise error frames, never crash or hang (run it
// in the sanitizer build). Deterministic: a fixed seed.
TEST(ContentStreamCorpusTest, MutatedContentRaisesOnlyErrorFrames)
{
    const std::string dir = COS_CONTENT_CORPUS_DIR;
    const std::vector<Page> pages = ReadIndex(dir);
    ASSERT_GT(pages.size(), 500u) << "no oracle in " << dir;
    // The shifts and exclusive ors below turn zero into zero for ever, so the seed must not be
    // zero.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // All draws advance the one state, so adding or removing a call changes every later mutation
    // of the run.
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const char kTokens[] = "[]<>()/ \n0.-BIDEqQcmTJ\"'";
    int runs = 0, raised = 0;
    // Every 8th page, small pages whole and large ones cut to 64 KB, a few
    // variants each.
    for (std::size_t i = 0; i < pages.size(); i += 8) {
        std::string original = ReadFile(dir + "/" + pages[i].id + ".bin");
        if (original.size() > 65536)
            original.resize(65536);
        // An empty content would make the modulo below divide by zero.
        if (original.empty())
            continue;
        for (int variant = 0; variant < 6; ++variant) {
            // Each variant starts again from the original, with one edit more than the last: 1 to
            // 6 edits, 21 per page.
            std::string content = original;
            for (int edit = 0; edit < 1 + variant; ++edit) {
                const std::size_t at = next() % content.size();
                switch (next() % 3) {
                case 0:
                    // Half of the overwrites take a byte that means something in content syntax,
                    // the others any byte value; the minus one leaves out the array's closing
                    // null.
                    content[at] = (next() & 1) ? kTokens[next() % (sizeof kTokens - 1)] : static_cast<char>(next());
                    break;
                case 1:
                    // Drops 1 to 16 bytes, fewer at the end of the content, where erase stops by
                    // itself.
                    content.erase(at, 1 + next() % 16);
                    break;
                default:
                    // Repeats up to 64 bytes in place; substr makes a copy first, so the string is
                    // not read while it grows.
                    content.insert(at, content.substr(at, 1 + next() % 64));
                    break;
                }
                // The next edit takes a position modulo the size, so one byte is put back when an
                // edit has removed everything.
                if (content.empty())
                    content = "q";
            }
            ++runs;
            Operators list;
            try {
                ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&content), pages[i].minor, list);
                // Reached only if the parse raised nothing; a list cut short by an error is not
                // written here.
                std::string written;
                WriteContentStream(list, pages[i].minor, {1, 100, 0, false},
                                   std::make_shared<IO::StringBuffer>(&written));
            } catch (const Quelm::Errors& errors) {
                // Only Quelm::Errors is caught, so an exception of another type leaves the body
                // and fails the test. An error without frames is a failure too.
                EXPECT_FALSE(errors.empty());
                ++raised;
            }
        }
    }
    std::printf("mutation run: %d mutated contents, %d raised error frames\n", runs, raised);
}

// The tolerant parse's quick read against its plain read on every corpus
// page, and on the same mutations as above: the same operators bit for
// bit, the same stamps, skips, first error and end.
TEST(ContentStreamCorpusTest, QuickAndPlainReadsAgreeOnEveryPage)
{
    const std::string dir = COS_CONTENT_CORPUS_DIR;
    const std::vector<Page> pages = ReadIndex(dir);
    ASSERT_GT(pages.size(), 500u) << "no oracle in " << dir;
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // Compared with the set of the mutation run, this one adds the backslash, the number sign, the
    // plus and the letters f and d, and holds T twice, so that it is drawn twice as often.
    const char kTokens[] = "[]<>()/\\# \n0.-+BIDEqQcmTJfTd\"'";
    std::size_t compared = 0, bytes = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string original = ReadFile(dir + "/" + pages[i].id + ".bin");
        // The unchanged page always comes first and in full length; only the mutated copies start
        // from the first 64 KB.
        std::vector<std::string> contents{original};
        if (i % 8 == 0 && !original.empty()) {
            const std::string cut = original.substr(0, 65536);
            for (int variant = 0; variant < 4; ++variant) {
                std::string content = cut;
                // Deleting may use up a short content, which ends the edits early; the empty
                // result is passed over in the loop below.
                for (int edit = 0; edit < 1 + variant && !content.empty(); ++edit) {
                    const std::size_t at = next() % content.size();
                    if (next() % 2)
                        content[at] = kTokens[next() % (sizeof kTokens - 1)];
                    else
                        content.erase(at, 1 + next() % 16);
                }
                contents.push_back(content);
            }
        }
        for (const std::string& content : contents) {
            if (content.empty())
                continue;
            // Both reads give their outcome as one text, so comparing two strings covers
            // operators, stamps, skips, error and end together.
            const std::string quick = Testing::TolerantRead(content, pages[i].minor, ContentRead::Quick);
            const std::string plain = Testing::TolerantRead(content, pages[i].minor, ContentRead::Plain);
            if (quick != plain) {
                std::size_t k = 0;
                while (k < quick.size() && k < plain.size() && quick[k] == plain[k])
                    ++k;
                const std::size_t from = quick.rfind('\n', k) == std::string::npos ? 0 : quick.rfind('\n', k) + 1;
                ADD_FAILURE() << pages[i].file << " page " << pages[i].page << " (" << pages[i].id
                              << "): the reads differ at\n  quick " << quick.substr(from, 160) << "\n  plain "
                              << plain.substr(from, 160);
            }
            ++compared;
            bytes += content.size();
        }
    }
    std::printf("quick and plain reads: %zu contents (%zu bytes) compared\n", compared, bytes);
    // Only the mutated copies can lift the count above the number of pages, so this fails if they
    // were not made: 800 pages give at most 800 originals and 100 times 4 copies.
    EXPECT_GT(compared, pages.size());
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
