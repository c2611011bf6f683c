/*
 * Draws the distinct shadings that a document's pages name, directly or through a shading pattern,
 * each by itself into a small white bitmap, and tallies the results in the caller's record. For
 * each page leaf the walk finds the resources and the page box, copies the shading handles into a
 * list under a lock, and passes those not met before to the drawing helper. Quelm errors raised
 * while listing or drawing are counted and noted, and the walk goes on.
 */
#include "folian/rendering/shadings/corpus/ShadingDraws.h"

#include <set>

#include "folian/adp/graphics/Dictionary_Pattern_Type2.h"
#include "folian/adp/graphics/Shading.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/document/Document.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/PageResources.h"
#include "quelm/Errors.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

namespace {

constexpr std::uint32_t kSide = 64;

// One shading under "sh" over the page box mapped onto the target.
void DrawAlone(Core& core, const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
               const ADP::SwapablePtr<ADP::Shading>& shading, const double box[4], ShadingDrawWalk& walk,
               const std::string& name)
{
    try {
        // 64 x 64 x 3 = 12288 bytes, all white. The renderer gets a raw pointer into this buffer,
        // so the buffer is declared first and outlives it.
        std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 3, 255);
        Renderer renderer(Renderer::Target{pixels.data(), kSide, kSide, std::int32_t(kSide * 3), TargetFormat::Rgb, 1,
                                           1});
        const double w = box[2] - box[0], h = box[3] - box[1];
        // An empty or reversed box side falls back to scale 1, which avoids a division by zero.
        const double sx = w > 0 ? kSide / w : 1, sy = h > 0 ? kSide / h : 1;
        // Each axis is scaled on its own, so the aspect ratio is not kept: a box of 0 0 612 792
        // gives about 0.105 and 0.081, and its corner (612, 792) lands on (64, 64). The
        // translation brings the lower left corner to the origin.
        const double ctm[6] = {sx, 0, 0, sy, -box[0] * sx, -box[1] * sy};
        std::copy(ctm, ctm + 6, renderer.state.ctm);
        const Renderer::RenderOptions options;
        renderer.ProcessOperator_sh(options, core, resources, shading);
        // Reached only when the operator did not throw, so a shading adds to either Drawn or
        // Errors.
        ++walk.Drawn;
    } catch (const Quelm::Errors& errors) {
        ++walk.Errors;
        walk.Notes.push_back(name + ": " + (errors.empty() ? "?" : errors.back().Code + " " + errors.back().Function));
    } catch (const std::bad_alloc&) {
        ++walk.Errors;
        walk.Notes.push_back(name + ": std::bad_alloc");
    }
}

} // namespace

void WalkShadingDraws(IO::StreamPtr input, const std::shared_ptr<COS::SecurityHandler>& handler,
                      ShadingDrawWalk& walk)
{
    std::unique_ptr<DAL::Document> document;
    try {
        document = std::make_unique<DAL::Document>(std::move(input), handler, DocumentSettings{});
    } catch (const Quelm::Errors&) {
        return; // the pages' walk reports a document that does not open
    }
    const std::shared_ptr<Core>& core = document->GetCore();
    // Lives across pages: a shading whose handle yields the same pointer again is not redrawn, so
    // the first page's box and resources decide how it is drawn.
    std::set<const void*> seen;
    // Raised before any continue, so the numbers in the notes count skipped pages too, starting
    // from 1.
    std::size_t pageNumber = 0;
    for (const auto& leaf : core->GetPageLeaves()) {
        ++pageNumber;
        ADP::SwapablePtr<ADP::Dictionary_Resource> resources;
        // Stays in force when the leaf has no MediaBox.
        double box[4] = {0, 0, 612, 792};
        try {
            resources = PageResources(leaf);
            if (leaf.MediaBox)
                box[0] = leaf.MediaBox->llx.AsReal(), box[1] = leaf.MediaBox->lly.AsReal(),
                box[2] = leaf.MediaBox->urx.AsReal(), box[3] = leaf.MediaBox->ury.AsReal();
        } catch (const Quelm::Errors&) {
            continue;
        }
        if (!resources)
            continue;
        std::vector<std::pair<std::string, ADP::SwapablePtr<ADP::Shading>>> shadings;
        try {
            // A pattern's load may evict the resources whose maps are read.
            const ADP::Memory::AutoLockPtr lock(resources);
            for (const auto& [name, shading] : resources->Shading.entries)
                shadings.emplace_back("page " + std::to_string(pageNumber) + " /" + name, shading);
            for (const auto& [name, type2] : resources->Pattern.secondEntries) {
                if (type2.IsSet())
                    shadings.emplace_back("page " + std::to_string(pageNumber) + " pattern /" + name, type2->Shading);
            }
        } catch (const Quelm::Errors& errors) {
            // Leaving the page here also drops the shadings already gathered from it.
            ++walk.Errors;
            walk.Notes.push_back("page " + std::to_string(pageNumber) + ": " +
                                 (errors.empty() ? "?" : errors.back().Code));
            continue;
        }
        for (const auto& [name, shading] : shadings) {
            // Unset handles are tested first, so they never enter the set.
            if (!shading.IsSet() || !seen.insert(shading.GetRep()).second)
                continue;
            DrawAlone(*core, resources, shading, box, walk, name);
        }
    }
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
