// Every annotation, widget and action of the corpus files that qpdf checks
// as ok or with warnings, as the probe's --interactive mode reads them
// through the typed pages (AnnotationWalk.cpp), against pikepdf's reading
// of the same entries (annotation_oracle.py): the lines of each file are
// equal as multisets, numbers within 1e-9. The links' URIs equal
// `pdfinfo -url` page by page.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/corpus/ProbeRunner.h"
#include "folian/filters/corpus/CorpusFiles.h"

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Cells(const std::string& line)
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
    const std::vector<std::string> x = Cells(a), y = Cells(b);
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] == y[i])
            continue;
        char* endX = nullptr;
        char* endY = nullptr;
        const double u = std::strtod(x[i].c_str(), &endX);
        const double v = std::strtod(y[i].c_str(), &endY);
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

std::string Unescaped(const std::string& text)
{
    if (text == "\"\"")
        return {};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

struct Oracle {
    std::vector<std::string> Files;
    std::map<std::string, std::vector<std::string>> Lines;
    std::map<std::string, std::vector<std::string>> Urls; // "page URL"
    std::vector<std::string> UrlFiles;
};

Oracle ReadOracle()
{
    Oracle oracle;
    std::ifstream in(fs::path(ADP_ANNOTATION_ORACLE_DIR) / "annotations.tsv");
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string first = line.substr(0, tab);
        if (first == "file")
            oracle.Files.push_back(line.substr(tab + 1));
        else if (first != "skip")
            oracle.Lines[first].push_back(line.substr(tab + 1));
    }
    std::ifstream urls(fs::path(ADP_ANNOTATION_ORACLE_DIR) / "urls.tsv");
    for (std::string line; std::getline(urls, line);) {
        const std::vector<std::string> c = Cells(line);
        if (c.size() == 2 && c[0] == "file")
            oracle.UrlFiles.push_back(c[1]);
        else if (c.size() == 3)
            oracle.Urls[c[0]].push_back(c[1] + " " + c[2]);
    }
    return oracle;
}

TEST(AnnotationCorpus, LinesEqualPikepdfAndLinksEqualPdfinfo)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const Oracle oracle = ReadOracle();
    ASSERT_GT(oracle.Files.size(), 250u) << "the oracle read too few files";
    const std::multimap<std::string, std::string> passwords = COS::Testing::ReadPasswords(corpus);
    const std::map<std::string, COS::Testing::CorpusEntry> manifest = COS::Testing::ReadManifest(corpus);
    std::vector<std::vector<std::string>> args;
    for (const std::string& file : oracle.Files) {
        args.push_back({"--interactive", (corpus / file).string()});
        if (const auto it = passwords.find(file); it != passwords.end())
            args.back().push_back(it->second);
    }
    const fs::path scratch = fs::path(PLOTMERE_BINARY_DIR) / "annotation-probe";
    const std::vector<COS::Testing::ProbeResult> results = COS::Testing::RunProbes(
        CORPUS_PROBE_PATH, args, scratch, Folian::Testing::CpuLimit(20), Folian::Testing::ChildJobs(CORPUS_CHILDREN));

    std::vector<std::string> failures;
    long compared = 0, links = 0, urls = 0, refused = 0;
    std::map<std::string, std::vector<std::string>> ourUrls;
    for (std::size_t i = 0; i < oracle.Files.size(); ++i) {
        const std::string& file = oracle.Files[i];
        if (results[i].End != COS::Testing::ProbeResult::Exited) {
            failures.push_back(file + ": the probe " + (results[i].Death.empty() ? "did not end" : results[i].Death));
            continue;
        }
        std::vector<std::string> ours;
        bool refusedHere = false;
        std::ifstream out(COS::Testing::ProbeOutput(scratch, i));
        for (std::string line; std::getline(out, line);) {
            const std::vector<std::string> c = Cells(line);
            if (c.empty())
                continue;
            // A file the library does not open: of the files qpdf checks as
            // ok only the refusals of PDF 2.0 and AES-256 (the corpus walk's
            // rule); files with qpdf's warnings may fail to open.
            if (c[0] == "error") {
                const bool known = c.size() > 3 && (c[2] == "Zorvane::Folian::COS::Document::Document" ||
                                                    c[2] == "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentOpen");
                const auto m = manifest.find(file);
                if (!refusedHere && !known && m != manifest.end() && m->second.QpdfCheck == "ok")
                    failures.push_back(file + ": " + line);
                refusedHere = true;
                continue;
            }
            if (c[0] == "annot" || c[0] == "widget" || c[0] == "action")
                ours.push_back(line);
            if (c[0] == "annot" && c.size() == 14 && c[3] == "Link") {
                ++links;
                if (c[12] != "-")
                    ourUrls[file].push_back(c[1] + " " + Unescaped(c[12]));
            }
        }
        if (refusedHere) {
            ++refused;
            continue;
        }
        const auto expected = oracle.Lines.find(file);
        const std::vector<std::string> theirs =
            expected == oracle.Lines.end() ? std::vector<std::string>() : expected->second;
        compared += static_cast<long>(theirs.size());
        for (const std::string& difference : Unmatched(ours, theirs))
            failures.push_back(file + ": " + difference);
    }
    for (const std::string& file : oracle.UrlFiles) {
        std::vector<std::string> ours = ourUrls[file];
        std::vector<std::string> theirs = oracle.Urls.count(file) ? oracle.Urls.at(file) : std::vector<std::string>();
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        urls += static_cast<long>(theirs.size());
        if (ours != theirs && !(refused && ours.empty()))
            failures.push_back(file + ": links' URIs differ from pdfinfo -url (" + std::to_string(ours.size()) +
                               " against " + std::to_string(theirs.size()) + ")");
    }
    std::cout << "annotations: " << compared << " lines compared over " << oracle.Files.size() << " files, " << links
              << " links, " << urls << " URIs against pdfinfo, " << refused << " files the library does not open\n";
    // A comparison that skipped its files would pass empty.
    EXPECT_GT(compared, 1500);
    EXPECT_GT(links, 300);
    EXPECT_GT(urls, 50);
    // The PDF 2.0 and AES-256 files, and damaged ones qpdf reads with warnings.
    EXPECT_LE(refused, 15);
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

} // namespace
} // namespace Zorvane::Folian::ADP
