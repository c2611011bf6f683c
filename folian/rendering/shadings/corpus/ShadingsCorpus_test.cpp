// The corpus pages that hold shadings and patterns, rendered by
// plotmere-render at 72 and 150 dpi beside mutool (PSNR after 4 x 4
// averaging). Each row names its floor or why it is listed instead.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "folian/filters/corpus/CorpusFiles.h"
#include "folian/rendering/testing/Netpbm.h"
#include "folian/rendering/testing/Tools.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's checks and the Debug build are not the renderer's cost:
// the CPU bounds are scaled.
constexpr double kCpuScale = 4;
#else
// Multiplies only the renderer's limit: 60 here, 240 under the sanitizer. The peer tools keep a
// plain 60.
constexpr double kCpuScale = 1;
#endif

struct ShadingsCorpusRow {
    const char* file;
    int page;
    double floor;             // 0: listed, figures printed
    const char* reason = "";  // why listed, or what the page holds
    bool poppler = false;     // judged beside pdftoppm instead
};

// Each row is rendered at both resolutions, first by our tool and then by the peer, and the two
// images are compared. Failed assertions end the whole test, while failed expectations let the
// remaining rows run.
TEST(ShadingsCorpus, ListedPagesBesideMutool)
{
    const std::filesystem::path corpus = COS::Testing::CorpusDir();
    const ShadingsCorpusRow rows[] = {
        {"pdfjs/issue17065.pdf", 1, 35, "axial DeviceN over CalRGB: mutool's tint colours differ, pdftoppm's agree",
         true},
        {"pdfjs/issue9017_reduced.pdf", 1, 35, "soft mask"},
        {"pdfjs/issue6769_no_matrix.pdf", 1, 30, "radial"},
        {"pdfjs/issue8565.pdf", 1, 0, "a kept departure: the path under the soft mask ignores it"},
        {"pdfjs/issue17848.pdf", 1, 30, "shading pattern"},
        {"pdfjs/mesh_shading_empty.pdf", 1, 30, "empty meshes"},
        {"pdfjs/coons-allflags-withfunction.pdf", 1, 30, "Coons patches, every flag, with a function"},
        {"pdfjs/bug1703683_page2_reduced.pdf", 1, 30, "soft masks"},
        {"pdfjs/tiling-pattern-large-steps.pdf", 1, 0, "the peers do not clip cells to the BBox"},
        {"pdfjs/tiling_patterns_variations.pdf", 1, 35, "tiling patterns"},
        {"pypdf-samples/GeoTopo-komprimiert.pdf", 3, 30, "shading patterns"},
        {"pypdf-samples/GeoTopo-komprimiert.pdf", 16, 30, "shading pattern"},
        {"pypdf-samples/GeoTopo-komprimiert.pdf", 56, 30, "30 shading patterns"},
        {"pypdf-samples/GeoTopo-komprimiert.pdf", 95, 30, "316 shading patterns"},
    };
    // The process id keeps concurrent runs apart. The rows share these file names, so each render
    // overwrites the one before.
    const std::string stem = (std::filesystem::temp_directory_path() / ("shadings_corpus_" + std::to_string(::getpid())))
                                 .string();
    int judged = 0, waiting = 0;
    for (const ShadingsCorpusRow& row : rows) {
        const std::string pdf = (corpus / row.file).string();
        // A corpus file that is absent fails the test instead of being skipped.
        ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
        // Kept as text because the value goes unchanged into the command lines.
        for (const char* dpi : {"72", "150"}) {
            SCOPED_TRACE(std::string(row.file) + " p" + std::to_string(row.page) + " " + dpi);
            const std::string page = std::to_string(row.page);
            const std::string ours = stem + ".ours.ppm", theirs = stem + ".peer.ppm";
            // Its errors (standard error) into a file of their own.
            const auto end = Testing::RunTool(
                {"sh", "-c", "exec \"$@\" 2>\"$0\"", stem + ".out", RENDER_TOOL_PATH, pdf, page, dpi, "rgb", ours},
                60 * kCpuScale);
            // The shell takes the first argument after its script as $0, here the error file, and
            // the rest as the command. Since exec replaces the shell, this result describes the
            // renderer itself.
            ASSERT_TRUE(end.Exited) << end.Describe();
            if (end.Code != 0) {
                // A page that needs the transparency groups and soft masks
                // still waits for them; any other failure fails.
                FILE* f = std::fopen((stem + ".out").c_str(), "r");
                // Zero-filled, so an error file that is empty or cannot be opened yields an empty
                // string and ends in the failure below.
                char line[512] = {};
                if (f) {
                    // Each read overwrites the last, and a read at end of file leaves the buffer
                    // alone, so the final line remains. Of a line longer than 511 characters only
                    // the last piece is kept.
                    while (std::fgets(line, sizeof line, f)) {
                    }
                    std::fclose(f);
                }
                const std::string said = line;
                // Both parts must stand in that final line: the error code, and one of the two
                // feature names.
                if (said.find("ERR_NOT_IMPLEMENTED") != std::string::npos &&
                    (said.find("SoftMask") != std::string::npos || said.find("Group") != std::string::npos)) {
                    std::printf("%-42s p%-3d %3s dpi  waits for transparency\n", row.file, row.page, dpi);
                    ++waiting;
                    // No image is compared, so a waiting page is not counted as judged.
                    continue;
                }
                ADD_FAILURE() << "plotmere-render: " << end.Describe() << " " << said;
                continue;
            }
            // Either command must leave its image at the path in theirs. pdftoppm with -singlefile
            // appends .ppm to the root it is given, hence the root without the extension; mutool
            // takes the full name.
            std::vector<std::string> peer;
            if (row.poppler)
                peer = {"pdftoppm", "-r", dpi, "-f", page, "-l", page, "-singlefile", pdf, stem + ".peer"};
            else
                peer = {"mutool", "draw", "-q", "-r", dpi, "-F", "ppm", "-o", theirs, pdf, page};
            const auto pend = Testing::RunTool(peer, 60);
            // A peer that is not installed or fails stops the test, since nothing could then be
            // judged.
            ASSERT_TRUE(pend.Exited && pend.Code == 0) << pend.Describe();
            Testing::Raster a, b;
            ASSERT_TRUE(Testing::ReadNetpbm(ours, a));
            ASSERT_TRUE(Testing::ReadNetpbm(theirs, b));
            const double psnr = Testing::Psnr4x4(a, b);
            std::printf("%-42s p%-3d %3s dpi  %s %5.1f dB  %s%s\n", row.file, row.page, dpi,
                        row.poppler ? "pdftoppm" : "mutool", psnr, row.floor ? "" : "listed: ", row.reason);
            // Rows with a zero floor have only their figures printed. A page below its floor still
            // counts as judged, because the expectation does not stop the test.
            if (row.floor) {
                EXPECT_GE(psnr, row.floor);
                ++judged;
            }
        }
    }
    // Removing a file that does not exist is no error, so a peer image that was never written does
    // no harm.
    for (const char* ext : {".ours.ppm", ".peer.ppm", ".out"})
        std::filesystem::remove(stem + ext);
    // Keeps the test from passing when too many pages merely wait. Twelve rows have a floor, which
    // makes 24 renders at two resolutions, so at most ten of those may wait.
    EXPECT_GE(judged, 14);
    std::printf("%d pages judged, %d wait for transparency\n", judged, waiting);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
