/*
 * Finds the corpus folder, reads its tab-separated tables and lists its PDFs. Both table readers
 * go through ReadTable and use the first column as the key. CorpusFiles yields paths relative to
 * the same folder with forward slashes, so they can be looked up in those maps.
 */
#include "folian/filters/corpus/CorpusFiles.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Zorvane::Folian::COS::Testing {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives no rows and no error. Empty cells inside a row are kept, but
// one after a final tab is lost: "a", tab, tab, "b" gives three cells, while "a", tab gives one.
std::vector<std::vector<std::string>> ReadTable(const fs::path& path)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::stringstream s(line);
        for (std::string cell; std::getline(s, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

} // namespace

fs::path CorpusDir()
{
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("PLOTMERE_CORPUS_DIR"); dir && *dir)
        return dir;
    return fs::path(PLOTMERE_SOURCE_DIR) / ".." / "shared" / "corpus";
}

std::map<std::string, CorpusEntry> ReadManifest(const fs::path& corpus)
{
    std::map<std::string, CorpusEntry> manifest;
    for (const auto& cells : ReadTable(corpus / "manifest.tsv")) {
        if (cells.size() < 5)
            continue;
        // A file listed twice keeps its last row, and only the exact word "yes" marks it
        // encrypted.
        manifest[cells[0]] = CorpusEntry{cells[1], cells[2] == "yes", cells[3], cells[4]};
    }
    return manifest;
}

std::multimap<std::string, std::string> ReadPasswords(const fs::path& corpus)
{
    std::multimap<std::string, std::string> passwords;
    // Entries with equal keys stay in insertion order in a multimap, which keeps the passwords in
    // table order.
    for (const auto& cells : ReadTable(corpus / "passwords.tsv"))
        if (cells.size() >= 2)
            passwords.emplace(cells[0], cells[1]);
    return passwords;
}

std::vector<std::string> CorpusFiles(const fs::path& corpus)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file())
            continue;
        std::string ext = entry.path().extension().string();
        // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".pdf")
            files.push_back(fs::relative(entry.path(), corpus).generic_string());
    }
    // Directory iteration has no fixed order; sorting makes runs comparable.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace Zorvane::Folian::COS::Testing
