/*
 * Walks form XObjects as part of the page, after working out how many operators they would bring.
 * DrawOperator_Do tries a form first and then an image. DrawForm skips loops, raises on too deep
 * nesting or too many operators, and otherwise runs the form's content through DispatchOperator
 * between EnterForm and LeaveForm. These two must stay paired, as they push and pop the same
 * state, resource and marked content stacks.
 */
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/dal/document/Content.h"
#include "folian/dal/document/Core.h"
#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/pdf/FormWalk.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;

// Counts a form's operators plus those of the forms it draws, once for each Do. A form of 10
// operators, two of which draw a form of 100, costs 210, yet the inner one is read once because
// known keeps its cost.
std::uint64_t FormOperatorCost(const std::shared_ptr<Folian::DAL::Core>& core, const FormHandle& form,
                               const ResourcesHandle& inherited, std::uint32_t depth, FormCosts& known)
{
    const void* key = form.GetRep();
    if (const auto found = known.find(key); found != known.end())
        return found->second;
    // A form met again on its own chain is not walked: it costs nothing.
    known[key] = 0;
    ResourcesHandle resources = inherited;
    {
        FormHandle held = form;
        const Folian::ADP::Memory::AutoLockPtr lock(held);
        // The zero stored above stays as the cost, which agrees with DrawForm walking nothing for
        // such a form.
        if (held->IsReferenceProxy())
            return 0;
        if (held->Resources)
            resources = held->Resources;
    }
    const std::uint64_t limit = Quelm::GetLimits().pageOperators;
    std::uint64_t cost = 0;
    const Folian::DAL::Core::AutoContentRelease guard(core);
    const auto content = core->GetContent(form);
    for (const auto& op : content->operators) {
        ++cost;
        if (op->type != Content::kDo || depth >= Quelm::GetLimits().formNesting || !resources)
            continue;
        FormHandle inner;
        {
            const Folian::ADP::Memory::AutoLockPtr lock(resources);
            const auto& forms = resources->XObject.thirdEntries;
            const auto found = forms.find(static_cast<const Content::Operator_Do&>(*op).xobjectName);
            if (found != forms.end())
                inner = found->second;
        }
        if (inner)
            cost += FormOperatorCost(core, inner, resources, depth + 1, known);
        // Past the limit the exact number no longer matters, since DrawForm refuses the form
        // anyway.
        if (cost > limit)
            break;
    }
    known[key] = cost;
    return cost;
}

bool Draw::DrawOperator_Do(const Content::Operator_Do& op)
{
    // A name in neither map is no error.
    const FormHandle form = GetForm(op.xobjectName);
    if (form) {
        DrawForm(form);
        return true;
    }
    return DrawImageXObject(op);
}

// The costs are kept for the whole walk, so repeated forms are cheap to check; ResetWalk drops
// them.
std::uint64_t Draw::FormCost(const FormHandle& form, const ResourcesHandle& inherited, std::uint32_t depth)
{
    return FormOperatorCost(core_, form, inherited, depth, formCosts_);
}

void Draw::DrawForm(const FormHandle& form)
{
    {
        FormHandle held = form;
        const Folian::ADP::Memory::AutoLockPtr lock(held);
        if (held->IsReferenceProxy())
            return;
    }
    // A form already being walked would draw itself without end.
    const void* key = form.GetRep();
    for (const void* walking : formsInWalk_)
        if (walking == key)
            return;
    if (formsInWalk_.size() >= Quelm::GetLimits().formNesting)
        Raise(notEnoughResources, "Vexel::PDF::Draw::DrawForm", 1180);
    // A tree of forms that would pass the operator limit ends now rather
    // than after walking all it can.
    if (operatorCount_ + FormCost(form, resources_, static_cast<std::uint32_t>(formsInWalk_.size())) >
        Quelm::GetLimits().pageOperators)
        Raise(notEnoughResources, "Vexel::PDF::Draw::DispatchOperator", 1005);
    // An exception from here on skips LeaveForm; the stacks are then emptied by ResetWalk when
    // DrawThePage ends.
    formsInWalk_.push_back(key);
    const std::size_t savedBase = formBaseDepth_;
    EnterForm(form);
    {
        const Folian::DAL::Core::AutoContentRelease guard(core_);
        const auto content = core_->GetContent(form);
        for (const auto& op : content->operators)
            DispatchOperator(*op);
    }
    LeaveForm(savedBase);
    formsInWalk_.pop_back();
}

// Saves the caller's state, resources and marked content, then applies the form's matrix.
void Draw::EnterForm(const FormHandle& form)
{
    PathMatrix matrix;
    ResourcesHandle own;
    {
        FormHandle held = form;
        const Folian::ADP::Memory::AutoLockPtr lock(held);
        const double* m = held->Matrix;
        matrix = PathMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
        own = held->Resources;
    }
    markedContent_.Save();
    stateStack_.push_back(std::make_shared<GraphicsState>(*state_));
    // Taken after the push, so the saved caller state lies below the base and a Q in the form
    // cannot take it.
    formBaseDepth_ = stateStack_.size();
    state_->ctm = Multiply(matrix, state_->ctm);
    state_->contentMatrix = Multiply(matrix, state_->contentMatrix);
    // Pushed even when the form has no resources of its own and goes on with the caller's, because
    // LeaveForm pops in any case and CountAndFilter tells forms by this stack.
    resourcesStack_.push_back(resources_);
    if (own)
        resources_ = own;
}

// Undoes EnterForm. The loop needs the form's own base, so savedBase is put back only after it;
// the top entry is then the state EnterForm saved.
void Draw::LeaveForm(std::size_t savedBase)
{
    // An extra Q or an open DoNotConvert inside the form stays inside.
    while (stateStack_.size() > formBaseDepth_)
        stateStack_.pop_back();
    formBaseDepth_ = savedBase;
    state_ = stateStack_.back();
    stateStack_.pop_back();
    markedContent_.Restore();
    resources_ = resourcesStack_.back();
    resourcesStack_.pop_back();
}

} // namespace Zorvane::Vexel::PDF
