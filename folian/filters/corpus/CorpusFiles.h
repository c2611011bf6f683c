#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Zorvane::Folian::COS::Testing {

// One row of the corpus manifest.
struct CorpusEntry {
    std::string QpdfPages;
    bool Encrypted = false;
    std::string Password; // "(none)" when qpdf needed none
    std::string QpdfCheck; // ok, warnings, error
};

// $PLOTMERE_CORPUS_DIR, else ../shared/corpus beside the sources.
std::filesystem::path CorpusDir();
// file (relative to the corpus folder) -> its manifest row.
std::map<std::string, CorpusEntry> ReadManifest(const std::filesystem::path& corpus);
// file -> each known password, in the order listed.
std::multimap<std::string, std::string> ReadPasswords(const std::filesystem::path& corpus);
// Every PDF under the folder, relative and sorted.
std::vector<std::string> CorpusFiles(const std::filesystem::path& corpus);

} // namespace Zorvane::Folian::COS::Testing
