#include <algorithm>

#include "folian/rendering/Renderer.h"

namespace Zorvane::Folian::DAL::Rendering {

void Renderer::PushGraphicsState()
{
    if (pathUnderConstruction || clipPending || textObjectOpen)
        return;
    // The node is made with its copy before it is linked in: a copy that
    // throws leaves the list as it was.
    std::list<GraphicsState> node;
    node.push_back(state);
    stack.splice(stack.end(), node);
    ++stackDepth;
}

std::unique_ptr<Renderer::SavedState> Renderer::SaveState()
{
    auto saved = std::make_unique<SavedState>();
    saved->owner = this;
    colorCache.clear();
    std::copy(baseMatrix, baseMatrix + 6, saved->baseMatrix);
    std::copy(textMatrix, textMatrix + 6, saved->textMatrix);
    std::copy(textLineMatrix, textLineMatrix + 6, saved->textLineMatrix);
    static constexpr double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, textMatrix);
    std::copy(identity, identity + 6, textLineMatrix);
    saved->textObjectOpen = textObjectOpen;
    saved->pathUnderConstruction = pathUnderConstruction;
    saved->clipPending = clipPending;
    textObjectOpen = pathUnderConstruction = clipPending = false;
    PushGraphicsState();
    saved->stackFloor = stackFloor;
    stackFloor = stackDepth;
    return saved;
}

} // namespace Zorvane::Folian::DAL::Rendering
