// Mutated corpus files of under 1 MB, each through document opening, stream
// decoding and the typed document in a child process of its own (the corpus
// probe), several at once: every one must end (in a result or an error)
// within 5 seconds of CPU time and peak under 300 MB. Peak memory and CPU
// time of each child come from wait4 (other work on the cores slows only
// the wall clock, a generous backstop); they are written to
// corpus-mutation-report.tsv in the build folder. A child that crashes,
// hangs or goes over keeps its input in the scratch folder, for the
// regression folder.
//
// PLOTMERE_MUTATION_SEED reruns with other mutations.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/corpus/ProbeRunner.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "folian/filters/corpus/CorpusTools.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory, quarantine and slower code are not the
// library's: the limits are scaled, the figures still recorded.
constexpr long kScale = 4;
#else
constexpr long kScale = 1;
#endif
constexpr long kPeakLimitKiB = 300L * 1024 * kScale;
// The eviction test mode rebuilds every object at each use, about five
// times the work on these files: its bound is for hangs, not for speed.
const double kTimeLimitSeconds = 5.0 * kScale * (Quelm::EvictEveryLoad() ? 4 : 1);
constexpr std::uintmax_t kLargestFile = 1 << 20;
constexpr int kMutationsPerFile = 3;

// Numbers that size claims like to take: zero, negative, just past 16 and
// 32 bits, far beyond.
const char* const kNumbers[] = {"0", "-1", "65536", "99999999", "2147483647", "4294967296", "-2147483648", "1e30"};

// Where the data of each stream begins: codec headers (a JBIG2 page's
// information, a JPEG 2000 SIZ, a JPEG frame) sit in the first bytes.
std::vector<std::size_t> StreamStarts(const std::string& input)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = input.find("stream"); at != std::string::npos; at = input.find("stream", at + 6))
        if (at == 0 || input[at - 1] != 'd')
            starts.push_back(at + 7);
    return starts;
}

// A few edits of one of the kinds that find faults: bytes replaced, bits
// flipped, a number replaced by an extreme one, bytes inserted, a cut. Half
// of them go to the first bytes of a stream's data.
std::string Mutate(std::string input, std::mt19937& random)
{
    const std::vector<std::size_t> starts = StreamStarts(input);
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !input.empty(); ++e) {
        std::size_t at = random() % input.size();
        if (!starts.empty() && random() % 2)
            at = std::min(input.size() - 1, starts[random() % starts.size()] + random() % 64);
        switch (random() % 6) {
        case 0:
        case 1:
            input[at] = static_cast<char>(input[at] ^ (1 << (random() % 8)));
            break;
        case 2:
            input[at] = static_cast<char>(random());
            break;
        case 3: {
            // The next run of digits from here, replaced.
            std::size_t begin = at;
            while (begin < input.size() && !(input[begin] >= '0' && input[begin] <= '9'))
                ++begin;
            std::size_t end = begin;
            while (end < input.size() && input[end] >= '0' && input[end] <= '9')
                ++end;
            if (begin < input.size())
                input.replace(begin, end - begin, kNumbers[random() % std::size(kNumbers)]);
            break;
        }
        case 4:
            input.insert(at, std::string(1 + random() % 8, static_cast<char>(random())));
            break;
        default:
            if (random() % 4 == 0)
                input.resize(std::max<std::size_t>(at, 1));
            else
                input.erase(at, std::min<std::size_t>(1 + random() % 64, input.size() - at));
            break;
        }
    }
    return input;
}

struct Child {
    std::string Source;  // the corpus file it was made from
    std::string Input;   // the mutated file
    std::string Outcome; // ok, error, crash, timeout
    long PeakKiB = 0;
    double CpuSeconds = 0, WallSeconds = 0;
};

// Runs the probe on every input, at most `jobs` at a time; a child past the
// CPU limit is killed (and counts as a timeout).
void RunAll(std::vector<Child>& children, const fs::path& scratch, unsigned jobs)
{
    std::vector<std::vector<std::string>> args;
    for (const Child& c : children)
        args.push_back({c.Input});
    const std::vector<Testing::ProbeResult> results =
        Testing::RunProbes(CORPUS_PROBE_PATH, args, scratch, Folian::Testing::CpuLimit(kTimeLimitSeconds), jobs);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Testing::ProbeResult& r = results[i];
        Child& c = children[i];
        c.CpuSeconds = r.CpuSeconds;
        c.WallSeconds = r.WallSeconds;
        c.PeakKiB = r.PeakKiB;
        c.Outcome = r.End == Testing::ProbeResult::Died ? "crash (" + r.Death + ")" : r.Outcome();
    }
}

TEST(MutatedCorpus, EachFileEndsWithinTimeAndMemory)
{
    const fs::path corpus = Testing::CorpusDir();
    ASSERT_TRUE(fs::exists(corpus / "manifest.tsv")) << corpus;
    const fs::path scratch = fs::path(PLOTMERE_BINARY_DIR) / "corpus-mutations";
    fs::remove_all(scratch);
    fs::create_directories(scratch);

    std::uint32_t seed = 20261215;
    if (const char* s = std::getenv("PLOTMERE_MUTATION_SEED"))
        seed = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    std::mt19937 random(seed);
    std::vector<Child> children;
    for (const std::string& file : Testing::CorpusFiles(corpus)) {
        const fs::path path = corpus / file;
        if (fs::file_size(path) >= kLargestFile)
            continue;
        const std::string bytes = Testing::ReadFileBytes(path);
        for (int m = 0; m < kMutationsPerFile; ++m) {
            Child c;
            c.Source = file;
            c.Input = (scratch / (std::to_string(children.size()) + ".pdf")).string();
            Testing::WriteFileBytes(c.Input, Mutate(bytes, random));
            children.push_back(std::move(c));
        }
    }
    ASSERT_GT(children.size(), 500u);

    const unsigned jobs = Folian::Testing::ChildJobs(CORPUS_CHILDREN);
    RunAll(children, scratch, jobs);

    std::ofstream report(fs::path(PLOTMERE_BINARY_DIR) / "corpus-mutation-report.tsv");
    report << "source\tinput\toutcome\tpeak_kib\tcpu_seconds\twall_seconds\n";
    std::map<std::string, int> counts;
    long peak = 0;
    double slowest = 0;
    std::string peakSource, slowestSource;
    for (const Child& c : children) {
        report << c.Source << '\t' << c.Input << '\t' << c.Outcome << '\t' << c.PeakKiB << '\t' << c.CpuSeconds << '\t'
               << c.WallSeconds << '\n';
        ++counts[c.Outcome.substr(0, c.Outcome.find(' '))];
        if (c.PeakKiB > peak) {
            peak = c.PeakKiB;
            peakSource = c.Source;
        }
        if (c.CpuSeconds > slowest) {
            slowest = c.CpuSeconds;
            slowestSource = c.Source;
        }
        const bool bad = (c.Outcome != "ok" && c.Outcome != "error") || c.PeakKiB >= kPeakLimitKiB ||
                         c.CpuSeconds >= kTimeLimitSeconds;
        if (bad)
            ADD_FAILURE() << c.Input << " (from " << c.Source << "): " << c.Outcome << ", peak " << c.PeakKiB
                          << " KiB, " << c.CpuSeconds << " s of CPU (" << c.WallSeconds << " s)";
        else
            fs::remove(c.Input);
    }
    std::cout << "mutated corpus (seed " << seed << "): " << children.size() << " inputs, " << counts["ok"] << " ok, "
              << counts["error"] << " error, " << counts["crash"] << " crash, " << counts["timeout"]
              << " timeout; largest peak " << peak / 1024 << " MiB (" << peakSource << "), slowest " << slowest
              << " s of CPU (" << slowestSource << "), " << jobs << " at once" << std::endl;
    // The mutations must reach the code: some inputs still open and decode,
    // others are refused.
    EXPECT_GT(counts["ok"], 0);
    EXPECT_GT(counts["error"], 0);
}

} // namespace
} // namespace Zorvane::Folian::COS
