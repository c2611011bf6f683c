#pragma once

#include <agg_trans_affine.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "folian/rendering/shadings/ColorTable.h"

// The per-pixel halves of the smooth shadings: the device-to-shading
// interpolator, the gradient functions and the span generators.
namespace Zorvane::Folian::DAL::Rendering {

// What a gradient function answers for a point on no circle of the family:
// such a pixel is left unpainted.
constexpr int kNoGradientValue = INT_MIN;

// Pixel centres mapped back through an affine matrix, delivered in 1/256
// of the target space. The ends of each span are transformed in doubles
// and the steps between them interpolated, so far pixels never overflow:
// values are held within +-2^30.
class LinearInterpolator {
public:
    enum { subpixel_shift = 8, subpixel_scale = 1 << subpixel_shift };

    explicit LinearInterpolator(const agg::trans_affine& deviceToSpace) : m_(deviceToSpace) {}

    void begin(double x, double y, unsigned len)
    {
        double x1 = x, y1 = y, x2 = x + len, y2 = y;
        m_.transform(&x1, &y1);
        m_.transform(&x2, &y2);
        const double scale = subpixel_scale;
        x_ = x1 * scale;
        y_ = y1 * scale;
        dx_ = (x2 - x1) * scale / len;
        dy_ = (y2 - y1) * scale / len;
        i_ = 0;
    }
    void operator++() { ++i_; }
    void coordinates(int* x, int* y) const
    {
        *x = Clamped(x_ + dx_ * i_);
        *y = Clamped(y_ + dy_ * i_);
    }

private:
    static int Clamped(double v)
    {
        constexpr double limit = 1073741824.0;
        if (!(v > -limit))
            return -1073741824;
        if (v > limit)
            return 1073741824;
        // std::lround without the library call (two a pixel): the
        // truncation and its remainder are exact, halves go away from 0.
        const int t = static_cast<int>(v);
        const double rest = v - t;
        return t + (rest >= 0.5) - (rest <= -0.5);
    }
    agg::trans_affine m_;
    double x_ = 0, y_ = 0, dx_ = 0, dy_ = 0;
    unsigned i_ = 0;
};

// The axial gradient: the value is x.
struct AxialGradient {
    int calculate(int x, int, int) const { return x; }
};

// The radial gradient of two circles, all six numbers held in sixteenths;
// its value for a point is the radius, in sixteenths, of the circle of
// the family through it.
class TwoCircleGradient {
public:
    // False when a number's sixteenths do not fit 32 bits.
    bool Setup(double x0, double y0, double r0, double x1, double y1, double r1);
    void SetRootChoice(bool larger) { largerRoot_ = larger; }
    int calculate(int x, int y, int) const;

    std::int32_t x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;

private:
    bool largerRoot_ = false;
};

// The set-up of a radial shading from its Coords and Extend: the six
// numbers (x100 when none exceeds 10, or when the radii are equal, which
// are then spread by 2 at that scale), the table's range and start
// fraction, whether it runs reversed (the start circle the larger), the
// Extend flags as the table sees them (swapped when reversed) and the
// root choice. False for a degenerate shading, which paints nothing.
struct RadialSetup {
    double c[6] = {};
    bool scaled = false;
    bool nested = false;
    double start = 0, end = 0, fraction = 0;
    bool reversed = false;
    bool extendStart = false, extendEnd = false;
    bool largerRoot = false;
    bool Compute(const double coords[6], bool e0, bool e1);
};

// Every pixel's colour from a table of 1024 through a gradient function:
// the table index is formed in 64 bits, so long axes at the x100 scale
// never wrap.
template <class Color, class Gradient> class GradientSpan {
public:
    using color_type = Color;

    GradientSpan(LinearInterpolator& interpolator, const Gradient& gradient, const Color* table, double d1,
                 double d2)
        : interpolator_(interpolator), gradient_(gradient), table_(table),
          d1_(std::llround(d1 * 16)), d2_(std::llround(d2 * 16))
    {
    }
    void prepare() {}
    void generate(Color* span, int x, int y, unsigned len)
    {
        std::int64_t dd = d2_ - d1_;
        if (dd < 1)
            dd = 1;
        interpolator_.begin(x + 0.5, y + 0.5, len);
        const Color none = EndMarker(static_cast<const Color*>(nullptr));
        do {
            int ix, iy;
            interpolator_.coordinates(&ix, &iy);
            const int d = gradient_.calculate(ix >> 4, iy >> 4, int(d2_));
            if (d == kNoGradientValue) {
                *span = none;
            } else {
                std::int64_t index = ((std::int64_t(d) - d1_) * kShadingTableSize) / dd;
                if (index < 0)
                    index = 0;
                if (index >= kShadingTableSize)
                    index = kShadingTableSize - 1;
                *span = table_[index];
            }
            ++span;
            ++interpolator_;
        } while (--len);
    }

private:
    LinearInterpolator& interpolator_;
    const Gradient& gradient_;
    const Color* table_;
    std::int64_t d1_, d2_;
};

// A function-based shading: each pixel centre mapped into the shading's
// space (interpolator units / 256), transparent outside the Domain, else
// the functions' colour converted. One batch evaluation and one batch
// conversion a span.
template <class Color> class FunctionSpan {
public:
    using color_type = Color;

    FunctionSpan(LinearInterpolator& interpolator, Functions& functions, Colors& colors, std::int32_t kind,
                 ColorSpacePtr space, const ShadingFunctions& f, const double domain[4])
        : interpolator_(interpolator), functions_(functions), colors_(colors), kind_(kind),
          space_(std::move(space)), f_(f), n_(Colors::GetCompNum(space_)),
          m_(ModelComponents(static_cast<const Color*>(nullptr)))
    {
        for (int i = 0; i < 4; ++i)
            domain_[i] = domain[i];
    }
    void prepare() {}
    void generate(Color* span, int x, int y, unsigned len)
    {
        interpolator_.begin(x + 0.5, y + 0.5, len);
        inside_.assign(len, 0);
        inputs_.clear();
        for (unsigned i = 0; i < len; ++i) {
            int ix, iy;
            interpolator_.coordinates(&ix, &iy);
            const double sx = ix / 256.0, sy = iy / 256.0;
            if (sx >= domain_[0] && sx <= domain_[1] && sy >= domain_[2] && sy <= domain_[3]) {
                inside_[i] = 1;
                inputs_.push_back(sx);
                inputs_.push_back(sy);
            }
            ++interpolator_;
        }
        const std::size_t count = inputs_.size() / 2;
        if (count) {
            EvaluateShadingFunctions(functions_, f_, inputs_.data(), count, 2, n_, values_);
            converted_.resize(count * std::size_t(m_));
            colors_.ConvertColor(space_, values_.data(), values_.size(), kind_, converted_.data(),
                                 static_cast<std::int32_t>(converted_.size()));
        }
        const Color none = EndMarker(static_cast<const Color*>(nullptr));
        std::size_t k = 0;
        for (unsigned i = 0; i < len; ++i)
            span[i] = inside_[i] ? OpaqueColor(static_cast<const Color*>(nullptr), converted_.data() + m_ * k++)
                                 : none;
    }

private:
    LinearInterpolator& interpolator_;
    Functions& functions_;
    Colors& colors_;
    std::int32_t kind_;
    ColorSpacePtr space_;
    const ShadingFunctions& f_;
    std::size_t n_;
    int m_;
    double domain_[4];
    std::vector<unsigned char> inside_;
    std::vector<double> inputs_, values_, converted_;
};

} // namespace Zorvane::Folian::DAL::Rendering
