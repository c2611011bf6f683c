#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/graphics/Dictionary_Pattern_Type2.h"
#include "folian/adp/graphics/Stream_Pattern_Type1.h"
#include "folian/rendering/state/PathStorage.h"

namespace Zorvane::Folian::DAL::Rendering {

// A list of numbers that copies share until one of them is given a new
// list: saving a state with a long dash array costs nothing.
class SharedNumbers {
public:
    SharedNumbers() = default;
    SharedNumbers(std::vector<double> values) { *this = std::move(values); }
    SharedNumbers& operator=(std::vector<double> values)
    {
        values_ = values.empty() ? nullptr : std::make_shared<const std::vector<double>>(std::move(values));
        return *this;
    }
    operator const std::vector<double>&() const { return Get(); }
    const std::vector<double>& Get() const
    {
        static const std::vector<double> none;
        return values_ ? *values_ : none;
    }
    bool empty() const { return Get().empty(); }
    std::size_t size() const { return Get().size(); }
    double operator[](std::size_t i) const { return Get()[i]; }
    friend bool operator==(const SharedNumbers& a, const std::vector<double>& b) { return a.Get() == b; }

private:
    std::shared_ptr<const std::vector<double>> values_;
};

// The fields of the graphics state the pipelines read. The copy shares the
// handles.
struct PipelineState {
    // sx, shy, shx, sy, tx, ty (AGG's order).
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    // Device pixels; the page starts it as the target rectangle.
    PathStorage clipPath;
    bool clipActive = false;
    // The clip path is the axis-aligned rectangle x1, y1, x2, y2: outlines
    // are then cut to it in doubles instead of going through Clipper.
    bool clipIsBox = false;
    double clipBox[4] = {0, 0, 0, 0};
    ADP::SwapablePtr<ADP::ColorSpace> strokeColorSpace, fillColorSpace;
    ADP::SwapablePtr<ADP::Stream_Pattern_Type1> strokeTilingPattern, fillTilingPattern;
    ADP::SwapablePtr<ADP::Dictionary_Pattern_Type2> strokeShadingPattern, fillShadingPattern;
    double lineWidth = 1;
    std::int32_t lineCap = 0;
    std::int32_t lineJoin = 0;
    double miterLimit = 10;
    SharedNumbers dashArray;
    double dashPhase = 0;
};

} // namespace Zorvane::Folian::DAL::Rendering
