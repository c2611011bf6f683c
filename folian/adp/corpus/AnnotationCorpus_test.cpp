// Every annotation, widget and action of the corpus files that qpdf checks
// as ok or with warnings, as the probe's --interactive mode reads them
// through the typed pages (AnnotationWalk.cpp), against pikepdf's reading
// of the same entries (annotation_oracle.py): the lines of each file are
// equal as multisets, numbers within 1e-9. The links' URIs equal
// `pdfinfo -url` page by page.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/corpus/AnnotationWalk.h"
#include "folian/adp/corpus/ProbeRunner.h"
#include "folian/adp/corpus/WrittenCopy.h"
#include "folian/cos/File.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusTools.h"
#include "quelm/Text.h"
#include "folian/filters/corpus/CorpusFiles.h"

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;

// Empty cells between tabs are kept, so positions stay fixed, but an empty cell at the very end is
// lost: "a\t\tb" gives three cells and "a\t" only one. An empty line gives none.
std::vector<std::string> AnnotationCorpusCells(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');)
        cells.push_back(cell);
    return cells;
}

// Two lines agree cell by cell, numbers within 1e-9 of the larger.
bool SameLine(const std::string& a, const std::string& b)
{
    const std::vector<std::string> x = AnnotationCorpusCells(a), y = AnnotationCorpusCells(b);
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Equal text settles the cell at once, so names and other words never need to parse as
        // numbers.
        if (x[i] == y[i])
            continue;
        char* endX = nullptr;
        char* endY = nullptr;
        const double u = std::strtod(x[i].c_str(), &endX);
        const double v = std::strtod(y[i].c_str(), &endY);
        // Both cells must be numbers to their last character, so "12a" fails. Empty cells are
        // excluded by hand, since strtod would read them as a complete 0 and "" would match "0".
        // The floor of 1.0 makes the tolerance absolute for small numbers: 0.5 and 0.5000000005
        // agree, while at 1000 a difference of up to 1e-6 is allowed.
        if (x[i].empty() || y[i].empty() || *endX != '\0' || *endY != '\0' ||
            std::fabs(u - v) > 1e-9 * std::max({1.0, std::fabs(u), std::fabs(v)}))
            return false;
    }
    return true;
}

// What one side holds that the other lacks, matching lines greedily.
std::vector<std::string> Unmatched(std::vector<std::string> ours, std::vector<std::string> theirs)
{
    std::vector<std::string> left;
    // Each line of the other side can be used up only once, so a line that occurs twice here and
    // once there leaves one unmatched.
    std::vector<bool> used(theirs.size(), false);
    for (const std::string& line : ours) {
        bool found = false;
        for (std::size_t i = 0; i < theirs.size() && !found; ++i) {
            if (!used[i] && SameLine(line, theirs[i]))
                used[i] = found = true;
        }
        if (!found)
            left.push_back("ours only: " + line);
    }
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        if (!used[i])
            left.push_back("pikepdf only: " + theirs[i]);
    }
    return left;
}

// Undoes the probe's escaping, in which %41 stands for "A" and a cell holding just two quotation
// marks stands for an empty text.
std::string Unescaped(const std::string& text)
{
    if (text == "\"\"")
        return {};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the percent sign; a shorter tail such as "%4" is copied
        // unchanged. They have to be hex digits, because std::stoi throws when it finds no number.
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            // Skips the two digits; the loop's own step then moves past them.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The expected side of the comparison, keyed by file name. The separate file lists matter because
// a file for which nothing is expected has no entry in the maps but must still be compared, so
// that extra output from the probe is noticed.
struct AnnotationCorpusOracle {
    // The position in this list is also the index of the file's probe run and of its output.
    std::vector<std::string> Files;
    std::map<std::string, std::vector<std::string>> Lines;
    std::map<std::string, std::vector<std::string>> Urls; // "page URL"
    std::vector<std::string> UrlFiles;
    std::map<std::string, std::vector<std::string>> Dests; // "name page kind"
    std::vector<std::string> DestFiles;
    std::map<std::string, std::vector<std::string>> Attachments;
};

// Reads the four tables, telling the rows apart by their first cell and number of cells. A table
// that cannot be opened just yields no rows, so it is the minimum counts in the tests that notice
// its absence.
AnnotationCorpusOracle AnnotationCorpusReadOracle()
{
    AnnotationCorpusOracle oracle;
    std::ifstream in(fs::path(ADP_ANNOTATION_ORACLE_DIR) / "annotations.tsv");
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        // The first cell is either the word "file" or "skip", or a file name. In the last case the
        // rest of the row is kept whole, tabs included, because it is later compared with a
        // complete line of the probe.
        const std::string first = line.substr(0, tab);
        if (first == "file")
            oracle.Files.push_back(line.substr(tab + 1));
        else if (first != "skip")
            oracle.Lines[first].push_back(line.substr(tab + 1));
    }
    std::ifstream urls(fs::path(ADP_ANNOTATION_ORACLE_DIR) / "urls.tsv");
    for (std::string line; std::getline(urls, line);) {
        const std::vector<std::string> c = AnnotationCorpusCells(line);
        if (c.size() == 2 && c[0] == "file")
            oracle.UrlFiles.push_back(c[1]);
        else if (c.size() == 3)
            oracle.Urls[c[0]].push_back(c[1] + " " + c[2]);
    }
    std::ifstream attachments(fs::path(ADP_ANNOTATION_ORACLE_DIR) / "attachments.tsv");
    for (std::string line; std::getline(attachments, line);) {
        const std::vector<std::string> c = AnnotationCorpusCells(line);
        // The lookup alone creates the entry, so a file without expected attachments gets an empty
        // list and is still compared later. Rows that carry a name add it in the next step.
        if (c.size() == 2)
            oracle.Attachments[c[0] == "file" ? c[1] : c[0]];
        if (c.size() == 2 && c[0] != "file")
            oracle.Attachments[c[0]].push_back(c[1]);
    }
    std::ifstream dests(fs::path(ADP_ANNOTATION_ORACLE_DIR) / "dests.tsv");
    for (std::string line; std::getline(dests, line);) {
        const std::vector<std::string> c = AnnotationCorpusCells(line);
        if (c.size() == 2 && c[0] == "file")
            oracle.DestFiles.push_back(c[1]);
        else if (c.size() == 4)
            oracle.Dests[c[0]].push_back(c[1] + " " + c[2] + " " + c[3]);
    }
    return oracle;
}

// Runs the probe over the oracle's files, sorts its output by kind of line, and compares each kind
// with its own table. Most differences are gathered and reported at the end, so one bad file does
// not hide the others.
TEST(AnnotationCorpus, LinesEqualPikepdfAndLinksEqualPdfinfo)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const AnnotationCorpusOracle oracle = AnnotationCorpusReadOracle();
    ASSERT_GT(oracle.Files.size(), 250u) << "the oracle read too few files";
    const std::multimap<std::string, std::string> passwords = COS::Testing::ReadPasswords(corpus);
    const std::map<std::string, COS::Testing::CorpusEntry> manifest = COS::Testing::ReadManifest(corpus);
    std::vector<std::vector<std::string>> args;
    for (const std::string& file : oracle.Files) {
        // The arguments are built in the order of oracle.Files, on which the indexing of the
        // results below depends. Where several passwords are listed for a file, only one is
        // passed.
        args.push_back({"--interactive", (corpus / file).string()});
        if (const auto it = passwords.find(file); it != passwords.end())
            args.back().push_back(it->second);
    }
    const fs::path scratch = fs::path(PLOTMERE_BINARY_DIR) / "annotation-probe";
    // The files are read by a separate probe program with a CPU limit, so a crash or an endless
    // loop becomes one failed result and the test itself goes on.
    const std::vector<COS::Testing::ProbeResult> results = COS::Testing::RunProbes(
        CORPUS_PROBE_PATH, args, scratch, Folian::Testing::CpuLimit(20), Folian::Testing::ChildJobs(CORPUS_CHILDREN));

    std::vector<std::string> failures;
    long compared = 0, links = 0, urls = 0, refused = 0;
    std::map<std::string, std::vector<std::string>> ourUrls, ourDests, ourAttachments;
    std::set<std::string> refusedFiles;
    for (std::size_t i = 0; i < oracle.Files.size(); ++i) {
        const std::string& file = oracle.Files[i];
        // Without a normal exit the output may be cut short, so the file is reported once and its
        // lines are not compared.
        if (results[i].End != COS::Testing::ProbeResult::Exited) {
            failures.push_back(file + ": the probe " + (results[i].Death.empty() ? "did not end" : results[i].Death));
            continue;
        }
        std::vector<std::string> ours;
        bool refusedHere = false;
        std::ifstream out(COS::Testing::ProbeOutput(scratch, i));
        for (std::string line; std::getline(out, line);) {
            const std::vector<std::string> c = AnnotationCorpusCells(line);
            if (c.empty())
                continue;
            // A file the library does not open: of the files qpdf checks as
            // ok only the refusals of PDF 2.0 and AES-256 (the corpus walk's
            // rule); files with qpdf's warnings may fail to open.
            if (c[0] == "error") {
                // The cell count is checked first because the function name is read from the third
                // cell. These two functions are where the expected refusals are raised.
                const bool known = c.size() > 3 && (c[2] == "Zorvane::Folian::COS::Document::Document" ||
                                                    c[2] == "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentOpen");
                const auto m = manifest.find(file);
                // Only the first error line of a file is reported. A file that is not in the
                // manifest, or that qpdf does not check as ok, is let through here but still
                // counts toward the limit on refused files.
                if (!refusedHere && !known && m != manifest.end() && m->second.QpdfCheck == "ok")
                    failures.push_back(file + ": " + line);
                refusedHere = true;
                continue;
            }
            // The line is kept unsplit, since the oracle's rows also begin with the kind once the
            // file name is cut off.
            if (c[0] == "annot" || c[0] == "widget" || c[0] == "action")
                ours.push_back(line);
            if (c[0] == "attach" && c.size() == 3)
                ourAttachments[file].push_back(Unescaped(c[2]));
            // Only the name is unescaped; the three parts are then joined with blanks exactly as
            // the oracle reader joins its cells.
            if (c[0] == "dest" && c.size() == 4)
                ourDests[file].push_back(Unescaped(c[1]) + " " + c[2] + " " + c[3]);
            if (c[0] == "annot" && c.size() == 14 && c[3] == "Link") {
                ++links;
                // A dash marks a link without a URI. Such a link is counted but adds nothing to
                // the comparison with pdfinfo.
                if (c[12] != "-")
                    ourUrls[file].push_back(c[1] + " " + Unescaped(c[12]));
            }
        }
        // Lines written before the error would be an incomplete reading, so the annotation
        // comparison is skipped and the name is kept for the destination check.
        if (refusedHere) {
            ++refused;
            refusedFiles.insert(file);
            continue;
        }
        const auto expected = oracle.Lines.find(file);
        // A file without rows in the table is expected to have no lines, so anything the probe
        // found in it is a failure.
        const std::vector<std::string> theirs =
            expected == oracle.Lines.end() ? std::vector<std::string>() : expected->second;
        compared += static_cast<long>(theirs.size());
        for (const std::string& difference : Unmatched(ours, theirs))
            failures.push_back(file + ": " + difference);
    }
    for (const std::string& file : oracle.UrlFiles) {
        std::vector<std::string> ours = ourUrls[file];
        std::vector<std::string> theirs = oracle.Urls.count(file) ? oracle.Urls.at(file) : std::vector<std::string>();
        // Sorting both sides makes the order of links irrelevant. The page is part of each text,
        // so a URI on the wrong page still differs.
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        urls += static_cast<long>(theirs.size());
        if (ours != theirs && !(refused && ours.empty()))
            failures.push_back(file + ": links' URIs differ from pdfinfo -url (" + std::to_string(ours.size()) +
                               " against " + std::to_string(theirs.size()) + ")");
    }
    // The file attachments' names: pdfdetach -list beyond the EmbeddedFiles tree.
    long attached = 0;
    // Walks the oracle's entries, including those with an empty list, so an unexpected attachment
    // name in a listed file fails as well.
    for (const auto& [file, names] : oracle.Attachments) {
        std::vector<std::string> ours = ourAttachments[file], theirs = names;
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        attached += static_cast<long>(theirs.size());
        EXPECT_EQ(ours, theirs) << file;
    }
    EXPECT_GE(attached, 1);
    // Named destinations: pdfinfo -dests in name, page and kind (names that
    // are not plain ASCII are left out: pdfinfo prints them converted).
    long dests = 0;
    for (const std::string& file : oracle.DestFiles) {
        if (refusedFiles.count(file))
            continue;
        std::vector<std::string> theirs = oracle.Dests.count(file) ? oracle.Dests.at(file) : std::vector<std::string>();
        std::vector<std::string> ours;
        for (const std::string& entry : ourDests[file]) {
            // The cast is needed because char may be signed: a byte such as 0xC3 would then be
            // negative and would pass as less than 0x80.
            const bool ascii = std::all_of(entry.begin(), entry.end(),
                                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            if (ascii)
                ours.push_back(entry);
        }
        // The same filter is applied to the expected side; otherwise every name dropped from ours
        // would show up as a difference.
        std::erase_if(theirs, [](const std::string& entry) {
            return !std::all_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        });
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        dests += static_cast<long>(theirs.size());
        if (ours != theirs) {
            std::vector<std::string> only;
            // Relies on both lists having been sorted above. It collects what only one side holds,
            // and the first such entry goes into the message as a hint.
            std::set_symmetric_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                                          std::back_inserter(only));
            failures.push_back(file + ": named destinations differ from pdfinfo -dests (" +
                               std::to_string(ours.size()) + " against " + std::to_string(theirs.size()) +
                               "), first: " + (only.empty() ? "" : only.front()));
        }
    }
    std::cout << "annotations: " << compared << " lines compared over " << oracle.Files.size() << " files, " << links
              << " links, " << urls << " URIs against pdfinfo, " << dests << " named destinations against pdfinfo, " << refused << " files the library does not open\n";
    // A comparison that skipped its files would pass empty.
    EXPECT_GT(compared, 1500);
    // The lower bounds count what was available to compare, so an empty table or a probe that
    // prints no links fails the test even when no difference was found.
    EXPECT_GT(links, 300);
    EXPECT_GT(urls, 50);
    EXPECT_GT(dests, 1000);
    // The PDF 2.0 and AES-256 files, and damaged ones qpdf reads with warnings.
    EXPECT_LE(refused, 15);
    // Reported last, after the summary has been printed and every file has been looked at.
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

// IO::File is given a Quelm::WString, so the path is converted first. Opening can raise
// Quelm::Errors, which the caller has to expect.
std::unique_ptr<Document> AnnotationCorpusOpen(const fs::path& path)
{
    Quelm::WString wide;
    Quelm::U8ToU16(path.string(), wide);
    return std::make_unique<Document>(std::make_shared<IO::File>(wide),
                                      std::make_shared<COS::StandardSecurityHandler>(std::string()), nullptr);
}

// Every indirect annotation, action and destination of the files with
// annotations, written back into a spliced copy: qpdf checks the copy
// clean, each rewritten value equals the original's or differs by a named
// rule of annotation_rules.py; the copy walks to the same lines and the
// same written forms.
TEST(AnnotationCorpus, WrittenBackCopiesReadTheSame)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const AnnotationCorpusOracle oracle = AnnotationCorpusReadOracle();
    const std::map<std::string, COS::Testing::CorpusEntry> manifest = COS::Testing::ReadManifest(corpus);
    long files = 0, objects = 0, ocgStates = 0, equal = 0, byRules = 0;
    std::map<std::string, long> rules;
    // Only files with at least one expected line are in this map, so files without annotations are
    // not rewritten.
    for (const auto& [file, lines] : oracle.Lines) {
        const auto m = manifest.find(file);
        // Encrypted files and files without a manifest entry are left out; the entry is needed
        // further down for the result of qpdf's check.
        if (m == manifest.end() || m->second.Encrypted || lines.empty())
            continue;
        SCOPED_TRACE(file);
        // Declared outside the try block because the open document is still needed for splicing
        // the copy and for reading the stored objects.
        std::unique_ptr<Document> document;
        Testing::AnnotationWalk walk;
        // Both are set before the walk because the rest of the loop uses what it collects: Written
        // for the copy, Lines for the final comparison.
        walk.KeepWritten = walk.KeepLines = true;
        try {
            document = AnnotationCorpusOpen(corpus / file);
            Testing::WalkAnnotations(*document, walk);
        } catch (const Quelm::Errors&) {
            continue; // a file the library does not open (see the first test)
        }
        if (walk.Written.empty())
            continue;
        // Counted only once there is something to write. The number also names the copy, so it has
        // to be raised before the path is built.
        ++files;
        objects += static_cast<long>(walk.Written.size());
        // The copy: checked by qpdf, each written value against the
        // original's under the named rules of annotation_rules.py.
        const fs::path copy = COS::Testing::FixtureDir("annotation_write_back") / (std::to_string(files) + ".pdf");
        // The last argument tells the check whether the original itself was ok for qpdf.
        const Testing::CopyComparison compared =
            Testing::CheckWrittenCopy(corpus / file, copy, document->GetFileDocument(), walk.Written,
                                      "annotation_rules.py", m->second.QpdfCheck == "ok");
        for (const std::string& failure : compared.Failures)
            ADD_FAILURE() << failure;
        equal += compared.Equal;
        byRules += compared.ByRules;
        for (const auto& [rule, count] : compared.Rules)
            rules[rule] += count;
        for (const auto& [id, object] : walk.Written) {
            // SetOCGState writes its groups back as the references it read.
            const COS::ObjectPtr stored = document->GetFileDocument().ReadIndirectObjectByID(id);
            // The empty key stands for the written object itself, which may be an action; the
            // other two look for an action inside it.
            for (const char* key : {"", "A", "PA"}) {
                const COS::ObjectPtr action = *key ? object->Entries.Get(key) : object;
                const COS::ObjectPtr before = *key ? (stored ? stored->Entries.Get(key) : nullptr) : stored;
                // Skips absent entries and entries that are not dictionaries on either side, such
                // as an action held by reference, and covers a stored object that could not be
                // read.
                if (!action || !action->IsDictionary() || !before || !before->IsDictionary())
                    continue;
                const COS::ObjectPtr s = action->Entries.Get("S");
                if (s && s->IsName() && s->Text == "SetOCGState") {
                    ++ocgStates;
                    // Dumping both sides compares the references as written, in their order, so
                    // replacing a group's reference by its content would show.
                    EXPECT_EQ(COS::Testing::Dump(action->Entries.Get("State")),
                              COS::Testing::Dump(before->Entries.Get("State")))
                        << id.Number;
                }
            }
        }
        // Deliberately not in a try block like the first opening: the original could be opened, so
        // a copy that cannot be is a failure of the test.
        auto again = AnnotationCorpusOpen(copy);
        Testing::AnnotationWalk reread;
        reread.KeepWritten = reread.KeepLines = true;
        Testing::WalkAnnotations(*again, reread);
        // The walk of the copy must give the same lines as the walk of the original, which shows
        // that rewriting lost nothing the walk reports.
        EXPECT_EQ(reread.Lines, walk.Lines);
        // Keyed by object number, which the copy has to preserve for the two walks to be matched.
        std::map<std::int64_t, std::string> forms;
        for (const auto& [id, object] : reread.Written)
            forms[id.Number] = COS::Testing::Dump(object);
        // An object that is missing from the second walk gives an empty text in the map and so
        // fails the comparison under its number.
        for (const auto& [id, object] : walk.Written)
            EXPECT_EQ(forms[id.Number], COS::Testing::Dump(object)) << id.Number;
    }
    std::cout << "annotation write-back: " << objects << " objects in " << files << " spliced copies, " << equal
              << " equal, " << byRules << " equal under rules, " << ocgStates << " SetOCGState actions\n";
    for (const auto& [rule, count] : rules)
        std::cout << "  " << count << "\t" << rule << "\n";
    // Files can be skipped at several points above, so these lower bounds make sure that enough of
    // them were really written back.
    EXPECT_GT(files, 40);
    EXPECT_GT(objects, 500);
    EXPECT_GE(ocgStates, 7);
}

} // namespace
} // namespace Zorvane::Folian::ADP
