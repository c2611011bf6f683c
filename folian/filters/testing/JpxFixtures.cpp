/*
 * Drives the OpenJPEG command-line tools and pdfimages to make JPEG 2000 test data, and assembles
 * JP2 boxes in memory. Image bytes go to a file in the per-process folder, a tool runs on it
 * through the shell, and the result is read back as a string. A failed write, run or read gives an
 * empty string or false. The box builders nest: MakeBox frames a payload, and WrapJp2 strings the
 * framed boxes together around a codestream.
 */
#include "folian/filters/testing/JpxFixtures.h"

#include <algorithm>
#include <cstdio>

namespace Zorvane::Folian::COS::Filter::Testing {

std::string Pattern(int width, int height, int channels, int maxValue, int seed)
{
    std::string samples;
    const bool wide = maxValue > 255;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // The modulo by maxValue + 1 keeps each sample in 0..maxValue. The factor 97
                // spreads wide samples, so that small coordinates also reach the high byte: x = 3
                // with y, c and seed 0 gives 21 when narrow and 2037 (0x07F5) when maxValue is
                // 65535.
                const int v =
                    (x * 7 + y * 13 + c * 50 + (x * y + seed) % 17 + seed * 31) * (wide ? 97 : 1) % (maxValue + 1);
                if (wide)
                    samples += static_cast<char>(v >> 8);
                samples += static_cast<char>(v & 0xFF);
            }
        }
    }
    return samples;
}

std::string CompressJpx(const std::string& name, int width, int height, const std::string& image,
                        const std::string& extension, std::string arguments, const std::string& output)
{
    if (arguments.find("-n ") == std::string::npos) {
        int levels = 1;
        // The bound halves the smaller side per extra level. A side of 16 passes 4, 8 and 16 and
        // stops at 4 levels; a side below 4 keeps 1, and 6 is the cap.
        while (levels < 6 && (2 << levels) <= std::min(width, height))
            ++levels;
        arguments += " -n " + std::to_string(levels);
    }
    const std::string dir = LocalDir("jpx");
    const std::string in = dir + "/" + name + extension;
    const std::string out = dir + "/" + name + output;
    std::string coded;
    if (!WriteFileBytes(in, image) ||
        !RunTool("opj_compress -i " + Quote(in) + " -o " + Quote(out) + " " + arguments) || !ReadFileBytes(out, coded))
        return {};
    return coded;
}

bool JpxOracle(const std::string& name, const std::string& coded, const std::string& extension, int channels,
               Pnm& image)
{
    const std::string dir = LocalDir("jpx");
    const std::string in = dir + "/" + name + "-oracle" + extension;
    // The output extension selects the format opj_decompress writes, so a channel count without a
    // PGM or PPM form has to go through raw.
    const bool raw = channels != 1 && channels != 3;
    const std::string out = dir + "/" + name + (channels == 1 ? ".pgm" : channels == 3 ? ".ppm" : ".raw");
    if (!WriteFileBytes(in, coded) ||
        !RunTool("opj_decompress -quiet -i " + Quote(in) + " -o " + Quote(out)))
        return false;
    if (!raw)
        return ReadPnm(out, image);
    std::string planes;
    if (!ReadFileBytes(out, planes) || planes.size() % channels != 0)
        return false;
    const std::size_t plane = planes.size() / channels;
    // Raw output has no header, so Width and Height stay 0 on this path and the caller must know
    // the size.
    image = Pnm{};
    image.Channels = channels;
    image.MaxValue = 255;
    image.Samples.resize(planes.size());
    // Planes follow one another in the file. With 2 channels of 4 pixels, byte 5 (channel 1, pixel
    // 1) goes to sample 1 * 2 + 1 = 3.
    for (std::size_t i = 0; i < plane; ++i)
        for (int c = 0; c < channels; ++c)
            image.Samples[i * channels + c] = planes[c * plane + i];
    return true;
}

std::string Big32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Big16(std::uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

std::string MakeBox(const char* type, const std::string& payload)
{
    // The length counts its own four bytes and the four of the type, so an empty payload gives 8.
    // The type must be exactly four characters.
    return Big32(static_cast<std::uint32_t>(payload.size() + 8)) + type + payload;
}

std::string WrapJp2(const std::string& codestream, std::uint32_t width, std::uint32_t height, std::uint16_t components,
                    const std::string& colr, const std::string& extraBoxes)
{
    const std::string signature = MakeBox("jP  ", std::string("\x0D\x0A\x87\x0A", 4));
    const std::string ftyp = MakeBox("ftyp", "jp2 " + Big32(0) + "jp2 ");
    // Height comes before width in this box. The explicit length 4 keeps the two trailing zero
    // bytes, which a plain literal would lose.
    const std::string ihdr =
        MakeBox("ihdr", Big32(height) + Big32(width) + Big16(components) + std::string("\x07\x07\x00\x00", 4));
    return signature + ftyp + MakeBox("jp2h", ihdr + colr + extraBoxes) + MakeBox("jp2c", codestream);
}

std::string EnumeratedColr(std::uint32_t space)
{
    return MakeBox("colr", std::string("\x01\x00\x00", 3) + Big32(space));
}

std::string OpacityCdef(std::uint16_t type)
{
    // The entry count, then triples of channel, type and association. Colour channels 0 to 2 are
    // associated with colours 1 to 3, and channel 3 with 0, the whole image.
    std::string cdef = Big16(4);
    for (std::uint16_t channel = 0; channel < 3; ++channel)
        cdef += Big16(channel) + Big16(0) + Big16(channel + 1);
    cdef += Big16(3) + Big16(type) + Big16(0);
    return MakeBox("cdef", cdef);
}

bool ExtractCorpusJpx(const ListedImage& listed, std::string& coded)
{
    std::string stem = listed.File;
    // Slashes become underscores so that a file in a corpus subfolder still yields one plain file
    // name as prefix.
    std::replace(stem.begin(), stem.end(), '/', '_');
    const std::string prefix = LocalDir("jpx-corpus") + "/" + stem;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%03d.jp2", listed.Number);
    // One run extracts the images of the whole PDF under this prefix, so a later call for another
    // number finds its file already there. Number 7 is looked up as "-007.jp2".
    if (!FileExists(prefix + suffix) &&
        !RunTool("pdfimages -jp2 " + Quote(CorpusDir() + "/" + listed.File) + " " + Quote(prefix)))
        return false;
    return ReadFileBytes(prefix + suffix, coded);
}

} // namespace Zorvane::Folian::COS::Filter::Testing
