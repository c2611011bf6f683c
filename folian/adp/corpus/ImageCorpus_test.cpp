// The image XObjects of the corpus against poppler's pdfimages -list: per
// image object, the size, depth, colour family, stencil and interpolation
// flags and whether a soft mask or a stencil mask goes with it.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/corpus/ImageWalk.h"
#include "folian/cos/File.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP {
namespace {

namespace fs = std::filesystem;

// Files qpdf checks as ok that pdfimages gives no listing of, and the images
// the corpus must compare at least.
constexpr long kMostUnlisted = 2;
constexpr long kFewestCompared = 100;

struct Listed {
    std::string Type; // image or stencil
    std::uint32_t Width = 0, Height = 0;
    int Bits = 0;
    std::string Color, Encoding;
    bool Interpolate = false, SMask = false, Mask = false;
};

// pdfimages lists an image each time it is drawn; the rows of its soft
// mask or stencil mask follow it and carry its object number.
std::map<std::int64_t, Listed> ReadListing(const fs::path& path)
{
    std::map<std::int64_t, Listed> images;
    std::ifstream in(path);
    std::string line;
    std::int64_t last = -1;
    while (std::getline(in, line)) {
        std::stringstream cells(line);
        std::vector<std::string> f;
        for (std::string cell; cells >> cell;)
            f.push_back(cell);
        if (f.size() < 12 || f[0] == "page" || f[10] == "[inline]")
            continue;
        const std::int64_t id = std::atoll(f[10].c_str());
        if (f[2] == "smask" || f[2] == "mask") {
            if (id == last && images.count(id))
                (f[2] == "smask" ? images[id].SMask : images[id].Mask) = true;
            continue;
        }
        last = id;
        Listed l;
        l.Type = f[2];
        l.Width = static_cast<std::uint32_t>(std::atol(f[3].c_str()));
        l.Height = static_cast<std::uint32_t>(std::atol(f[4].c_str()));
        l.Color = f[5];
        l.Bits = std::atoi(f[7].c_str());
        l.Encoding = f[8];
        l.Interpolate = f[9] == "yes";
        images.emplace(id, l);
    }
    return images;
}

TEST(ImageCorpus, ImagesMatchPdfimages)
{
    const fs::path corpus = COS::Testing::CorpusDir();
    const auto manifest = COS::Testing::ReadManifest(corpus);
    long compared = 0, unreached = 0, jpxColor = 0, replacedDevice = 0, files = 0, unlisted = 0;
    std::vector<std::string> failures;
    for (const auto& [file, entry] : manifest) {
        if (entry.QpdfCheck != "ok" || entry.Encrypted)
            continue;
        std::string flat;
        for (char c : file)
            flat += c == '/' ? std::string("__") : std::string(1, c);
        const fs::path listing = fs::path(ADP_IMAGE_LISTS_DIR) / (flat + ".txt");
        if (!fs::exists(listing)) {
            ++unlisted;
            continue;
        }
        const std::map<std::int64_t, Listed> listed = ReadListing(listing);
        if (listed.empty())
            continue;
        ++files;
        Testing::ImageWalk walk;
        try {
            Quelm::WString path;
            Quelm::U8ToU16((corpus / file).string(), path);
            Document document(std::make_shared<IO::File>(path), std::make_shared<COS::StandardSecurityHandler>(""),
                              nullptr);
            Testing::WalkImages(document, walk);
        } catch (const Quelm::Errors& errors) {
            failures.push_back(file + ": does not open: " + errors.back().Code);
            continue;
        }
        std::map<std::int64_t, const Testing::ImageInfo*> ours;
        for (const auto& [id, info] : walk.Found)
            ours[id.Number] = &info;
        for (const auto& [id, l] : listed) {
            const std::string where = file + " object " + std::to_string(id) + ": ";
            const auto it = ours.find(id);
            if (it == ours.end()) {
                ++unreached;
                failures.push_back(where + "drawn but not reached by the resource walk");
                continue;
            }
            const Testing::ImageInfo& o = *it->second;
            ++compared;
            std::string color = o.Color;
            // A JPEG 2000 image may leave its colour space to the codestream;
            // the dictionary then names none.
            if (color == "none" && l.Encoding == "jpx") {
                ++jpxColor;
                color = l.Color;
            }
            // pdfimages reports the ICC space that replaces a device space
            // (a default colour space or the output intent); the image's own
            // entry names the device space.
            if (l.Color == "icc" && (color == "gray" || color == "rgb" || color == "cmyk")) {
                ++replacedDevice;
                color = l.Color;
            }
            const bool stencil = l.Type == "stencil";
            if (o.Width != l.Width || o.Height != l.Height)
                failures.push_back(where + "size " + std::to_string(o.Width) + "x" + std::to_string(o.Height));
            if (o.BitsPerComponent != l.Bits && !(stencil && o.Stencil))
                failures.push_back(where + "bpc " + std::to_string(o.BitsPerComponent) + " vs " +
                                   std::to_string(l.Bits));
            if (o.Stencil != stencil)
                failures.push_back(where + "stencil flag");
            if (!stencil && color != l.Color)
                failures.push_back(where + "colour " + color + " vs " + l.Color);
            if (o.Interpolate != l.Interpolate)
                failures.push_back(where + "interpolate");
            // pdfimages may list a stencil "Mask" as a soft-mask row.
            if ((o.SMask || o.Mask) != (l.SMask || l.Mask))
                failures.push_back(where + "soft or stencil mask");
        }
    }
    std::cout << "images: " << files << " files listed, " << unlisted << " without a listing, " << compared
              << " images compared, " << unreached << " not reached, " << jpxColor
              << " JPEG 2000 colour spaces from the codestream, " << replacedDevice << " device spaces listed as ICC\n";
    EXPECT_GT(compared, kFewestCompared);
    // A file pdfimages fails on goes unchecked: a few, never a missing
    // oracle.
    EXPECT_LE(unlisted, kMostUnlisted);
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

} // namespace
} // namespace Zorvane::Folian::ADP
