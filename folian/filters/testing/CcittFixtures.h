#pragma once

#include <cstdint>
#include <string>

#include "folian/filters/testing/ToolFixtures.h"

// CCITT fixtures: bilevel images coded by libtiff's tools (ppm2tiff,
// tiffcp), small PDFs around the codes, and pdfimages as the oracle of
// their bits.
namespace Zorvane::Folian::COS::Filter::Testing {

// Packed rows (1 bits black, as PBM stores them) with runs of many lengths:
// bars, a frame, diagonals and noise.
std::string BilevelPattern(int width, int height, int seed);

// The strip of a TIFF that tiffcp codes from those rows with the
// compression given ("g3", "g3:2d", "g3:fill", "g3:2d:fill", "g4"); empty
// on failure.
std::string CodeWithTiffcp(const std::string& name, int width, int height, const std::string& rows,
                           const std::string& compression);

// A one-page PDF that draws an image XObject with the dictionary entries
// given (without Length) and the stream data.
std::string ImagePdf(const std::string& imageEntries, const std::string& data);

// The first image of a PDF as pdfimages -png writes it.
bool PdfimagesPng(const std::string& name, const std::string& pdf, Pnm& image);

// The rows with the bits past the width set to `fill` (0 or 1).
std::string MaskPadding(const std::string& rows, int width, int fill);
// Every bit inverted.
std::string Inverted(const std::string& rows);

} // namespace Zorvane::Folian::COS::Filter::Testing
