/*
 * Routes one content operator to the code that carries it out. The state, path, colour and text
 * handlers are asked in that order, and the first to return true ends the routing. Shadings,
 * inline images and XObjects are left to the switch, and an operator nobody claims is ignored
 * without an error.
 */
#include "folian/rendering/Renderer.h"

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ColorOperators.h"
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/rendering/core/Walk.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kShading = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_sh";

} // namespace

void Renderer::Dispatch(Walk& walk, const ADP::Content::Operator& op, bool suppress)
{
    using namespace ADP::Content;
    if (StateOperator(walk, op) || PathOperator(walk, op, suppress) || ColorOperator(walk, op) ||
        TextOperator(walk, op, suppress))
        return;
    switch (op.type) {
    case ksh:
        // This test precedes the resource check, so an sh inside a path, after a pending clip, in
        // a text object or under suppress is skipped quietly even when the page has no resources.
        if (pathUnderConstruction || clipPending || textObjectOpen || suppress)
            return;
        if (!walk.resources.IsSet())
            Folian::Raise(ERR_PDF_STRUCTURE, kShading, 8058);
        {
            const auto& shadings = walk.resources->Shading.entries;
            const auto found = shadings.find(static_cast<const Operator_sh&>(op).shadingName);
            if (found == shadings.end())
                Folian::Raise(ERR_PDF_SYNTAX, kShading, 8116);
            const ADP::SwapablePtr<ADP::Shading> shading = found->second;
            ProcessOperator_sh(walk.options, walk.document, walk.resources, shading);
        }
        return;
    case kBI_ID_EI: ProcessOperator_BI_ID_EI(walk, static_cast<const Operator_BI_ID_EI&>(op), suppress); return;
    case kDo: ProcessOperator_Do(walk, static_cast<const Operator_Do&>(op).xobjectName, suppress); return;
    default: return;
    }
}

} // namespace Zorvane::Folian::DAL::Rendering
