#include "folian/rendering/Renderer.h"

#include <agg_curves.h>

#include <algorithm>
#include <cmath>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ContentStream.h"
#include "folian/adp/content/TextOperators.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/fonts/faces/Face.h"
#include "folian/rendering/core/Walk.h"
#include "folian/rendering/text/FontEngine.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kNameTJ = "Zorvane::Folian::DAL::Rendering::Renderer::ProcessOperator_TJ";

// Glyphs smaller than this many device pixels an em may be bitmaps, when
// their two axes differ by at most this share.
constexpr double kBitmapGlyphPixels = 38;
constexpr double kBitmapAspect = 0.01;

double LargestLinear(const double* m)
{
    return std::max({std::fabs(m[0]), std::fabs(m[1]), std::fabs(m[2]), std::fabs(m[3])});
}

// The glyph's outline in 26.6 pixels through the matrix into the path,
// curves flattened at the approximation scale.
void AppendOutline(const FontEngine::Glyph& glyph, const double* n, double scale, PathStorage& path)
{
    auto map = [n](double x, double y, double& ux, double& uy) {
        ux = n[0] * x + n[2] * y + n[4];
        uy = n[1] * x + n[3] * y + n[5];
    };
    const auto& v = glyph.outline;
    double lastX = 0, lastY = 0, ux, uy;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const FontEngine::Vertex& p = v[i];
        const double x = p.x / 64.0, y = p.y / 64.0;
        switch (p.command) {
        case FontEngine::MoveTo:
        case FontEngine::LineTo:
            map(x, y, ux, uy);
            path.add_vertex(ux, uy, p.command);
            lastX = x;
            lastY = y;
            break;
        case FontEngine::Conic:
        case FontEngine::Cubic: {
            // The control points and the end, then the curve flattened from
            // the last point.
            const std::size_t points = p.command == FontEngine::Conic ? 2 : 3;
            if (i + points > v.size())
                break;
            double cx[3], cy[3];
            for (std::size_t k = 0; k < points; ++k) {
                cx[k] = v[i + k].x / 64.0;
                cy[k] = v[i + k].y / 64.0;
            }
            // The scale is set before init, which flattens.
            auto flatten = [&](auto& curve) {
                double fx, fy;
                curve.rewind(0);
                curve.vertex(&fx, &fy);
                while (!agg::is_stop(curve.vertex(&fx, &fy))) {
                    map(fx, fy, ux, uy);
                    path.line_to(ux, uy);
                }
            };
            if (points == 2) {
                agg::curve3_div curve;
                curve.approximation_scale(scale);
                curve.init(lastX, lastY, cx[0], cy[0], cx[1], cy[1]);
                flatten(curve);
            } else {
                agg::curve4_div curve;
                curve.approximation_scale(scale);
                curve.init(lastX, lastY, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2]);
                flatten(curve);
            }
            lastX = cx[points - 1];
            lastY = cy[points - 1];
            i += points - 1;
            break;
        }
        default: path.add_vertex(0, 0, PathStorage::EndPolyClose); break;
        }
    }
}

} // namespace

void Renderer::EmptyGlyphCache()
{
    if (fontEngine_)
        fontEngine_->Clear();
}

void Renderer::ProcessOperator_TJ(Walk& walk, const ADP::Content::Operator& op, bool skip)
{
    if (!textObjectOpen || !state.font.IsSet())
        return;
    const auto& tj = static_cast<const ADP::Content::Operator_TJ&>(op);
    const std::shared_ptr<Helpers::BasicFont> font = walk.document.GetFonts().CacheFont(state.font);
    const bool horizontal = font->IsHorizontal();
    const bool type3 = state.font->subtype == ADP::Dictionary_Font::Subtype::Type3;
    const double tfs = state.fontSize, th = horizontal ? state.horizontalScaling : 1.0;
    double fontMatrix[6] = {1, 0, 0, 1, 0, 0};
    if (type3)
        std::copy(state.font->FontMatrix, state.font->FontMatrix + 6, fontMatrix);

    for (const auto& item : tj.items) {
        if (item.isNumber) {
            const double v = item.AsAdjTS();
            const double shift[6] = {1, 0, 0, 1, horizontal ? v * tfs * th : 0, horizontal ? 0 : v * tfs};
            Multiply(shift, textMatrix, textMatrix);
            continue;
        }
        FT_FaceRec_* face = nullptr;
        if (!type3) {
            currentPath.remove_all();
            const std::shared_ptr<FreeType::Face> f = font->GetFace();
            if (f)
                face = f->GetHandle();
            fontEngine_->SetFace(face, f);
        }
        // N = F x [Tfs Th, 0, 0, Tfs, 0, Ts] x Tm, and its device size O.
        double n[6];
        auto buildN = [&] {
            const double size[6] = {tfs * (horizontal ? state.horizontalScaling : 1.0), 0, 0, tfs, 0, state.textRise};
            double fs[6];
            Multiply(fontMatrix, size, fs);
            Multiply(fs, textMatrix, n);
        };
        buildN();
        double device[6];
        Multiply(n, state.ctm, device);
        const double o = LargestLinear(device);
        const double unnormalised = LargestLinear(n);
        // A matrix without size or not finite paints nothing; the advances
        // still apply.
        const bool paintable = std::isfinite(o) && o > 0 && std::isfinite(unnormalised) && unnormalised > 0;
        // Glyphs load at the device size within 1 pixel and the limit; the
        // matrix, divided by the same size, scales them to any other.
        const double load = std::clamp(o, 1.0, Quelm::GetLimits().glyphPixelSize);
        // Small upright glyphs filled in a solid colour are drawn from
        // FreeType's coverage bitmaps; a mirror keeps them upright. The page
        // matrix scales the axes a little differently (whole pixels), so an
        // em within kBitmapAspect of square counts as uniform: the bitmap is
        // then made at each axis's own size and lands pixel for pixel. A
        // constant alpha below 1 keeps the outlines, which carry it.
        const bool patternFill =
            state.fillColorSpace.IsSet() && state.fillColorSpace->family == ADP::ColorSpace::Pattern;
        const double ex = std::fabs(device[0]), ey = std::fabs(device[3]);
        const bool bitmapMode = !type3 && paintable && walk.options.textOption != 0 && state.textRenderMode == 0 &&
                                !patternFill && state.fillAlpha == 1 && device[1] == 0 && device[2] == 0 &&
                                std::fabs(ex - ey) <= kBitmapAspect * std::max(ex, ey) && o < kBitmapGlyphPixels;
        const double loadX = bitmapMode ? std::max(ex, 1.0) : load, loadY = bitmapMode ? std::max(ey, 1.0) : load;
        double approximation = 1;
        if (!type3 && paintable && !skip) {
            approximation = o * walk.options.textThreshold / unnormalised * (o / load);
            if (!fontEngine_->width(loadX) || !fontEngine_->height(loadY))
                Folian::Raise(ERR_UNKNOWN, kNameTJ, 7147);
            const double identity[6] = {1, 0, 0, 1, 0, 0};
            fontEngine_->transform(identity);
        }
        const std::string& bytes = item.AsStr();
        std::string_view rest(bytes);
        while (!rest.empty()) {
            const std::size_t size = std::clamp<std::size_t>(font->GetCharCodeSize(rest), 1, rest.size());
            const std::string_view code = rest.substr(0, size);
            rest.remove_prefix(size);
            if (!skip && paintable) {
                if (type3) {
                    // Type 3 glyph procedures are run with the glyph
                    // matrix as their CTM. Invisible text (modes 3 and 7)
                    // shows no glyph of any font.
                    const bool visible = state.textRenderMode != 3 && state.textRenderMode != 7;
                    // A code without a procedure (the font object raises
                    // that it is not found) leaves the glyph unpainted.
                    try {
                        if (const std::shared_ptr<ADP::Content::Operators> procedure =
                                visible ? font->GetCharProc(code) : nullptr;
                            procedure && !procedure->empty()) {
                            const NestingLevel level(*this, state.font.GetRep(), kNameTJ, 1, true);
                            // The stroke paint is not all in the graphics
                            // state, so it is put back by hand.
                            std::vector<double> stroke = solidStroke;
                            std::string strokeName = strokeColorSpaceName;
                            // A glyph shown inside a d1 glyph stays part of
                            // that shape: the outer glyph's rule is put back.
                            ScopeExit restore([this, saved = SaveState(), &stroke, &strokeName,
                                               outer = ignoreColorOperators]() mutable {
                                ignoreColorOperators = outer;
                                RestoreState(std::move(saved));
                                solidStroke = std::move(stroke);
                                strokeColorSpaceName = std::move(strokeName);
                            });
                            Multiply(n, state.ctm, state.ctm);
                            const bool shape = (*procedure->begin())->type == ADP::Content::kd1;
                            if (shape && !ignoreColorOperators) {
                                // A d1 glyph is a shape shown in the fill's
                                // paint: what it strokes takes that paint too.
                                state.strokeColorSpace = state.fillColorSpace;
                                state.strokeColor = state.fillColor;
                                state.strokeTilingPattern = state.fillTilingPattern;
                                state.strokeShadingPattern = state.fillShadingPattern;
                                state.strokeAlpha = state.fillAlpha;
                                solidStroke = solidFill;
                                strokeColorSpaceName = fillColorSpaceName;
                            }
                            ignoreColorOperators = ignoreColorOperators || shape;
                            const auto& resources =
                                state.font->Resources.IsSet() ? state.font->Resources : walk.resources;
                            ProcessOperators(walk.options, walk.document, resources, *procedure, nullptr, nullptr);
                        }
                    } catch (const Quelm::Errors& errors) {
                        if (!errors.IsLast(ERR_OBJECT_NOT_FOUND))
                            throw;
                    }
                } else if (state.textRenderMode != 3) {
                    const std::uint32_t gid = font->GetGID(code);
                    if (gid != 0) {
                        if (bitmapMode) {
                            // Each axis by its own size: the bitmap's pixels
                            // are the device's.
                            const double normal[6] = {n[0] / loadX, n[1] / loadX, n[2] / loadY,
                                                      n[3] / loadY, n[4],         n[5]};
                            const FontEngine::Bitmap* bitmap = fontEngine_->bitmap(gid);
                            if (bitmap && bitmap->width != 0 && bitmap->height != 0)
                                DrawGlyph(*bitmap, normal, solidFill);
                        } else if (const FontEngine::Glyph* glyph = fontEngine_->glyph(gid)) {
                            const double normal[6] = {n[0] / load, n[1] / load, n[2] / load, n[3] / load, n[4], n[5]};
                            AppendOutline(*glyph, normal, approximation, currentPath);
                        }
                    }
                }
            }
            const double w = font->GetWidth(code);
            const double s = code.size() == 1 && code[0] == ' ' ? state.wordSpacing : 0;
            const double advance = w * tfs + state.charSpacing + s;
            const double shift[6] = {1, 0, 0, 1, horizontal ? advance * th : 0, horizontal ? 0 : advance};
            Multiply(shift, textMatrix, textMatrix);
            buildN();
        }
        if (skip || type3 || bitmapMode)
            continue;
        const std::int32_t mode = state.textRenderMode;
        switch (mode) {
        case 0:
        case 4: FillPath(walk.options, walk.document, walk.resources, true); break;
        case 1:
        case 5: StrokePath(walk.options, walk.document, walk.resources); break;
        case 2:
        case 6: StrokeAndFillPath(walk.options, walk.document, walk.resources, true); break;
        default: break;
        }
        if (mode >= 4) {
            // Kept in device space: the CTM may change before ET.
            const double* m = state.ctm;
            for (const auto& v : currentPath.Vertices()) {
                if (v.command == PathStorage::MoveTo || v.command == PathStorage::LineTo)
                    textClipPath.add_vertex(m[0] * v.x + m[2] * v.y + m[4], m[1] * v.x + m[3] * v.y + m[5],
                                            v.command);
                else
                    textClipPath.add_vertex(v.x, v.y, v.command);
            }
        }
        currentPath.remove_all();
    }
}

bool Renderer::TextOperator(Walk& walk, const ADP::Content::Operator& op, bool suppress)
{
    using namespace ADP::Content;
    static constexpr double identity[6] = {1, 0, 0, 1, 0, 0};
    switch (op.type) {
    case kBT:
        if (pathUnderConstruction || clipPending || textObjectOpen)
            return true;
        textObjectOpen = true;
        std::copy(identity, identity + 6, textMatrix);
        std::copy(identity, identity + 6, textLineMatrix);
        textClipPath.remove_all();
        return true;
    case kET:
        if (!textObjectOpen)
            return true;
        textObjectOpen = false;
        if (state.textRenderMode > 3 && walk.options.applyClipping) {
            double ctm[6];
            std::copy(state.ctm, state.ctm + 6, ctm);
            std::copy(identity, identity + 6, state.ctm);
            ApplyClipPath(textClipPath, false);
            std::copy(ctm, ctm + 6, state.ctm);
        }
        textClipPath.remove_all();
        return true;
    case kTd:
    case kT_star: {
        if (!textObjectOpen)
            return true;
        double tx = 0, ty = -state.leading;
        if (op.type == kTd) {
            tx = static_cast<const Operator_Td&>(op).tx;
            ty = static_cast<const Operator_Td&>(op).ty;
        }
        const double shift[6] = {1, 0, 0, 1, tx, ty};
        Multiply(shift, textLineMatrix, textLineMatrix);
        std::copy(textLineMatrix, textLineMatrix + 6, textMatrix);
        return true;
    }
    case kTm: {
        if (!textObjectOpen)
            return true;
        const ADP::Matrix& m = static_cast<const Operator_Tm&>(op).matrix;
        const double t[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        std::copy(t, t + 6, textMatrix);
        std::copy(t, t + 6, textLineMatrix);
        return true;
    }
    case kTJ: ProcessOperator_TJ(walk, op, suppress); return true;
    case kd0:
    case kd1: return true;
    default: return false;
    }
}

} // namespace Zorvane::Folian::DAL::Rendering
