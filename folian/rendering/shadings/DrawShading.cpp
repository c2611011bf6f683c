/*
 * Paints PDF shadings, either over the whole clip region for the sh operator or through a path's
 * area for a shading pattern. Both ways end in DrawShading, which resolves the colour space and
 * functions, turns the BBox into a second rasterizer and picks the pixel format of the target.
 * ShadingDraw then does the work for that format: function-based, axial and radial shadings invert
 * their matrix and compute a colour for each device pixel, while meshes first collect the area's
 * rows and draw into those. The matrix is read from the graphics state, so a pattern fill has to
 * replace it before the call and put it back afterwards.
 */
#include "folian/rendering/Renderer.h"

#include <agg_renderer_scanline.h>
#include <agg_scanline_boolean_algebra.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_trans_affine.h>

#include <cmath>

#include "folian/ErrorCodes.h"
#include "folian/adp/graphics/Dictionary_Pattern_Type2.h"
#include "folian/adp/graphics/Shading.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/paint/ColorSpaceHelpers.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/core/Walk.h"
#include "folian/rendering/images/DrawImage.h"
#include "folian/rendering/shadings/CellMask.h"
#include "folian/rendering/shadings/Gradients.h"
#include "folian/rendering/shadings/Meshes.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kDraw = "Zorvane::Folian::DAL::Rendering::Renderer::DrawShading";

// A matrix that maps the plane onto itself, with a finite inverse.
bool Invertible(const agg::trans_affine& m)
{
    const double v[6] = {m.sx, m.shy, m.shx, m.sy, m.tx, m.ty};
    for (double x : v)
        if (!std::isfinite(x))
            return false;
    // A determinant other than 0 is not enough: for 1e-310 the reciprocal overflows to infinity,
    // and the inverse would be useless.
    const double det = m.sx * m.sy - m.shy * m.shx;
    return det != 0 && std::isfinite(1 / det);
}

// Inverts `m` in place; false when it has no finite inverse.
bool Invert(agg::trans_affine& m)
{
    // On false the matrix is left as it was.
    if (!Invertible(m))
        return false;
    m.invert();
    return true;
}

// The six values are in PDF order, a b c d e f, which is also the order of AGG's constructor.
agg::trans_affine Affine(const double* m) { return agg::trans_affine(m[0], m[1], m[2], m[3], m[4], m[5]); }

// The area's pixels (with the BBox's when there is one, covers
// multiplied) through a span generator.
template <class Base, class Generator>
void PaintThrough(Rasterizer& area, Rasterizer* bbox, Base& base, Generator& generator)
{
    using Color = typename Base::color_type;
    agg::span_allocator<Color> allocator;
    agg::renderer_scanline_aa<Base, agg::span_allocator<Color>, Generator> renderer(base, allocator, generator);
    agg::scanline_u8 sl;
    if (!bbox) {
        agg::render_scanlines(area, sl, renderer);
        return;
    }
    // Both shapes are swept side by side, so each needs a scanline of its own, and the third holds
    // their intersection.
    agg::scanline_u8 sl1, sl2;
    agg::sbool_intersect_shapes_aa(area, *bbox, sl1, sl2, sl, renderer);
}

// The steps of one shading on one target format.
template <class Base> struct ShadingDraw {
    using Color = typename Base::color_type;

    // DrawShading fills these members by position in a braced list, so their order must match it.
    // Except for the values copied in, they refer to objects that only need to live through one
    // call of Run.
    Renderer& r;
    const Renderer::RenderOptions& options;
    Core& document;
    const ADP::Shading& s;
    ColorSpacePtr space;
    ShadingFunctions functions;
    Rasterizer& area;
    Rasterizer* bbox;
    Base& base;
    agg::trans_affine ctm;

    // A Domain that does not hold exactly two numbers is passed over and 0 to 1 is used.
    void Table(Color* table, bool e0, bool e1, double f, bool reversed)
    {
        double t0 = 0, t1 = 1;
        if (s.Domain.size() == 2) {
            t0 = s.Domain[0];
            t1 = s.Domain[1];
        }
        FillColorArray(document.GetFunctions(), document.GetColors(), r.colorFormat, space, table, functions, e0, e1,
                       f, reversed, t0, t1);
    }

    void FunctionBased()
    {
        const agg::trans_affine matrix(s.Matrix.a, s.Matrix.b, s.Matrix.c, s.Matrix.d, s.Matrix.e, s.Matrix.f);
        agg::trans_affine m = matrix;
        // AGG applies the left matrix first: function domain to shading space, then to device. The
        // inverse takes a device pixel back to the function's two inputs.
        m *= ctm;
        if (!Invert(m))
            return;
        double domain[4] = {0, 1, 0, 1};
        if (s.Domain.size() == 4)
            for (int i = 0; i < 4; ++i)
                domain[i] = s.Domain[i];
        // This check follows the matrix check, so a shading that cannot be mapped paints nothing
        // even when its function is missing; Axial and Radial keep the same order.
        if (!functions.IsSet())
            Folian::Raise(ERR_WRONG_PARAM, kDraw, 1);
        LinearInterpolator interpolator(m);
        FunctionSpan<Color> span(interpolator, document.GetFunctions(), document.GetColors(), r.colorFormat, space,
                                 functions, domain);
        PaintThrough(area, bbox, base, span);
    }

    void Axial()
    {
        const double x0 = s.Coords[0], y0 = s.Coords[1], x1 = s.Coords[2], y1 = s.Coords[3];
        // The reference length is the axis itself.
        const double length = std::hypot(x1 - x0, y1 - y0);
        // Written as a negated comparison so that NaN is caught along with a zero length. An axis
        // without length paints nothing.
        if (!(length > 0) || !std::isfinite(length))
            return;
        // The gradient works in hundredths of a unit, which keeps short axes precise in integer
        // steps; the scaling by 0.01 below undoes it.
        const double X0 = 100 * x0, Y0 = 100 * y0, dx = 100 * x1 - X0, dy = 100 * y1 - Y0;
        const double L100 = 100 * length;
        // Gradient positions are 32-bit integers in sixteenths, so 16 x L100 has to fit, which
        // limits the axis to about 1.34 million units.
        if (!(L100 * 16 < 2147483647.0))
            return;
        const double scale = std::sqrt(dx * dx + dy * dy) / L100;
        const double angle = dx == 0 ? (dy > 0 ? M_PI / 2 : -M_PI / 2) : std::atan2(dy, dx);
        // Maps a gradient space whose axis runs along x from 0 to L100 onto the shading. For
        // Coords 1 2 4 6 the length is 5 and L100 is 500: the point (500, 0) rotates to (300,
        // 400), moves by (100, 200) to (400, 600) and shrinks to (4, 6), the end of the axis.
        agg::trans_affine m = agg::trans_affine_scaling(scale);
        m *= agg::trans_affine_rotation(angle);
        m *= agg::trans_affine_translation(X0, Y0);
        m *= agg::trans_affine_scaling(0.01);
        m *= ctm;
        if (!Invert(m))
            return;
        if (!functions.IsSet())
            Folian::Raise(ERR_PDF_SYNTAX, kDraw, 4470);
        Color table[kShadingTableSize];
        // With a start fraction of 0, a side that is not extended has its end entry of the table
        // made transparent, so pixels beyond it stay unpainted.
        Table(table, s.Extend[0], s.Extend[1], 0, false);
        LinearInterpolator interpolator(m);
        AxialGradient gradient;
        GradientSpan<Color, AxialGradient> span(interpolator, gradient, table, 0, L100);
        PaintThrough(area, bbox, base, span);
    }

    void Radial()
    {
        RadialSetup setup;
        if (!setup.Compute(s.Coords.data(), s.Extend[0], s.Extend[1]))
            return;
        TwoCircleGradient gradient;
        // Circles the gradient cannot represent, such as those whose sixteenths pass 32 bits,
        // paint nothing.
        if (!gradient.Setup(setup.c[0], setup.c[1], setup.c[2], setup.c[3], setup.c[4], setup.c[5]))
            return;
        gradient.SetRootChoice(setup.largerRoot);
        // Circles the set-up has scaled are brought back by 0.01, as in Axial.
        agg::trans_affine m = setup.scaled ? agg::trans_affine_scaling(0.01) : agg::trans_affine();
        m *= ctm;
        if (!Invert(m))
            return;
        if (!functions.IsSet())
            Folian::Raise(ERR_PDF_SYNTAX, kDraw, 4631);
        Color table[kShadingTableSize];
        // The extend flags come from the set-up, not from the dictionary, because they have to
        // agree with the fraction and the reversal it worked out.
        Table(table, setup.extendStart, setup.extendEnd, setup.fraction, setup.reversed);
        LinearInterpolator interpolator(m);
        GradientSpan<Color, TwoCircleGradient> span(interpolator, gradient, table, setup.start, setup.end);
        PaintThrough(area, bbox, base, span);
    }

    void Mesh()
    {
        const int model = GetColorModel(r.colorFormat);
        if (model != 20 && model != 30 && model != 40)
            Folian::Raise(ERR_INCONSISTENCY, kDraw, 5062, ToWString(std::int32_t(r.colorFormat)));
        const std::size_t n = Colors::GetCompNum(space);
        // A colour space without components gives the mesh no colour to read, so it is refused
        // before the area is swept.
        if (n == 0)
            Folian::Raise(ERR_PDF_SYNTAX, kDraw, 4);
        // The area (with the BBox) swept once.
        AreaRows rows;
        agg::scanline_u8 sl;
        if (!bbox) {
            // AreaRows stands in for a renderer here: it receives the spans and keeps them for the
            // mesh drawing to use.
            agg::render_scanlines(area, sl, rows);
        } else {
            agg::scanline_u8 sl1, sl2;
            agg::sbool_intersect_shapes_aa(area, *bbox, sl1, sl2, sl, rows);
        }
        if (rows.Empty())
            return;
        // The option takes precedence over the scale; without it a device scale of 0.1 gives 0.5
        // and one of 0.2 gives 0.05.
        const double threshold = options.shadingOption ? 0.01 : (r.deviceScale <= 0.1 ? 0.5 : 0.05);
        MeshContext mc{s,   space, functions, document.GetFunctions(), document.GetColors(), r.colorFormat, ctm,
                       rows, {r.deviceClipBox[0], r.deviceClipBox[1], r.deviceClipBox[2], r.deviceClipBox[3]},
                       threshold};
        // Types 1 to 3 have already been handled in Run, so this parts the triangle meshes, 4 and
        // 5, from the patch meshes above them.
        if (s.ShadingType <= 5)
            DrawTriangleMesh(mc, base);
        else
            DrawPatchMesh(mc, base);
    }

    void Run()
    {
        // Checked once for all types, before any of them can raise an error about its functions or
        // colours.
        if (!Invertible(ctm))
            return;
        switch (s.ShadingType) {
        case 1: FunctionBased(); return;
        case 2: Axial(); return;
        case 3: Radial(); return;
        default: Mesh(); return;
        }
    }
};

} // namespace

void Renderer::DrawShading(const RenderOptions& options, Core& document,
                           const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, bool forOperator,
                           ADP::SwapablePtr<ADP::Shading> shading, Rasterizer& area)
{
    if (!shading.IsSet())
        return;
    // Held to the end of the function, because s is a plain reference into the locked object.
    const ADP::Memory::AutoLockPtr lock(shading);
    const ADP::Shading& s = *shading.operator->();
    if (!s.ColorSpace.IsSet())
        Folian::Raise(ERR_PDF_SYNTAX, kDraw, 3);
    ColorSpacePtr space = s.ColorSpace;
    // Only the operator has resources in which a substitute colour space can be looked up; a
    // pattern fill passes none and keeps the shading's own.
    if (forOperator)
        space = Substituted(space, resources, document);
    ShadingFunctions functions;
    // A single function wins over an array. If neither is set, the function-based, axial and
    // radial steps raise an error.
    if (s.Function.IsSet())
        functions.single = s.Function;
    else
        functions.array = s.FunctionArray;
    const agg::trans_affine ctm = Affine(state.ctm);

    // The BBox in device space; a shading whose matrix cannot map it
    // paints nothing.
    Rasterizer bboxRasterizer;
    Rasterizer* bbox = nullptr;
    if (s.BBox.IsSet()) {
        if (!Invertible(ctm))
            return;
        const ADP::Rectangle& b = *s.BBox.operator->();
        double x1 = b.llx.AsReal(), y1 = b.lly.AsReal(), x2 = b.urx.AsReal(), y2 = b.ury.AsReal();
        // A PDF rectangle may name any two opposite corners, so they are put in order first.
        if (x1 > x2)
            std::swap(x1, x2);
        if (y1 > y2)
            std::swap(y1, y2);
        const double corners[8] = {x1, y1, x1, y2, x2, y2, x2, y1};
        // The clip reaches 64 pixels past the device clip on each side, which bounds the
        // coordinates of a huge BBox while keeping the cut edges out of the visible area.
        bboxRasterizer.clip_box(deviceClipBox[0] - 64, deviceClipBox[1] - 64, deviceClipBox[2] + 64,
                                deviceClipBox[3] + 64);
        // Each corner is mapped on its own, going round the rectangle, so a rotated or skewed
        // matrix gives the true parallelogram and not its bounding box.
        for (int i = 0; i < 4; ++i) {
            double x = corners[2 * i], y = corners[2 * i + 1];
            ctm.transform(&x, &y);
            if (!std::isfinite(x) || !std::isfinite(y))
                return;
            if (i == 0)
                bboxRasterizer.move_to_d(x, y);
            else
                bboxRasterizer.line_to_d(x, y);
        }
        bboxRasterizer.close_polygon();
        bbox = &bboxRasterizer;
    }

    RasterState& raster = Raster();
    // Each target format has its own types, so this generic lambda is compiled once for each case
    // of the switch below.
    const auto run = [&](auto& formats) {
        using Formats = std::remove_reference_t<decltype(formats)>;
        using Masked = CellMasked<typename Formats::pixfmt_type, typename Formats::Adaptor>;
        using Base = agg::renderer_base<Masked>;
        const agg::rect_i& box = formats.base.clip_box();
        // The box includes both its ends, so x1 == x2 is still one pixel wide and only x1 > x2 is
        // empty.
        if (box.x1 > box.x2 || box.y1 > box.y2)
            return;
        Masked masked(formats.pixfmt, formats.adaptor, insidePatternCell);
        Base base(masked);
        // A new renderer_base clips to the whole buffer, so the clip box of the format's own base
        // has to be carried over.
        base.clip_box(box.x1, box.y1, box.x2, box.y2);
        ShadingDraw<Base>{*this, options, document, s, space, functions, area, bbox, base, ctm}.Run();
    };
    switch (target.format) {
    case TargetFormat::GrayAlpha: run(raster.grayAlpha); break;
    case TargetFormat::Gray: run(raster.gray); break;
    case TargetFormat::RgbAlpha: run(raster.rgbAlpha); break;
    case TargetFormat::Rgb: run(raster.rgb); break;
    case TargetFormat::CmykAlpha: run(raster.cmykAlpha); break;
    case TargetFormat::Cmyk: run(raster.cmyk); break;
    }
}

void Renderer::FillShadingPattern(const RenderOptions& options, Core& document,
                                  ADP::SwapablePtr<ADP::Dictionary_Pattern_Type2> pattern, Rasterizer& area)
{
    if (!pattern.IsSet())
        return;
    // The shading and matrix are copied out inside the inner block, so the pattern's lock is
    // released before the painting starts.
    ADP::SwapablePtr<ADP::Shading> shading;
    double matrix[6];
    {
        const ADP::Memory::AutoLockPtr lock(pattern);
        const ADP::Dictionary_Pattern_Type2& p = *pattern.operator->();
        shading = p.Shading;
        const ADP::Matrix& m = p.Matrix;
        const double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        std::copy(values, values + 6, matrix);
    }
    // The pattern's space is the page's (or the form's) default space.
    double saved[6];
    std::copy(state.ctm, state.ctm + 6, saved);
    // Restores the matrix however the function is left, including when DrawShading raises.
    ScopeExit restore([&] { std::copy(saved, saved + 6, state.ctm); });
    Multiply(matrix, baseMatrix, state.ctm);
    DrawShading(options, document, {}, false, shading, area);
}

void Renderer::FillAndStroke(const RenderOptions& options, Core& document,
                             const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, bool nonZero)
{
    // The fill first, under its rule; the stroke's outline is always
    // non-zero (StrokePath sets it).
    FillPath(options, document, resources, nonZero);
    // The stroke is centred on the path and overlaps the edge of the fill, so it has to be painted
    // last to stay whole.
    StrokePath(options, document, resources);
}

void Renderer::ProcessOperator_sh(const RenderOptions& options, Core& document,
                                  const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                                  const ADP::SwapablePtr<ADP::Shading>& shading)
{
    // Rejects an unsupported colour model before the clip rasterizer is touched.
    if (colorModel != 20 && colorModel != 30 && colorModel != 40)
        Folian::Raise(ERR_INCONSISTENCY, "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_sh", 8111,
                      ToWString(std::int32_t(colorModel)));
    Rasterizer& area = ClipRasterizer();
    // The rasterizer is obtained by reference and may still hold an earlier outline, so it is
    // emptied before the clip path is added. The operator has no path of its own and paints all
    // that the clip lets through.
    area.reset();
    area.filling_rule(agg::fill_non_zero);
    area.add_path(state.clipPath);
    DrawShading(options, document, resources, true, shading, area);
}

} // namespace Zorvane::Folian::DAL::Rendering
