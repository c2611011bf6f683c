// The corpus's shadings and patterns against mutool and qpdf: for every
// unencrypted file that qpdf checks as ok, each shading type and pattern kind
// that `mutool info -S -P` reports for an object is what the typed classes
// read for it, and each mesh shading's data equal qpdf's decoding
// (the fixture paint_oracle.py writes both); and every graphics state
// reached from the pages' resources writes back what pikepdf reads, after
// the class's normalisations (the fixture's "?" marks a key written by
// another class, compared by presence only).

#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/corpus/ProbeRunner.h"
#include "folian/filters/corpus/CorpusFiles.h"

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;

// Far above what the probe takes on any corpus file, in the sanitizer build
// too: it only ends a probe that hangs.
constexpr double kProbeCpuSeconds = 60;

// The probe's "paint ..." lines (on its standard error), without their
// prefix.
std::set<std::string> PaintIds(const fs::path& errors)
{
    std::set<std::string> ids;
    std::ifstream in(errors);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("paint ", 0) == 0)
            ids.insert(line.substr(6));
    }
    return ids;
}

TEST(PaintCorpus, ShadingsPatternsAndGraphicsStatesAgreeWithMutoolQpdfAndPikepdf)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const fs::path oracle(ADP_PAINT_ORACLE_DIR);
    ASSERT_TRUE(fs::exists(oracle)) << oracle;
    const fs::path scratch = fs::path(PLOTMERE_BINARY_DIR) / "paint-probe";
    long files = 0, rows = 0;
    std::vector<std::pair<std::string, std::vector<std::string>>> oracles; // file, rows
    for (const fs::directory_entry& entry : fs::directory_iterator(oracle)) {
        std::ifstream in(entry.path());
        std::string file;
        std::getline(in, file);
        std::vector<std::string> expected;
        for (std::string line; std::getline(in, line);)
            expected.push_back(line);
        ++files;
        if (!expected.empty())
            oracles.emplace_back(file, std::move(expected));
    }
    std::vector<std::vector<std::string>> args;
    for (const auto& [file, expected] : oracles)
        args.push_back({(corpus / file).string()});
    COS::Testing::ProbeOptions options;
    options.Environment = {"PLOTMERE_PAINT_IDS=1"};
    options.KeepErrors = true;
    const std::vector<COS::Testing::ProbeResult> results =
        COS::Testing::RunProbes(CORPUS_PROBE_PATH, args, scratch, Folian::Testing::CpuLimit(kProbeCpuSeconds),
                                Folian::Testing::ChildJobs(CORPUS_CHILDREN), options);
    for (std::size_t i = 0; i < oracles.size(); ++i) {
        const auto& [file, expected] = oracles[i];
        EXPECT_EQ(results[i].End, COS::Testing::ProbeResult::Exited)
            << file << ": the probe ended in " << results[i].Outcome() << " " << results[i].Death;
        const std::set<std::string> found = PaintIds(COS::Testing::ProbeErrors(scratch, i));
        // Graphics states: "N G KEY VALUE"; the keys each one writes.
        const auto stateKey = [](const std::string& row) -> std::string {
            const std::size_t g = row.find(" G ");
            if (g == std::string::npos)
                return {};
            const std::size_t end = row.find(' ', g + 3);
            return row.substr(0, end);
        };
        std::set<std::string> states, keys;
        for (const std::string& row : expected) {
            ++rows;
            const std::string key = stateKey(row);
            if (!key.empty()) {
                states.insert(row.substr(0, row.find(' ')));
                keys.insert(key);
                if (row.size() >= 2 && row.compare(row.size() - 2, 2, " ?") == 0) {
                    bool present = false;
                    for (const std::string& f : found)
                        present = present || stateKey(f) == key;
                    EXPECT_TRUE(present) << file << ": no entry for \"" << key << "\"";
                    continue;
                }
            }
            EXPECT_TRUE(found.count(row)) << file << ": mutool, qpdf or pikepdf give \"" << row << "\"";
        }
        for (const std::string& f : found) {
            const std::string key = stateKey(f);
            if (!key.empty() && states.count(f.substr(0, f.find(' '))))
                EXPECT_TRUE(keys.count(key)) << file << ": written but not read by pikepdf: \"" << f << "\"";
        }
    }
    EXPECT_GT(files, 0);
    std::cout << "paint oracle: " << files << " files, " << rows << " rows" << std::endl;
}

} // namespace
} // namespace Zorvane::Folian::ADP
