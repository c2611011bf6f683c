/*
 * Builds a vector-picture token, copies its attributes and works out its extent on demand.
 * GetBoundingBox flattens and clips the path, then spans the ends of the remaining segments and
 * keeps the result in box. A box that is not empty is returned as it stands, so later changes to
 * the path, matrix or clip do not alter it.
 */
#include "vexel/tokens/token/VGPictureToken.h"

#include <algorithm>
#include <limits>

#include "vexel/core/geometry/PathClipper.h"

namespace Zorvane::Vexel {

VGPictureToken::VGPictureToken(std::int32_t drawOrder0) : Token(kVGPicture, TokenBox{}, 0, 0, 0, 0)
{
    drawOrder = drawOrder0;
    textRight = right;
    isEmpty = false;
}

void VGPictureToken::CopyFrom(const Token& other)
{
    // The base goes first, so it stays copied when AsVGPicture raises for another kind.
    Token::CopyFrom(other);
    const VGPictureToken& o = other.AsVGPicture();
    path = o.path;
    lineWidth = o.lineWidth;
    if (&o != this)
        dashArray = o.dashArray;
    dashPhase = o.dashPhase;
    matrix = o.matrix;
    clipPath = o.clipPath;
    nonZeroFill = o.nonZeroFill;
    strokeColor = o.strokeColor;
    fillColor = o.fillColor;
}

TokenBox VGPictureToken::GetBoundingBox()
{
    if (!box.IsEmpty())
        return box;
    // The clip path is flattened by the intersection itself.
    const Path outline = IntersectPaths(FlattenPath(path, &matrix), nonZeroFill ? FillRule::nonZero : FillRule::evenOdd,
                                        clipPath, FillRule::nonZero);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double x1 = kInf, y1 = kInf, x2 = -kInf, y2 = -kInf;
    bool havePrevious = false;
    double px = 0, py = 0;
    for (const Path::Vertex& v : outline.GetVertices()) {
        if (!Path::IsVertex(v.command))
            continue;
        // A move-to only starts the next segment.
        if (Path::IsLineTo(v.command) && havePrevious) {
            x1 = std::min({x1, px, v.x});
            y1 = std::min({y1, py, v.y});
            x2 = std::max({x2, px, v.x});
            y2 = std::max({y2, py, v.y});
        }
        px = v.x;
        py = v.y;
        havePrevious = true;
    }
    // Without a segment the bounds are still infinite; box then stays as it was.
    if (x1 != kInf && y1 != kInf && x2 != -kInf && y2 != -kInf)
        box = TokenBox{x1, y1, x2, y2};
    return box;
}

} // namespace Zorvane::Vexel
