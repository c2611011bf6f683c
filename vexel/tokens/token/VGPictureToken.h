#pragma once

#include <vector>

#include "vexel/core/geometry/Path.h"
#include "vexel/tokens/token/Token.h"

namespace Zorvane::Vexel {

// A painted vector path. Built with an all-zero box and coordinates; the
// box is worked out on first request.
class VGPictureToken : public Token {
public:
    explicit VGPictureToken(std::int32_t drawOrder);

    void CopyFrom(const Token& other) override;
    // When box is empty: the extent of path (mapped by matrix, curves
    // flattened) within clipPath (flattened, not mapped), clipped at 0.01
    // units with path filled by nonZeroFill's rule and clipPath non-zero;
    // only the ends of segments count. Stored when there is any, so an
    // empty outline is worked out again on the next call.
    TokenBox GetBoundingBox() override;

    Path path;
    double lineWidth = 0;
    std::vector<double> dashArray;
    double dashPhase = 0;
    // From the path's coordinates to page space.
    PathMatrix matrix;
    // The clipping path, in page space.
    Path clipPath;
    // 1 non-zero winding, 0 even-odd.
    std::int32_t nonZeroFill = 1;
    // 0xFFFFFF for the side that is not painted.
    std::int32_t strokeColor = 0xFFFFFF;
    std::int32_t fillColor = 0xFFFFFF;

private:
    friend class Token;
    VGPictureToken(const VGPictureToken& other) = default;
};

} // namespace Zorvane::Vexel
