#include "folian/filters/ContentDecoder.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/ContentReader.h"
#include "folian/cos/Object.h"
#include "folian/cos/StringBuffer.h"
#include "folian/filters/testing/RecordingTypedReader.h"
#include "folian/filters/testing/ToolFixtures.h"
#include "quelm/Errors.h"

// The inline images of real files through the tokenizer and the decoder,
// against the samples that poppler's pdfimages extracts from the same files
// (fixtures of testing/dump_inline_images.py).
namespace Zorvane::Folian::COS::Content {
namespace {

namespace Tools = Filter::Testing;

// One image as pdfimages writes it: width, height, the netpbm format digit
// (4 bits with 1 = black and rows padded to bytes, 6 RGB; gray becomes RGB)
// and the samples.
using Picture = std::tuple<int, int, char, std::string>;

Picture Normalised(int width, int height, char format, std::string samples)
{
    // pdfimages writes some gray images as P6.
    if (format == '5') {
        std::string rgb;
        rgb.reserve(samples.size() * 3);
        for (char sample : samples)
            rgb.append(3, sample);
        samples = std::move(rgb);
        format = '6';
    }
    // Neither side promises anything about the bits that pad a row.
    if (format == '4' && width % 8 != 0) {
        const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
        for (std::size_t end = rowBytes; end <= samples.size(); end += rowBytes)
            samples[end - 1] &= static_cast<char>(0xFF << (8 - width % 8));
    }
    return {width, height, format, std::move(samples)};
}

std::int64_t IntEntry(const Dictionary& entries, const char* key, const char* abbreviation)
{
    const ObjectPtr value = entries.GetAny(key, abbreviation);
    return value && value->IsNumber() ? value->ToInt() : 0;
}

// Our samples in pdfimages' form; false (with the reason) for images that
// it would convert through a colour space this test does not model.
bool OurPicture(const Operator& image, Picture& picture, std::string& why)
{
    const Dictionary& entries = image.Operands[0]->Entries;
    std::string samples = image.Operands[1]->Text;
    const int width = static_cast<int>(IntEntry(entries, "Width", "W"));
    const int height = static_cast<int>(IntEntry(entries, "Height", "H"));
    const int bits = static_cast<int>(IntEntry(entries, "BitsPerComponent", "BPC"));
    const ObjectPtr mask = entries.GetAny("ImageMask", "IM");
    const ObjectPtr space = entries.GetAny("ColorSpace", "CS");
    const std::string colorSpace = space && space->IsName() ? space->Text : "";
    const auto rows = [&](std::size_t bitsPerPixel) {
        return samples.substr(0, (static_cast<std::size_t>(width) * bitsPerPixel + 7) / 8 * height);
    };
    if (entries.GetAny("Decode", "D")) {
        why = "a Decode array";
        return false;
    }
    if (mask && mask->IsBoolean() && mask->ToBoolean()) {
        // pdfimages writes a stencil's bits as they are stored.
        picture = Normalised(width, height, '4', rows(1));
        return true;
    }
    const bool gray = colorSpace == "G" || colorSpace == "DeviceGray";
    if (gray && bits == 1) {
        // Gray 0 is black, PBM 1 is.
        for (char& byte : samples)
            byte = static_cast<char>(~byte);
        picture = Normalised(width, height, '4', rows(1));
        return true;
    }
    if (gray && bits == 8) {
        picture = Normalised(width, height, '5', rows(8));
        return true;
    }
    if ((colorSpace == "RGB" || colorSpace == "DeviceRGB") && bits == 8) {
        picture = Normalised(width, height, '6', rows(24));
        return true;
    }
    why = "colour space " + colorSpace + ", " + std::to_string(bits) + " bits";
    return false;
}

bool ReadPicture(const std::string& path, Picture& picture)
{
    Tools::Pnm pnm;
    if (!Tools::ReadPnm(path, pnm))
        return false;
    picture = Normalised(pnm.Width, pnm.Height, pnm.Bitmap ? '4' : pnm.Channels == 1 ? '5' : '6', pnm.Samples);
    return true;
}

// The files pdfimages -p wrote, by page: "<prefix>-PPP-NNN.ext".
std::map<int, std::string> PicturesByPage(const std::string& dir, const std::string& prefix)
{
    std::map<int, std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string leaf = entry.path().filename().string();
        int page = 0, number = 0;
        if (leaf.rfind(prefix + "-", 0) == 0 &&
            std::sscanf(leaf.c_str() + prefix.size(), "-%d-%d", &page, &number) == 2)
            pages[page] = entry.path().string();
    }
    return pages;
}

// The inline images of the whole file as pdfimages extracts them there.
std::set<Picture> WholeFilePictures(const std::string& dir)
{
    std::set<Picture> pictures;
    std::string list;
    if (!Tools::ReadFileBytes(dir + "/list.txt", list))
        return pictures;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        int page = 0, number = 0;
        if (line.find("[inline]") == std::string::npos || std::sscanf(line.c_str(), "%d %d", &page, &number) != 2)
            continue;
        for (const char* extension : {"pbm", "pgm", "ppm"}) {
            char leaf[64];
            std::snprintf(leaf, sizeof leaf, "/orig-%03d-%03d.%s", page, number, extension);
            Picture picture;
            if (ReadPicture(dir + leaf, picture))
                pictures.insert(std::move(picture));
        }
    }
    return pictures;
}

TEST(ContentDecoderCorpusTest, InlineImagesGiveThePopplerSamples)
{
    const struct {
        const char* file;
        std::size_t images;
        const char* error; // raised after those images
    } files[] = {
        {"qpdf/inline-images.pdf", 2867, nullptr},
        // Its first image's Flate data is damaged on purpose: poppler shows
        // what it can, the decoder refuses with the Flate filter's error.
        {"qpdf/damaged-inline-image.pdf", 0, "Folian::ERR_PDF_STREAM_CORRUPTED"},
        {"qpdf/nested-form-xobjects-inline-images.pdf", 6, nullptr},
        {"qpdf/nested-form-xobjects-inline-images-ii-some.pdf", 3, nullptr},
        {"qpdf/nested-form-xobjects-inline-images-ii-all.pdf", 0, nullptr},
        // JPEG data after "ID" and CR LF.
        {"pdfjs/bug1065245.pdf", 3, nullptr},
        // Flate 1-bit gray and a CCITT stencil.
        {"pdfjs/images_1bit_grayscale.pdf", 2, nullptr},
        {"pdfjs/issue10388_reduced.pdf", 1, nullptr},
        // "EI" inside data of known length.
        {"pdfjs/issue11124.pdf", 1, nullptr},
        {"pypdf-samples/inline-image.pdf", 1, nullptr},
    };
    const std::string script = std::string(PLOTMERE_SOURCE_DIR) + "/folian/filters/testing/dump_inline_images.py";
    std::vector<std::string> decidedByQpdf;
    for (const auto& [file, count, error] : files) {
        SCOPED_TRACE(file);
        const std::string pdf = Tools::CorpusDir() + "/" + file;
        if (!Tools::FileExists(pdf))
            GTEST_SKIP() << "no corpus";
        std::string name = file;
        for (char& c : name)
            if (c == '/')
                c = '_';
        const std::string dir = Tools::FixtureDir("inline-images/" + name);
        if (!Tools::FileExists(dir + "/list.txt") &&
            !Tools::RunTool("/usr/bin/python3 " + Tools::Quote(script) + " " + Tools::Quote(pdf) + " " +
                            Tools::Quote(dir)))
            FAIL() << "the oracle failed: are pikepdf and pdfimages installed (scripts/install-deps)?";
        const std::map<int, std::string> alone = PicturesByPage(dir, "img");
        const std::set<Picture> wholeFile = WholeFilePictures(dir);

        std::size_t index = 0;
        bool raised = false;
        for (int i = 0; !raised; ++i) {
            char leaf[32];
            std::snprintf(leaf, sizeof leaf, "/content-%03d.bin", i);
            std::string content;
            if (!Tools::ReadFileBytes(dir + leaf, content))
                break;
            if (content.empty())
                continue;
            auto stream = std::make_shared<IO::ConstStringBuffer>(content);
            Reader tokenizer(stream, 7, false);
            Testing::RecordingTypedReader typed;
            Decoder decoder(false, 7, typed);
            try {
                tokenizer.Enumerate(decoder);
            } catch (const Quelm::Errors& errors) {
                if (!error || errors.back().Code != error)
                    ADD_FAILURE() << leaf << ": " << errors.back().Code << " from " << errors.back().Function << ":"
                                  << errors.back().Line;
                raised = true;
            }
            EXPECT_EQ(typed.FilteredImages(), 0u);
            for (const Operator* image : typed.InlineImages()) {
                SCOPED_TRACE("inline image " + std::to_string(index));
                ++index;
                Picture ours;
                std::string why;
                ASSERT_TRUE(OurPicture(*image, ours, why)) << why;
                // The image alone, extracted from its own page.
                Picture theirs;
                const auto page = alone.find(static_cast<int>(index));
                if (page != alone.end() && ReadPicture(page->second, theirs) && ours == theirs)
                    continue;
                // The image where it stands, when pikepdf ends it elsewhere.
                if (wholeFile.count(ours))
                    continue;
                // pdfimages decodes a few of the Flate images of
                // qpdf/inline-images.pdf unlike qpdf, MuPDF and poppler's
                // own renderer, on the page or alone; there qpdf decides.
                char second[32];
                std::snprintf(second, sizeof second, "/qpdf-%03zu.bin", index);
                std::string qpdf;
                if (std::get<2>(ours) == '6' && Tools::ReadFileBytes(dir + second, qpdf)) {
                    const auto& [width, height, format, samples] = ours;
                    EXPECT_TRUE(ours == Normalised(width, height, qpdf.size() == samples.size() ? '6' : '5', qpdf))
                        << "samples differ from pdfimages' and qpdf's";
                    decidedByQpdf.push_back(file + (":" + std::to_string(index - 1)));
                } else {
                    ADD_FAILURE() << "samples differ from pdfimages'";
                }
            }
        }
        EXPECT_EQ(index, count);
        EXPECT_EQ(raised, error != nullptr);
    }
    // A handful, in one file; many more would be a fault of ours.
    EXPECT_LE(decidedByQpdf.size(), 20u);
    if (!decidedByQpdf.empty()) {
        std::string list;
        for (const std::string& image : decidedByQpdf)
            list += " " + image;
        std::printf("decided by qpdf where pdfimages differs:%s\n", list.c_str());
    }
}

} // namespace
} // namespace Zorvane::Folian::COS::Content
