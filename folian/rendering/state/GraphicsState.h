#pragma once

#include <cstdint>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/graphics/Dictionary_Pattern_Type2.h"
#include "folian/adp/graphics/Stream_Pattern_Type1.h"
#include "folian/rendering/state/PathStorage.h"

namespace Zorvane::Folian::DAL::Rendering {

// The fields of the graphics state the pipelines read. The copy shares the
// handles.
struct PipelineState {
    // sx, shy, shx, sy, tx, ty (AGG's order).
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    // Device pixels; the page starts it as the target rectangle.
    PathStorage clipPath;
    bool clipActive = false;
    ADP::SwapablePtr<ADP::ColorSpace> strokeColorSpace, fillColorSpace;
    ADP::SwapablePtr<ADP::Stream_Pattern_Type1> strokeTilingPattern, fillTilingPattern;
    ADP::SwapablePtr<ADP::Dictionary_Pattern_Type2> strokeShadingPattern, fillShadingPattern;
    double lineWidth = 1;
    std::int32_t lineCap = 0;
    std::int32_t lineJoin = 0;
    double miterLimit = 10;
    std::vector<double> dashArray;
    double dashPhase = 0;
};

} // namespace Zorvane::Folian::DAL::Rendering
