#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/core/Document.h"
#include "folian/cos/ObjID.h"

// Image XObjects drawn 1:1 through the picture entry points, each into a
// target of its own size (gray for one-component spaces and stencils, CMYK
// for DeviceCMYK, RGB otherwise), for the corpus walk and the corpus test.

namespace Zorvane::Folian::DAL::Rendering::Testing {

struct DrawnImage {
    bool drawn = false;
    std::string error; // the last frame's code and function when it raised
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels; // top row first
    // 8-bit DeviceGray or DeviceRGB without Decode, samples complete: the
    // drawing must equal the samples; `differ` counts the pixels that do not.
    bool exact = false;
    long differ = 0;
};

// Images larger than this many pixels are not drawn.
constexpr std::uint64_t kMostDrawnPixels = std::uint64_t(1) << 25;

DrawnImage DrawOneToOne(ADP::Document& document, const COS::ObjID& id);

struct ImageDrawWalk {
    long Drawn = 0, Errors = 0, PixelsDiffer = 0;
    std::vector<std::string> Notes;
};

void WalkImageDraws(ADP::Document& document, const std::vector<COS::ObjID>& images, ImageDrawWalk& walk);

} // namespace Zorvane::Folian::DAL::Rendering::Testing
