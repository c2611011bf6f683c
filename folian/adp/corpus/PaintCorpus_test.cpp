// The corpus's shadings and patterns against mutool and qpdf: for every
// unencrypted file that qpdf checks as ok, each shading type and pattern kind
// that `mutool info -S -P` reports for an object is what the typed classes
// read for it, and each mesh shading's data equal qpdf's decoding
// (the fixture paint_oracle.py writes both).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/filters/corpus/CorpusFiles.h"

extern char** environ;

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;

// The probe's "paint ..." lines for one file, without their prefix.
std::set<std::string> ProbeIds(const fs::path& file, const fs::path& scratch)
{
    std::vector<std::string> args{CORPUS_PROBE_PATH, file.string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"PLOTMERE_PAINT_IDS=1"};
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    std::set<std::string> ids;
    if (rc != 0)
        return ids;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(scratch);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("paint ", 0) == 0)
            ids.insert(line.substr(6));
    }
    return ids;
}

TEST(PaintCorpus, ShadingTypesPatternKindsAndMeshDataAgreeWithMutoolAndQpdf)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const fs::path oracle(ADP_PAINT_ORACLE_DIR);
    ASSERT_TRUE(fs::exists(oracle)) << oracle;
    const fs::path scratch = fs::path(PLOTMERE_BINARY_DIR) / "paint-probe.err";
    long files = 0, rows = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(oracle)) {
        std::ifstream in(entry.path());
        std::string file;
        std::getline(in, file);
        std::vector<std::string> expected;
        for (std::string line; std::getline(in, line);)
            expected.push_back(line);
        ++files;
        if (expected.empty())
            continue;
        const std::set<std::string> found = ProbeIds(corpus / file, scratch);
        for (const std::string& row : expected) {
            ++rows;
            EXPECT_TRUE(found.count(row)) << file << ": mutool or qpdf give \"" << row << "\"";
        }
    }
    EXPECT_GT(files, 0);
    std::cout << "paint oracle: " << files << " files, " << rows << " rows" << std::endl;
}

} // namespace
} // namespace Zorvane::Folian::ADP
