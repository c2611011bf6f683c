/*
 * Draws a repeatable black and white pattern, has the libtiff tools code it, and cuts the coded
 * bytes out of the resulting TIFF. Those bytes can be wrapped in a small PDF by ImagePdf, which
 * PdfimagesPng hands to pdfimages to get the picture back. MaskPadding and Inverted adjust packed
 * rows, so that two results can be compared despite different padding or polarity. The
 * intermediate files lie in one local folder and are named after the caller's name, so calls that
 * share a name overwrite each other's files.
 */
#include "folian/filters/testing/CcittFixtures.h"

#include <cstdio>
#include <vector>

namespace Zorvane::Folian::COS::Filter::Testing {

namespace {

// Does no bounds check: the caller must know that `bytes` bytes exist from `at` on. It starts at
// the last byte, so the bytes 2A 00 give 0x002A, which is 42.
std::uint32_t Little(const std::string& data, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

// Strip 0 of a little-endian TIFF with one strip.
bool FirstStrip(const std::string& tiff, std::string& strip)
{
    if (tiff.size() < 8 || tiff.compare(0, 2, "II") != 0)
        return false;
    const std::size_t ifd = Little(tiff, 4, 4);
    if (ifd + 2 > tiff.size())
        return false;
    const std::uint32_t count = Little(tiff, ifd, 2);
    std::uint32_t offset = 0, length = 0;
    // The directory is a 2-byte count followed by 12-byte entries. The second condition stops at
    // the last entry that fits whole, even if the count promises more.
    for (std::uint32_t i = 0; i < count && ifd + 2 + 12 * (i + 1) <= tiff.size(); ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        const std::uint32_t tag = Little(tiff, entry, 2);
        const std::uint32_t type = Little(tiff, entry + 2, 2);
        // Type 3 is a 16-bit value held in the first two bytes of the 4-byte field, so only those
        // two are read.
        const std::uint32_t value = Little(tiff, entry + 8, type == 3 ? 2 : 4);
        if (tag == 273)
            offset = value;
        else if (tag == 279)
            length = value;
    }
    // A zero length also covers a directory without the length tag. The sum is made in 64 bits,
    // because two 32-bit values could wrap and pass the test.
    if (length == 0 || offset + std::uint64_t(length) > tiff.size())
        return false;
    strip = tiff.substr(offset, length);
    return true;
}

} // namespace

std::string BilevelPattern(int width, int height, int seed)
{
    const int rowBytes = (width + 7) / 8;
    std::string rows(std::size_t(rowBytes) * height, '\0');
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(seed) * 7919u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The generator steps once for every pixel, whatever the shapes do, so equal arguments
            // give equal rows. Unsigned arithmetic wraps by definition.
            noise = noise * 1103515245u + 12345u;
            const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // With seed 0 the bars are 3 pixels wide and start every 9 pixels, in the first four
            // rows of each seven.
            const bool bar = (x / (3 + seed % 5)) % 3 == 0 && y % 7 < 4;
            const bool diagonal = (x + y * (1 + seed % 3)) % 11 == 0;
            const bool speck = (noise >> 16) % 23 == 0;
            if (frame || bar || diagonal || speck)
                rows[std::size_t(y) * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
    }
    return rows;
}

std::string CodeWithTiffcp(const std::string& name, int width, int height, const std::string& rows,
                           const std::string& compression)
{
    const std::string dir = LocalDir("ccitt");
    const std::string pbm = dir + "/" + name + ".pbm";
    const std::string plain = dir + "/" + name + "-plain.tif";
    const std::string coded = dir + "/" + name + ".tif";
    const std::string height_ = std::to_string(height);
    std::string tiff, strip;
    // Each step reads the file the one before it wrote, and the chain stops at the first failure.
    // The -r option with the full height puts the whole image in one strip, which FirstStrip
    // relies on.
    if (!WriteFileBytes(pbm, "P4\n" + std::to_string(width) + " " + height_ + "\n" + rows) ||
        !RunTool("ppm2tiff -c none -r " + height_ + " " + Quote(pbm) + " " + Quote(plain)) ||
        !RunTool("tiffcp -c " + compression + " -r " + height_ + " " + Quote(plain) + " " + Quote(coded)) ||
        !ReadFileBytes(coded, tiff) || !FirstStrip(tiff, strip))
        return {};
    return strip;
}

std::string ImagePdf(const std::string& imageEntries, const std::string& data)
{
    // Position decides the object number, so a reordering must also change the references. The
    // content stream's length of 31 includes its first newline but not the second.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im0 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /XObject /Subtype /Image " + imageEntries + " /Length " + std::to_string(data.size()) +
            " >>\nstream\n" + data + "\nendstream",
        "<< /Length 31 >>\nstream\nq 100 0 0 100 0 0 cm /Im0 Do Q\n\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // A cross-reference row must be exactly 20 bytes long; the space before the newline makes
        // it so.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

bool PdfimagesPng(const std::string& name, const std::string& pdf, Pnm& image)
{
    const std::string dir = LocalDir("ccitt");
    const std::string file = dir + "/" + name + ".pdf";
    // The tool adds -000.png to the given root for the first image.
    return WriteFileBytes(file, pdf) && RunTool("pdfimages -png " + Quote(file) + " " + Quote(dir + "/" + name)) &&
           ReadPng(dir + "/" + name + "-000.png", image);
}

std::string MaskPadding(const std::string& rows, int width, int fill)
{
    std::string out = rows;
    const std::size_t rowBytes = (width + 7) / 8;
    if (width % 8 == 0 || rowBytes == 0)
        return out;
    // For width 10, two bits of the last byte are in use, so keep is 0xC0 and the padding is 0x3F.
    const auto keep = static_cast<unsigned char>(0xFF << (8 - width % 8));
    for (std::size_t i = rowBytes - 1; i < out.size(); i += rowBytes) {
        const auto byte = static_cast<unsigned char>(out[i]);
        out[i] = static_cast<char>(fill ? (byte | ~keep) : (byte & keep));
    }
    return out;
}

std::string Inverted(const std::string& rows)
{
    // Padding bits flip too, so rows masked earlier need masking again.
    std::string out = rows;
    for (char& byte : out)
        byte = static_cast<char>(~static_cast<unsigned char>(byte));
    return out;
}

} // namespace Zorvane::Folian::COS::Filter::Testing
