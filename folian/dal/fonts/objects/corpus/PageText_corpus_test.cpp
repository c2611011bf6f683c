// The text of every corpus page through the font objects against
// `pdftotext -raw -enc UTF-8` (fixture step folian_dal_fonts_page_text_oracle),
// as multisets of characters. A page whose multisets differ passes only when
// the difference is explained by a named rule (kRules); a file that differs
// beyond the rules fails unless listed in KnownExceptions with its reason.
// A file the typed document refuses has no page text: its verdict is
// "unopened", which fails where qpdf checks the file as ok, unless listed
// with its reason; a shard in which no file opens fails. The corpus is
// $PLOTMERE_CORPUS_DIR when set. Each shard writes
// page_text_report.<shard>.tsv into the build folder: one line per file
// with its counts and verdict.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/testing/CpuTime.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "folian/dal/fonts/objects/corpus/PageText.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers::Testing {
namespace {

namespace fs = std::filesystem;

constexpr int kShards = 3;

using Multiset = std::map<char32_t, long>;

std::vector<char32_t> FromU16(const std::u16string& text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            out.push_back(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<char32_t> FromU8(const std::string& text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t value = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(value);
        i += length;
    }
    return out;
}

// Rule "space": white space, control characters and U+FEFF count on neither
// side; pdftotext places its own spaces and line ends.
bool IsSpace(char32_t c)
{
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Rule "bidi": the embedding and mark controls (U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069) count on neither side; pdftotext writes them
// around right-to-left runs.
bool IsBidiControl(char32_t c)
{
    return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Rule "ligature": pdftotext writes the letters of a Latin ligature (U+FB00
// to U+FB06) where the font gives the ligature; both sides are compared
// with the letters.
const char32_t* Ligature(char32_t c)
{
    static const char32_t* const kLetters[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"st", U"st"};
    return c >= 0xFB00 && c <= 0xFB06 ? kLetters[c - 0xFB00] : nullptr;
}

void Add(Multiset& set, const std::vector<char32_t>& text)
{
    for (char32_t c : text) {
        if (IsSpace(c) || IsBidiControl(c))
            continue;
        // Rule "noncharacter": pdftotext writes U+FFFD for a text of
        // U+FFFE or U+FFFF, which the font objects return as they are.
        if (c == 0xFFFE || c == 0xFFFF)
            c = 0xFFFD;
        if (const char32_t* letters = Ligature(c)) {
            for (; *letters; ++letters)
                ++set[*letters];
        } else {
            ++set[c];
        }
    }
}

long Count(const Multiset& set)
{
    long n = 0;
    for (const auto& [c, k] : set)
        n += k;
    return n;
}

// What a has beyond b.
Multiset Minus(const Multiset& a, const Multiset& b)
{
    Multiset out;
    for (const auto& [c, k] : a) {
        const auto found = b.find(c);
        const long rest = k - (found == b.end() ? 0 : found->second);
        if (rest > 0)
            out[c] = rest;
    }
    return out;
}

bool Within(const Multiset& part, const Multiset& whole)
{
    return Minus(part, whole).empty();
}

std::string Show(const Multiset& set, int limit = 12)
{
    std::ostringstream out;
    int shown = 0;
    for (const auto& [c, k] : set) {
        if (shown++ == limit) {
            out << " ...";
            break;
        }
        out << " U+" << std::hex << std::uppercase << static_cast<unsigned long>(c) << std::dec;
        if (k > 1)
            out << "x" << k;
    }
    return out.str();
}

// The rules by which a page's multisets may differ, beyond "space" and
// "ligature", which apply to every comparison.
//   off-page   glyphs wholly outside the crop box are not ours to compare
//              (pdftotext drops them); where pdftotext keeps some near the
//              edge, what it has beyond our on-page text lies within our
//              off-page text.
//   invisible  the page's text shown with render mode 3 that pdftotext
//              leaves out (it keeps it in most files).
//   unmapped   pdftotext's extra characters on a page where our font objects
//              had codes without Unicode text: poppler fills those from
//              glyph names of its own (uniXXXX, gXX, cidXX, Type 3 names).
//   no-tounicode  our characters beyond pdftotext's all come from fonts
//              without a ToUnicode CMap, and pdftotext has others in their
//              place (no more than the codes of those fonts): the text then
//              comes from the encoding's glyph names, the glyph lists and,
//              for a Type 0 font, the CID itself, where poppler reads the
//              program's own cmap, charset and names.
//   annotations  our characters beyond pdftotext's all come from annotation
//              appearances, and pdftotext's beyond ours only on a page with
//              annotations it draws from their values (no appearance
//              stream, or NeedAppearances): poppler makes its own
//              appearances of fields and free-text annotations and leaves
//              some appearances out (pushbuttons among them).
//   private-use  our characters beyond pdftotext's are all private-use
//              values (U+E000 to U+F8FF: the math alternates of TeX
//              extension glyphs, Symbol's private codes), which pdftotext
//              leaves out, with nothing of its own in their place.
struct Verdict {
    bool equal = false, offPage = false, invisible = false, unmapped = false, noToUnicode = false,
         annotations = false, privateUse = false;
    bool Explained() const
    {
        return equal || offPage || invisible || unmapped || noToUnicode || annotations || privateUse;
    }
    const char* Rule() const
    {
        return offPage       ? "off-page"
               : invisible   ? "invisible"
               : unmapped    ? "unmapped"
               : annotations ? "annotations"
               : privateUse  ? "private-use"
                             : "no-tounicode";
    }
};

struct FileResult {
    std::string file;
    long pages = 0, theirPages = 0, ours = 0, theirs = 0, codes = 0, unmapped = 0;
    long equalPages = 0, ruledPages = 0, failedPages = 0;
    std::map<std::string, long> rules;
    std::vector<std::string> failures, notes;
    bool opened = false;
};

Verdict Judge(const PageText& page, const std::string& pdftotext, Multiset& missing, Multiset& extra)
{
    Multiset ours, invisible, offPage, theirs, fallback, annotations;
    Add(fallback, FromU16(page.WithoutToUnicode));
    Add(annotations, FromU16(page.FromAnnotations));
    Add(ours, FromU16(page.Text));
    Add(invisible, FromU16(page.Invisible));
    Add(offPage, FromU16(page.OffPage));
    Add(theirs, FromU8(pdftotext));
    Multiset all = ours;
    for (const auto& [c, k] : invisible)
        all[c] += k;
    Verdict v;
    missing = Minus(all, theirs);
    extra = Minus(theirs, all);
    if (missing.empty() && extra.empty()) {
        v.equal = true;
        return v;
    }
    // Missing characters must be invisible ones; extra ones off-page or
    // from unmapped codes.
    const bool missingInvisible = Within(missing, invisible);
    const bool extraOffPage = Within(extra, offPage);
    if (missing.empty() && extraOffPage) {
        v.offPage = true;
        return v;
    }
    if (missingInvisible && (extra.empty() || extraOffPage)) {
        v.invisible = true;
        return v;
    }
    if ((missing.empty() || missingInvisible) && page.Unmapped > 0 && Count(extra) <= page.Unmapped) {
        v.unmapped = true;
        return v;
    }
    if (!missing.empty() && !extra.empty() && Within(missing, fallback) &&
        Count(extra) <= page.CodesWithoutToUnicode + page.Unmapped) {
        v.noToUnicode = true;
        return v;
    }
    if (Within(missing, annotations) && (extra.empty() || page.RedrawnAnnotations > 0)) {
        v.annotations = true;
        return v;
    }
    v.privateUse = extra.empty() && std::all_of(missing.begin(), missing.end(), [](const auto& entry) {
        return entry.first >= 0xE000 && entry.first <= 0xF8FF;
    });
    return v;
}

// Files that differ beyond the rules, each with its reason.
const std::map<std::string, std::string>& KnownExceptions()
{
    static const std::map<std::string, std::string> known = {
        {"pypdf-samples/google-doc-document.pdf", "the emoji Type 3 fonts' ToUnicode gives plane-15 private-use "
                                                  "values; pdftotext writes regional indicators of its own"},
        {"pdfjs/ZapfDingbats.pdf", "pdftotext has no text for ZapfDingbats a89 to a96, which the Zapf Dingbats "
                                   "glyph list maps to U+2768 to U+2775"},
        {"pdfjs/issue2391-1.pdf", "a Tf with one operand before the text: pdftotext shows nothing of the page; "
                                  "mutool and ours pass the operator over and show the text"},
        {"pypdf-samples/GeoTopo-komprimiert.pdf", "msam10's squaresolid (pages 6 and 13) is U+25A0 in ours and "
                                                  "mutool's text; pdftotext has no text for that glyph name"},
        {"pdfjs/issue18823.pdf", "damaged cross-reference table: pdftotext's repair leaves out annotation text "
                                 "that mutool and ours show"},
    };
    return known;
}

// Files qpdf checks as ok that the typed document refuses, each with its
// reason.
const std::map<std::string, std::string>& KnownRefusals()
{
    static const std::map<std::string, std::string> known = {
        {"pdfjs/bug2009627.pdf", "a PDF 2.0 header: the document opens versions 1.x only"},
        {"qpdf/reuse-xref-stream.pdf", "a PDF 2.0 header: the document opens versions 1.x only"},
        {"pdfjs/pr6531_1.pdf", "AES-256 encryption (V 5, R 6), which the document refuses"},
        {"qpdf/enc-XI-R6,V5,U=wwwww,O=wwwww.pdf", "AES-256 encryption (V 5, R 6), which the document refuses"},
    };
    return known;
}

std::vector<std::string> SplitPages(const std::string& text)
{
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\f', start);
        if (end == std::string::npos)
            break;
        pages.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pages;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

FileResult CompareFile(const fs::path& corpus, const std::string& relative, const std::string& textFile,
                       const std::string& password)
{
    FileResult r;
    r.file = relative;
    const std::vector<std::string> theirs = SplitPages(ReadAll(fs::path(FONT_PAGE_TEXT_ORACLE_DIR) / textFile));
    r.theirPages = static_cast<long>(theirs.size());
    Quelm::WString path;
    Quelm::U8ToU16((corpus / relative).string(), path);
    std::unique_ptr<ADP::Document> document;
    try {
        document = std::make_unique<ADP::Document>(std::make_shared<IO::File>(path),
                                                   std::make_shared<COS::StandardSecurityHandler>(password), nullptr);
    } catch (const Quelm::Errors& errors) {
        r.notes.push_back("does not open: " + errors.back().Code);
        return r;
    }
    r.opened = true;
    Fonts fonts;
    const std::vector<PageText> pages = WalkPageText(*document, fonts);
    r.pages = static_cast<long>(pages.size());
    if (r.pages != r.theirPages)
        r.notes.push_back("pages " + std::to_string(r.pages) + " against pdftotext's " + std::to_string(r.theirPages));
    for (std::size_t i = 0; i < pages.size() && i < theirs.size(); ++i) {
        const PageText& page = pages[i];
        r.codes += page.Codes;
        r.unmapped += page.Unmapped;
        for (const std::string& failure : page.Failures)
            r.notes.push_back("page " + std::to_string(i + 1) + " " + failure);
        Multiset missing, extra;
        const Verdict v = Judge(page, theirs[i], missing, extra);
        Multiset o, t;
        Add(o, FromU16(page.Text));
        Add(t, FromU8(theirs[i]));
        r.ours += Count(o);
        r.theirs += Count(t);
        if (v.equal) {
            ++r.equalPages;
            continue;
        }
        if (v.Explained()) {
            ++r.ruledPages;
            ++r.rules[v.Rule()];
            continue;
        }
        ++r.failedPages;
        if (r.failures.size() < 2)
            r.failures.push_back("page " + std::to_string(i + 1) + ": ours beyond pdftotext's:" + Show(missing) +
                                 "; pdftotext's beyond ours:" + Show(extra));
    }
    return r;
}

class PageTextCorpus : public ::testing::TestWithParam<int> {};

TEST_P(PageTextCorpus, PagesShowPdftotextsText)
{
    const int shard = GetParam();
    const fs::path corpus = COS::Testing::CorpusDir();
    const auto manifest = COS::Testing::ReadManifest(corpus);
    std::ifstream index(fs::path(FONT_PAGE_TEXT_ORACLE_DIR) / "index.tsv");
    ASSERT_TRUE(index) << "no oracle index";
    // A run on another corpus (the junk check below) reports beside it.
    const char* reportDir = std::getenv("PLOTMERE_PAGE_TEXT_REPORT_DIR");
    std::ofstream report(fs::path(reportDir && *reportDir ? reportDir : PLOTMERE_BINARY_DIR) /
                         ("page_text_report." + std::to_string(shard) + ".tsv"));
    report << "file\tpages\tpdftotext_pages\tours\tpdftotext\tcodes\tunmapped\tequal_pages\truled_pages\t"
              "failed_pages\trules\tverdict\tnotes\n";
    long files = 0, equalFiles = 0, ruledFiles = 0, exceptionFiles = 0, failedFiles = 0, unopenedFiles = 0;
    int line = 0;
    for (std::string row; std::getline(index, row); ++line) {
        if (line % kShards != shard)
            continue;
        std::stringstream cells(row);
        std::string relative, number, password;
        std::getline(cells, relative, '\t');
        std::getline(cells, number, '\t');
        std::getline(cells, password, '\t');
        const FileResult r = CompareFile(corpus, relative, number + ".txt", password);
        ++files;
        std::string rules;
        for (const auto& [name, count] : r.rules)
            rules += (rules.empty() ? "" : ",") + name + ":" + std::to_string(count);
        const auto known = KnownExceptions().find(relative);
        const bool differs = r.failedPages > 0 || r.pages != r.theirPages;
        const auto entry = manifest.find(relative);
        const bool qpdfOk = entry != manifest.end() && entry->second.QpdfCheck == "ok";
        const bool listed = known != KnownExceptions().end();
        const bool refusalListed = KnownRefusals().count(relative) > 0;
        const char* verdict = !r.opened && !qpdfOk           ? "unopened"
                              : !r.opened && refusalListed   ? "refused"
                              : !r.opened                    ? "fails"
                              : !differs && r.ruledPages == 0 ? "equal"
                              : !differs                    ? "rules"
                              : listed                      ? "exception"
                                                            : "fails";
        std::string notes;
        for (const std::string& note : r.notes)
            notes += (notes.empty() ? "" : "; ") + note;
        for (const std::string& failure : r.failures)
            notes += (notes.empty() ? "" : "; ") + failure;
        report << r.file << '\t' << r.pages << '\t' << r.theirPages << '\t' << r.ours << '\t' << r.theirs << '\t'
               << r.codes << '\t' << r.unmapped << '\t' << r.equalPages << '\t' << r.ruledPages << '\t'
               << r.failedPages << '\t' << (rules.empty() ? "-" : rules) << '\t' << verdict << '\t'
               << (notes.empty() ? "-" : notes) << '\n';
        // A listing that no longer holds would hide the next fault there.
        if (known != KnownExceptions().end() && std::string(verdict) != "exception")
            ADD_FAILURE() << relative << ": listed as an exception but " << verdict;
        if (std::string(verdict) == "equal")
            ++equalFiles;
        else if (std::string(verdict) == "rules")
            ++ruledFiles;
        else if (std::string(verdict) == "exception")
            ++exceptionFiles;
        else if (std::string(verdict) == "unopened" || std::string(verdict) == "refused")
            ++unopenedFiles;
        else {
            ++failedFiles;
            ADD_FAILURE() << relative << ": " << notes;
        }
    }
    std::cout << "page text, shard " << shard << ": " << files << " files; " << equalFiles << " equal, " << ruledFiles
              << " differing by the rules, " << exceptionFiles << " known exceptions, " << unopenedFiles
              << " that the typed document refuses (qpdf's check not ok, or listed), " << failedFiles << " failing"
              << std::endl;
    // Nothing compared is no pass.
    EXPECT_GT(equalFiles + ruledFiles, 0) << "no file of shard " << shard << " opened and compared";
}

// The comparison pointed at a folder of files that do not open (junk under
// the names of the oracle's files, each checked ok by the manifest there)
// fails, in a child run of this test.
TEST(PageTextCorpusCheck, FailsWhereNoFileOpens)
{
    const fs::path junk = fs::path(PLOTMERE_BINARY_DIR) / ("page_text_junk." + std::to_string(getpid()));
    fs::remove_all(junk);
    std::ifstream index(fs::path(FONT_PAGE_TEXT_ORACLE_DIR) / "index.tsv");
    ASSERT_TRUE(index) << "no oracle index";
    fs::create_directories(junk);
    std::ofstream manifest(junk / "manifest.tsv");
    manifest << "file\tqpdf_pages\tencrypted\tpassword\tqpdf_check\tmutool_pages\n";
    int line = 0;
    for (std::string row; std::getline(index, row); ++line) {
        if (line % kShards != 0)
            continue;
        const std::string relative = row.substr(0, row.find('\t'));
        fs::create_directories((junk / relative).parent_path());
        std::ofstream(junk / relative, std::ios::binary) << "not a PDF file\n";
        manifest << relative << "\t1\tno\t-\tok\t1\n";
    }
    manifest.close();
    ASSERT_GT(line, 0);

    const std::string output = (junk / "run.txt").string();
    Folian::Testing::ChildGroup group(Folian::Testing::CpuLimit(60));
    ASSERT_TRUE(group.Spawn(0, {"/proc/self/exe", "--gtest_filter=Shards/PageTextCorpus.PagesShowPdftotextsText/0"},
                            output, {},
                            {"PLOTMERE_CORPUS_DIR=" + junk.string(), "PLOTMERE_PAGE_TEXT_REPORT_DIR=" + junk.string()}));
    std::size_t tag = 0;
    Folian::Testing::ChildEnd end;
    ASSERT_TRUE(group.Wait(tag, end));
    const std::string text = ReadAll(output);
    EXPECT_TRUE(end.Exited && !end.OverTime()) << end.Describe();
    EXPECT_EQ(end.Code, 1) << text;
    EXPECT_NE(text.find("does not open"), std::string::npos) << text;
    EXPECT_NE(text.find("no file of shard 0 opened"), std::string::npos) << text;
    fs::remove_all(junk);
}

INSTANTIATE_TEST_SUITE_P(Shards, PageTextCorpus, ::testing::Range(0, kShards));

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers::Testing
