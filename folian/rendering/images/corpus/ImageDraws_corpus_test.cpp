// The corpus's 8-bit DeviceGray and DeviceRGB image XObjects (as pdfimages
// -list names them, the shared listing oracle) drawn 1:1 through the picture
// entry points, against the pixels pdfimages extracts (its PGM and PPM
// output, the pixels of -png), pixel for pixel. pdfimages runs once per
// file that has such an image.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/cos/File.h"
#include "folian/cos/testing/CpuTime.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "folian/rendering/images/corpus/ImageDraws.h"
#include "folian/rendering/testing/Netpbm.h"
#include "folian/rendering/testing/Tools.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

namespace fs = std::filesystem;

// The fewest images the corpus must compare.
constexpr long kFewestCompared = 100;

// ReadRows fills this by position, so the order of the fields matters.
struct ImageDrawsRow {
    int number = 0; // pdfimages' image number: its file name
    std::int64_t object = 0;
    int generation = 0;
    std::string color;
};

// The listing's 8-bit gray and RGB image rows of image XObjects.
std::vector<ImageDrawsRow> ReadRows(const fs::path& path)
{
    std::vector<ImageDrawsRow> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream cells(line);
        std::vector<std::string> f;
        for (std::string cell; cells >> cell;)
            f.push_back(cell);
        // The length test comes first because cells up to f[11] are read; it also drops short
        // lines such as the dashed rule. Inline images have no object number to draw by. A row
        // starting "1 0 image 640 480 rgb 3 8 jpeg no 12 0" is kept as image 0, object 12,
        // generation 0.
        if (f.size() < 12 || f[0] == "page" || f[10] == "[inline]" || f[2] != "image" || f[7] != "8" ||
            (f[5] != "gray" || f[6] != "1") && (f[5] != "rgb" || f[6] != "3"))
            continue;
        rows.push_back({std::atoi(f[1].c_str()), std::atoll(f[10].c_str()), std::atoi(f[11].c_str()), f[5]});
    }
    return rows;
}


// Failures are gathered while the corpus is walked and reported at the end, so one bad file does
// not hide the results of the others. Files that are encrypted, have no listing or have no
// suitable row are passed over without a failure.
TEST(ImageDrawsCorpus, GrayAndRgbImagesEqualPdfimages)
{
    ASSERT_FALSE(Testing::FindTool("pdfimages").empty()) << "pdfimages is missing";
    const fs::path corpus = COS::Testing::CorpusDir();
    const auto manifest = COS::Testing::ReadManifest(corpus);
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path scratch = fs::temp_directory_path() / ("image_draws_" + std::to_string(::getpid()));
    long compared = 0, notExact = 0, files = 0;
    std::vector<std::string> failures;
    for (const auto& [file, entry] : manifest) {
        if (entry.Encrypted)
            continue;
        std::string flat;
        // Listings lie in one flat directory, so "a/b.pdf" is looked up as "a__b.pdf.txt".
        for (char c : file)
            flat += c == '/' ? std::string("__") : std::string(1, c);
        const fs::path listing = fs::path(ADP_IMAGE_LISTS_DIR) / (flat + ".txt");
        if (!fs::exists(listing))
            continue;
        const std::vector<ImageDrawsRow> rows = ReadRows(listing);
        if (rows.empty())
            continue;
        ++files;
        // pdfimages numbers its output from zero for each file, so leftovers of the previous file
        // could be mistaken for this one's images.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        const auto end = Testing::RunTool({"pdfimages", (corpus / file).string(), (scratch / "img").string()}, 60);
        if (!end.Exited || end.Code != 0) {
            failures.push_back(file + ": pdfimages " + end.Describe());
            continue;
        }
        try {
            Quelm::WString path;
            Quelm::U8ToU16((corpus / file).string(), path);
            ADP::Document document(std::make_shared<IO::File>(path), std::make_shared<COS::StandardSecurityHandler>(""),
                                   nullptr);
            // The listing repeats an object that is used several times. Each object is drawn once
            // and kept by its number, while every row is still checked against its own extracted
            // file.
            std::map<std::int64_t, Testing::DrawnImage> drawn;
            for (const ImageDrawsRow& row : rows) {
                const std::string where = file + " object " + std::to_string(row.object) + ": ";
                auto it = drawn.find(row.object);
                if (it == drawn.end())
                    it = drawn.emplace(row.object, Testing::DrawOneToOne(
                                                       document, COS::ObjID(row.object, std::uint16_t(row.generation))))
                             .first;
                const Testing::DrawnImage& ours = it->second;
                if (!ours.error.empty()) {
                    failures.push_back(where + "does not draw: " + ours.error);
                    continue;
                }
                if (!ours.drawn)
                    continue; // beyond the size the walk draws
                // A Decode array, a substituted default space or short data:
                // pdfimages writes something else than the drawing.
                if (!ours.exact) {
                    ++notExact;
                    continue;
                }
                // pdfimages writes some gray images as PPM, R = G = B.
                char name[32];
                // The number is padded to at least three digits: 7 gives "img-007.pgm" and 1234
                // gives "img-1234.pgm".
                std::snprintf(name, sizeof name, "img-%03d.pgm", row.number);
                if (!fs::exists(scratch / name))
                    std::snprintf(name, sizeof name, "img-%03d.ppm", row.number);
                Testing::Raster peer;
                if (!Testing::ReadNetpbm((scratch / name).string(), peer) || peer.depth == 4) {
                    failures.push_back(where + "pdfimages' " + name + " unreadable");
                    continue;
                }
                // Counted before the size check, so an image that fails on its size still counts
                // towards kFewestCompared.
                ++compared;
                const int w = peer.width, h = peer.height, depth = peer.depth;
                const std::vector<std::uint8_t>& theirs = peer.samples;
                // An exact drawing has one or three channels. A three-channel peer is accepted for
                // either; a one-channel peer only for a gray drawing.
                if (w != int(ours.width) || h != int(ours.height) || (depth != ours.channels && depth != 3)) {
                    failures.push_back(where + "size or depth differs");
                    continue;
                }
                long differ = 0;
                const int n = ours.channels;
                // Each pixel counts once, however many of its channels differ. For a gray drawing
                // against a PPM, all three peer channels are held against the single gray value:
                // pixel 2 compares ours[2] with theirs[6], theirs[7] and theirs[8].
                for (std::size_t p = 0; p < std::size_t(w) * h; ++p)
                    for (int c = 0; c < depth; ++c)
                        if (ours.pixels[p * n + (n == 1 ? 0 : c)] != theirs[p * depth + c]) {
                            ++differ;
                            break;
                        }
                if (differ)
                    failures.push_back(where + std::to_string(differ) + " pixels differ from pdfimages");
            }
        } catch (const Quelm::Errors& errors) {
            failures.push_back(file + ": does not open: " + errors.back().Code);
        }
    }
    fs::remove_all(scratch);
    std::cout << "image draws: " << files << " files, " << compared << " images compared, " << notExact
              << " not comparable (Decode, another space, short data)\n";
    // Without this floor the test would pass when every file or image had been skipped.
    EXPECT_GE(compared, kFewestCompared);
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
