#pragma once

#include <cstdint>
#include <string>

#include "folian/filters/testing/ToolFixtures.h"

// JPEG 2000 fixtures: images coded by opj_compress, decoded by
// opj_decompress as the oracle, and JP2 files put together box by box for
// what the tools do not write (palettes, ICC profiles, channel definitions).
namespace Zorvane::Folian::COS::Filter::Testing {

// Deterministic content that a lossless coder must keep exactly; samples
// above 8 bits take two bytes, big endian, as netpbm stores them.
std::string Pattern(int width, int height, int channels, int maxValue, int seed);

// Compresses a netpbm (or raw) image file's bytes with opj_compress; empty
// on failure. As many resolution levels as the smaller side allows unless
// the arguments give -n.
std::string CompressJpx(const std::string& name, int width, int height, const std::string& image,
                        const std::string& extension, std::string arguments, const std::string& output);

// What opj_decompress makes of the coded bytes. Other channel counts than 1
// and 3 come from its raw output (8-bit planes), interleaved.
bool JpxOracle(const std::string& name, const std::string& coded, const std::string& extension, int channels,
               Pnm& image);

std::string Big32(std::uint32_t v);
std::string Big16(std::uint16_t v);
std::string MakeBox(const char* type, const std::string& payload);
// A JP2 file around a codestream, with the header boxes given.
std::string WrapJp2(const std::string& codestream, std::uint32_t width, std::uint32_t height, std::uint16_t components,
                    const std::string& colr, const std::string& extraBoxes);
std::string EnumeratedColr(std::uint32_t space);
// A channel-definition box: three colour channels and one opacity channel
// of the type given (1 plain, 2 premultiplied).
std::string OpacityCdef(std::uint16_t type);

// The coded bytes of a corpus image, extracted by pdfimages (once).
bool ExtractCorpusJpx(const ListedImage& listed, std::string& coded);

} // namespace Zorvane::Folian::COS::Filter::Testing
