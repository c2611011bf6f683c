#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/rendering/Renderer.h"

namespace Zorvane::Folian::DAL {
class Core;
}
namespace Zorvane::Folian::ADP::Content {
class Operators;
}

namespace Zorvane::Folian::DAL::Rendering::Testing {

// The page's resources, its own or the nearest ancestor's.
ADP::SwapablePtr<ADP::Dictionary_Resource> PageResources(const ADP::PageTreeLeaf& leaf);

// The page's box, its MediaBox (else Letter) cut to its CropBox, and its
// Rotate in 0..359.
void PageBox(const ADP::PageTreeLeaf& leaf, double box[4], int& rotate);

// One page rendered whole as the peers render it: the MediaBox narrowed by
// the CropBox, turned by Rotate, at `dpi`, top row first.
struct PageRaster {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0, height = 0;
    int components = 1;
    // The renderer took the buffer (and cleared it to the paper).
    bool started = false;
    std::vector<std::string> warnings;
};

// `components` 1 gray, 3 RGB, 4 CMYK; `operators` in place of the page's
// content when given. A page past Limits::renderPixels raises
// "Folian::ERR_NOT_ENOUGH_RESOURCES" before any buffer; the renderer's
// errors pass on, with what was painted kept in `out`. `options` replace
// the defaults when given. A buffer `out` already holds at the page's
// size is used again without clearing it first.
void RenderLeaf(const std::shared_ptr<Core>& core, const ADP::PageTreeLeaf& leaf, double dpi, int components,
                PageRaster& out, const ADP::Content::Operators* operators = nullptr,
                const Renderer::RenderOptions* options = nullptr);

} // namespace Zorvane::Folian::DAL::Rendering::Testing
