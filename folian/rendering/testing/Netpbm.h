#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zorvane::Folian::DAL::Rendering::Testing {

// A raster as the peers write it: `depth` bytes a pixel, top row first.
struct Raster {
    int width = 0, height = 0, depth = 0;
    std::vector<std::uint8_t> samples;
};

// A PAM (P7), PGM (P5) or PPM (P6) file of 8-bit samples; false for any
// other, or a short one.
bool ReadNetpbm(const std::string& path, Raster& out);

// PSNR over every channel after averaging 4 x 4 blocks; 99 when equal, -1
// for rasters of different shapes.
double Psnr4x4(const Raster& a, const Raster& b);

// The peer pdftoppm: `stem`.pdf's page at `dpi`, with one option of its own
// (`option`, nullptr or empty for none), into `stem`_p.pgm (one channel) or
// .ppm, read into `out`. Empty when it worked, else what failed.
std::string RenderWithPdftoppm(const std::string& stem, const std::string& dpi, const char* option, int channels,
                               Raster& out);

} // namespace Zorvane::Folian::DAL::Rendering::Testing
