// Every corpus page with its content as the typed writer writes it back
// (lossless inline images) renders pixel-identical with the original, and
// qpdf finds nothing wrong with the rewritten content. The pages whose
// written bytes equal the original need no rendering.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/content/ContentStream.h"
#include "folian/adp/corpus/ContentPages.h"
#include "folian/cos/testing/CpuTime.h"
#include "folian/cos/StringBuffer.h"
#include "folian/filters/corpus/CorpusFiles.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using namespace Testing;

// The render script's CPU time with all its tool runs (each bound on its
// own there), far above the some 100 s it takes.
constexpr double kRenderCpuSeconds = 900;

TEST(ContentRenderCorpusTest, RewrittenContentRendersPixelIdentical)
{
    const std::string dir = COS_CONTENT_CORPUS_DIR;
    const std::vector<Page> pages = ReadIndex(dir);
    ASSERT_GT(pages.size(), 500u) << "no oracle in " << dir << ": run through ctest (fixture adp_oracles)";

    const std::filesystem::path written = ADP_RENDER_DIR;
    std::filesystem::remove_all(written);
    std::filesystem::create_directories(written);
    std::map<std::string, std::string> unwritten;
    int unchanged = 0, toRender = 0;
    for (const Page& p : pages) {
        const std::string content = ReadFile(dir + "/" + p.id + ".bin");
        Operators list;
        try {
            ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&content), p.minor, list);
            std::string lossless;
            WriteContentStream(list, p.minor, {0, 100, 1, false}, std::make_shared<IO::StringBuffer>(&lossless));
            if (lossless == content) {
                ++unchanged;
                continue;
            }
            std::ofstream(written / (p.id + ".bin"), std::ios::binary) << lossless;
            ++toRender;
        } catch (const Quelm::Errors& errors) {
            // A failed parse (the operator comparison explains each) or the
            // encoder refusing an image mask with a colour space.
            unwritten[p.id] = errors.back().Code + " from " + errors.back().Function;
        }
    }

    const std::string result = (written / "result.txt").string();
    const auto start = std::chrono::steady_clock::now();
    const Folian::Testing::ChildEnd end = Folian::Testing::RunProgram(
        {PLOTMERE_PIKEPDF_PYTHON_PATH, PLOTMERE_SOURCE_DIR "/folian/adp/testing/render_round_trip.py",
         COS::Testing::CorpusDir().string(), dir, written.string(), result,
         std::to_string(Folian::Testing::ChildJobs(CORPUS_CHILDREN))},
        Folian::Testing::CpuLimit(kRenderCpuSeconds), (written / "render.out").string(),
        (written / "render.err").string());
    std::cout << ReadFile((written / "render.out").string()) << ReadFile((written / "render.err").string());
    ASSERT_TRUE(end.Started && end.Exited && end.Code == 0 && !end.OverTime())
        << "render_round_trip.py: " << end.Describe();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::map<std::string, int> outcomes;
    int files = 0;
    std::istringstream in(ReadFile(result));
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string first, second, rest;
        f >> first >> second;
        std::getline(f, rest);
        if (first == "qpdf") {
            ++files;
            EXPECT_EQ(rest, " ok") << "qpdf --check of " << second << " with its contents rewritten:" << rest;
        } else if (second == "unrendered") {
            // pdftoppm renders not even the original (poppler finds no
            // page in the file).
            ++outcomes["the original does not render either"];
            std::printf("  left out: page %s, pdftoppm cannot render the original\n", first.c_str());
        } else {
            ++outcomes[second];
            EXPECT_EQ(second, "same") << "page " << first << " renders differently after the rewrite";
        }
    }
    std::printf("rewritten content: %d pages rendered identical of %d written in %d files (%.1f s), %d written "
                "byte for byte as read, %zu without a written form\n",
                outcomes["same"], toRender, files, seconds, unchanged, unwritten.size());
    for (const auto& [outcome, count] : outcomes)
        std::printf("  %4d %s\n", count, outcome.c_str());
    for (const auto& [id, why] : unwritten)
        std::printf("  not written: %s, %s\n", id.c_str(), why.c_str());
    EXPECT_EQ(outcomes["same"] + outcomes["the original does not render either"], toRender);
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
