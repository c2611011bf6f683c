#include "folian/rendering/testing/PageResources.h"

#include <algorithm>
#include <cmath>

#include "folian/ErrorCodes.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/dal/document/Core.h"
#include "folian/rendering/Renderer.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

ADP::SwapablePtr<ADP::Dictionary_Resource> PageResources(const ADP::PageTreeLeaf& leaf)
{
    if (leaf.page->Resources.IsSet())
        return leaf.page->Resources;
    for (const auto& node : ADP::ParentChain(leaf.page->Parent))
        if (node->Resources.IsSet())
            return node->Resources;
    return {};
}

void PageBox(const ADP::PageTreeLeaf& leaf, double box[4], int& rotate)
{
    const double letter[4] = {0, 0, 612, 792};
    std::copy(letter, letter + 4, box);
    if (leaf.MediaBox.IsSet()) {
        const ADP::Rectangle& m = *leaf.MediaBox.operator->();
        box[0] = std::min(m.llx.AsReal(), m.urx.AsReal());
        box[1] = std::min(m.lly.AsReal(), m.ury.AsReal());
        box[2] = std::max(m.llx.AsReal(), m.urx.AsReal());
        box[3] = std::max(m.lly.AsReal(), m.ury.AsReal());
    }
    if (leaf.CropBox.IsSet()) {
        const ADP::Rectangle& c = *leaf.CropBox.operator->();
        box[0] = std::max(box[0], std::min(c.llx.AsReal(), c.urx.AsReal()));
        box[1] = std::max(box[1], std::min(c.lly.AsReal(), c.ury.AsReal()));
        box[2] = std::min(box[2], std::max(c.llx.AsReal(), c.urx.AsReal()));
        box[3] = std::min(box[3], std::max(c.lly.AsReal(), c.ury.AsReal()));
    }
    rotate = leaf.Rotate.IsSet() ? int(((leaf.Rotate->value % 360) + 360) % 360) : 0;
}

void RenderLeaf(const std::shared_ptr<Core>& core, const ADP::PageTreeLeaf& leaf, double dpi, int components,
                PageRaster& out, const ADP::Content::Operators* operators, const Renderer::RenderOptions* options)
{
    double box[4];
    int rotate = 0;
    PageBox(leaf, box, rotate);
    const bool turned = rotate == 90 || rotate == 270;
    const double scale = dpi / 72;
    const double bw = (box[2] - box[0]) * scale, bh = (box[3] - box[1]) * scale;
    out.width = std::uint32_t(std::clamp(std::ceil((turned ? bh : bw) - 1e-3), 1.0, 1e9));
    out.height = std::uint32_t(std::clamp(std::ceil((turned ? bw : bh) - 1e-3), 1.0, 1e9));
    out.components = components;
    out.started = false;
    out.warnings.clear();
    // The renderer checks the size too, but only after this buffer.
    if (std::uint64_t(out.width) * out.height > Quelm::GetLimits().renderPixels)
        Folian::Raise(ERR_NOT_ENOUGH_RESOURCES, "Zorvane::Folian::DAL::Rendering::Testing::RenderLeaf", 1,
                      u"renderPixels");
    // The renderer clears every row to the paper, so a buffer kept from a
    // page of the same size is taken as it is.
    const std::size_t bytes = std::size_t(out.width) * out.height * std::size_t(components);
    if (out.pixels.size() != bytes)
        out.pixels.assign(bytes, 0);
    const std::int32_t format = components == 1 ? 1 : components == 3 ? 3 : 6;
    // The target is the page grown to whole pixels at its shown top left
    // corner, as the peers make it: the box the renderer maps onto it grows
    // with it, so that the page keeps the scale of `dpi` (not stretched by
    // up to a pixel). The area drawn stays the page.
    double grown[4] = {box[0], box[1], box[2], box[3]};
    const double across = (turned ? out.height : out.width) / scale, down = (turned ? out.width : out.height) / scale;
    switch (rotate) {
    case 90:
        grown[2] = box[0] + across;
        grown[3] = box[1] + down;
        break;
    case 180:
        grown[0] = box[2] - across;
        grown[3] = box[1] + down;
        break;
    case 270:
        grown[0] = box[2] - across;
        grown[1] = box[3] - down;
        break;
    default:
        grown[2] = box[0] + across;
        grown[1] = box[3] - down;
        break;
    }
    Renderer renderer(out.pixels.data(), out.width, out.height, format, {}, false, 0, grown);
    out.started = true;
    const auto rotation = std::int16_t(rotate);
    double area[4] = {box[0], box[1], box[2], box[3]};
    struct Warnings {
        Renderer& r;
        PageRaster& out;
        ~Warnings() { out.warnings = r.warnings; }
    } keep{renderer, out};
    const ContentPtr content = operators ? nullptr : core->GetContent(leaf.page);
    renderer.Render(core, area, &rotation, 2, operators ? *operators : content->operators, PageResources(leaf),
                    options, nullptr, nullptr);
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
