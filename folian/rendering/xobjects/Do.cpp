/*
 * Executes the Do operator, which draws a named XObject from the resources of the walk. Checks of
 * the renderer's state come first, then a lookup by name that leads to an image, to nothing or to
 * a form. A form not handed over as a group runs as nested content under its own matrix and clip,
 * and the state saved beforehand is put back afterwards.
 */
#include "folian/rendering/Renderer.h"

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ContentStream.h"
#include "folian/adp/graphics/Dictionary_GroupAttributes.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/dal/document/Core.h"
#include "folian/rendering/core/Walk.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kDo = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_Do";

} // namespace

void Renderer::ProcessOperator_Do(Walk& walk, const std::string& name, bool suppress)
{
    if (pathUnderConstruction || clipPending || textObjectOpen)
        return;
    // Stands before the suppress test, so missing resources raise even when nothing would be
    // drawn, while an unknown name raises only when not suppressed.
    if (!walk.resources.IsSet())
        Folian::Raise(ERR_PDF_STRUCTURE, kDo, 8202);
    if (suppress)
        return;
    const auto& x = walk.resources->XObject;
    if (const auto found = x.firstEntries.find(name); found != x.firstEntries.end()) {
        // A handle of our own: loading the image may swap the resources out,
        // and their map with it.
        const ADP::SwapablePtr<ADP::Stream_XObject_Image> image = found->second;
        const ADP::Memory::AutoLockPtr lock(image);
        const ADP::Stream_XObject_Image& i = *image.operator->();
        // Tested ahead of the colour space, so an empty image is passed over even when it has
        // none.
        if (i.Width == 0 || i.Height == 0)
            return;
        if (i.ImageMask) {
            DrawImageMask(walk, i.Width, i.Height, reinterpret_cast<const std::uint8_t*>(i.data.data()),
                          i.data.size(), i.Decode, image.GetRep());
            return;
        }
        if (ignoreColorOperators)
            return;
        if (!i.ColorSpace.IsSet())
            Folian::Raise(ERR_PDF_RESOURCE_DAMAGED, kDo, 8249);
        DrawImageXObject(walk, image);
        return;
    }
    if (x.secondEntries.count(name))
        return;
    const auto found = x.thirdEntries.find(name);
    if (found == x.thirdEntries.end())
        Folian::Raise(ERR_PDF_SYNTAX, kDo, 8606, Quelm::WString(name.begin(), name.end()));
    const ADP::SwapablePtr<ADP::Stream_XObject_Form> form = found->second;
    const ADP::Memory::AutoLockPtr lock(form);
    const ADP::Stream_XObject_Form& f = *form.operator->();
    // A reference proxy is passed over, as the engine's drawers do.
    if (f.IsReferenceProxy())
        return;
    // Taken before the content is fetched and held until the form has run, so a form that draws
    // itself raises here instead of recursing without end.
    const NestingLevel level(*this, form.GetRep(), kDo, 1);

    // The content first: a parse failure leaves the state untouched.
    const ContentPtr content = walk.document.GetContent(form);
    if (f.Group.IsSet() && f.Group->S == 1) {
        DrawGroupForm(walk, name, f, content->operators);
        return;
    }
    // Declared last and so run first on the way out, while the form is still locked and its
    // nesting level held.
    ScopeExit restore([this, saved = SaveState()]() mutable { RestoreState(std::move(saved)); });
    RunForm(walk, name, f, content->operators);
}

void Renderer::RunForm(Walk& walk, const std::string& name, const ADP::Stream_XObject_Form& f,
                       const ADP::Content::Operators& operators)
{
    // Nothing in this method undoes the change to the matrix, so the caller must have saved the
    // state.
    Multiply(f.Matrix, state.ctm, state.ctm);
    std::copy(state.ctm, state.ctm + 6, baseMatrix);
    // The box is in form space, hence after the matrix: [0 0 5 5] under [1 0 0 1 5 5] clips to
    // 5..10 on both axes.
    if (walk.options.applyClipping && f.hasBBox) {
        const double* b = f.BBox;
        PathStorage box;
        box.move_to(b[0], b[1]);
        box.line_to(b[2], b[1]);
        box.line_to(b[2], b[3]);
        box.line_to(b[0], b[3]);
        box.close_polygon();
        ApplyClipPath(box, false);
    }
    const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources = f.Resources.IsSet() ? f.Resources : walk.resources;
    if (walk.monitor)
        walk.monitor->EnteringXObjectForm(name);
    ProcessOperators(walk.options, walk.document, resources, operators, walk.monitor, nullptr);
    if (walk.monitor)
        walk.monitor->ExitingXObjectForm(name);
}

} // namespace Zorvane::Folian::DAL::Rendering
