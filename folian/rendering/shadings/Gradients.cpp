/*
 * Turns shading functions into colour components and works out radial shadings.
 * EvaluateShadingFunctions runs a whole batch of points at once, whether the shading has one
 * function or an array of them. RadialSetup::Compute turns two circles into a radius range, a
 * direction and a root choice. TwoCircleGradient then solves for the circle through each pixel,
 * using the sixteenths its Setup stored, so Setup has to succeed before calculate gives meaningful
 * values.
 */
#include "folian/rendering/shadings/Gradients.h"

#include <cmath>

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kEvaluate = "Zorvane::Folian::DAL::Rendering::Renderer::DrawShading";

bool Sixteenths(double v, std::int32_t& out)
{
    const double s = v * 16;
    if (!(std::fabs(s) < 2147483647.0))
        return false;
    out = static_cast<std::int32_t>(std::lround(s));
    return true;
}

} // namespace

// Results are stored point by point: component k of point j lands at outputs[j * n + k].
void EvaluateShadingFunctions(Functions& functions, const ShadingFunctions& f, const double* inputs,
                              std::size_t count, std::size_t inputDimension, std::size_t n,
                              std::vector<double>& outputs)
{
    outputs.assign(count * n, 0.0);
    if (f.single.IsSet()) {
        const std::uint64_t outputsEach = GetFuncN(f.single);
        if (outputsEach < n)
            Folian::Raise(ERR_OUT_OF_RANGE, kEvaluate, 1, ToWString(std::uint64_t(outputsEach)));
        if (outputsEach == n) {
            functions.Execute(f.single, inputs, count * inputDimension, outputs.data(), outputs.size());
            return;
        }
        // A function may yield more than n values; the surplus is dropped here. With n = 3 and
        // four outputs each, point 2 copies all[8..10] to outputs[6..8].
        std::vector<double> all(count * outputsEach);
        functions.Execute(f.single, inputs, count * inputDimension, all.data(), all.size());
        for (std::size_t j = 0; j < count; ++j)
            for (std::size_t k = 0; k < n; ++k)
                outputs[j * n + k] = all[j * outputsEach + k];
        return;
    }
    if (!f.array.IsSet())
        Folian::Raise(ERR_WRONG_PARAM, kEvaluate, 2);
    const ADP::Memory::AutoLockPtr lock(f.array);
    const auto& items = f.array->items;
    if (items.size() < n)
        Folian::Raise(ERR_OUT_OF_RANGE, kEvaluate, 3, ToWString(std::uint64_t(items.size())));
    // Each single-output function sees every point, and its row becomes column k of the result.
    std::vector<double> row(count);
    for (std::size_t k = 0; k < n; ++k) {
        const FunctionPtr function = items[k];
        if (!function.IsSet() || GetFuncN(function) != 1)
            Folian::Raise(ERR_WRONG_PARAM, kEvaluate, 4);
        functions.Execute(function, inputs, count * inputDimension, row.data(), row.size());
        for (std::size_t j = 0; j < count; ++j)
            outputs[j * n + k] = row[j];
    }
}

bool RadialSetup::Compute(const double coords[6], bool e0, bool e1)
{
    bool small = true;
    for (int i = 0; i < 6; ++i) {
        c[i] = coords[i];
        if (!std::isfinite(c[i]))
            return false;
        small = small && !(c[i] > 10);
    }
    // Equal radii are spread in the x100 space too: by 0.02 units,
    // whatever the coordinates.
    if (c[2] == c[5])
        small = true;
    scaled = small;
    if (small)
        for (double& v : c)
            v *= 100;
    double& r0 = c[2];
    double& r1 = c[5];
    if (c[0] == c[3] && c[1] == c[4] && r0 == r1)
        return false;
    // Keeps the radius range from being empty: radius 5 is 500 by now and becomes 498 and 502.
    if (r0 == r1) {
        r0 -= 2;
        r1 += 2;
    }
    const double distance = std::hypot(c[3] - c[0], c[4] - c[1]);
    nested = std::fabs(r1 - r0) >= distance;
    if (r1 > r0) {
        end = r1;
        reversed = false;
        // An extended smaller circle that is not nested shrinks on down to a point, so the range
        // begins at radius 0.
        start = e0 && !nested ? 0 : r0;
        extendStart = e0;
        extendEnd = e1;
    } else {
        end = r0;
        reversed = true;
        start = e1 && !nested ? 0 : r1;
        // The reversed table runs from the end circle: the flags follow.
        extendStart = e1;
        extendEnd = e0;
    }
    largerRoot = nested ? false : (r1 > r0 ? e1 : e0);
    // Where the smaller circle sits in the range: radii 20 and 100 with start 0 give 0.2, and 0
    // when start is the smaller radius itself.
    fraction = end - start != 0 ? (std::min(r0, r1) - start) / (end - start) : 0;
    if (!(fraction >= 0 && fraction < 1))
        fraction = 0;
    return true;
}

bool TwoCircleGradient::Setup(double ax0, double ay0, double ar0, double ax1, double ay1, double ar1)
{
    if (!Sixteenths(ax0, x0) || !Sixteenths(ay0, y0) || !Sixteenths(ar0, r0) || !Sixteenths(ax1, x1) ||
        !Sixteenths(ay1, y1) || !Sixteenths(ar1, r1))
        return false;
    const double dx = double(x0) - x1, dy = double(y0) - y1;
    const double d2 = dx * dx + dy * dy;
    // A circle passing exactly through the other's centre is moved off it by one sixteenth:
    // centres 80 apart with r0 = 80 give 79.
    if (double(r0) * r0 - d2 == 0)
        r0 -= 1;
    if (double(r1) * r1 - d2 == 0)
        r1 += 1;
    return true;
}

// Solves a*t*t + b*t + c = 0 for the circles whose centre and radius run linearly from t = 0 to t
// = 1. t is not limited to that range, so the radius may fall outside r0..r1.
int TwoCircleGradient::calculate(int x, int y, int) const
{
    const double dx = double(x1) - x0, dy = double(y1) - y0, dr = double(r1) - r0;
    const double px = x, py = y;
    const double a = dx * dx + dy * dy - dr * dr;
    const double b = 2 * (dx * (x0 - px) + dy * (y0 - py) - r0 * dr);
    const double c = (px - x0) * (px - x0) + (py - y0) * (py - y0) - double(r0) * r0;
    const auto radius = [&](double t) {
        const double r = std::round((1 - t) * r0 + t * r1);
        // Stops at INT_MIN + 1 because INT_MIN is kNoGradientValue and would leave the pixel
        // unpainted.
        if (!(std::fabs(r) < 2147483647.0))
            return r > 0 ? INT_MAX : INT_MIN + 1;
        return static_cast<int>(r);
    };
    if (a == 0) {
        // One root: the circles touch from inside.
        if (b == 0)
            return kNoGradientValue;
        return radius(-c / b);
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0)
        return kNoGradientValue;
    const double w = std::sqrt(disc);
    // A negative a makes t1 the larger root, hence the comparisons below instead of a fixed order.
    const double t1 = (-b - w) / (2 * a), t2 = (w - b) / (2 * a);
    const int R1 = radius(t1), R2 = radius(t2);
    if (!largerRoot_) {
        const double distance = std::sqrt(dx * dx + dy * dy);
        const double ex = px - x1, ey = py - y1;
        if (std::fabs(dr) <= distance && ex * ex + ey * ey <= double(r1) * r1)
            return t2 > t1 ? R1 : R2;
        // Nested circles that shrink take the smaller t. Concentric radii 160 to 0 at distance 80
        // give t = 1.5 and 0.5, with radii -80 and 80; 0.5 is chosen.
        if (std::fabs(dr) > distance && r0 >= r1)
            return t2 > t1 ? R1 : R2;
    }
    return t1 > t2 ? R1 : R2;
}

} // namespace Zorvane::Folian::DAL::Rendering
