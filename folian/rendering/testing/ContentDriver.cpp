/*
 * Interprets a small content stream for tests and paints it through the renderer's stroke, fill
 * and clip entry points. Numbers collect as operands until an operator uses them, and path
 * operators build a local path. A painting operator rasterizes that path, paints it with the
 * caller's ink, then applies any pending clip and empties the path. Graphics state goes straight
 * into the renderer, but q and Q use a stack local to the call.
 */
#include "folian/rendering/testing/ContentDriver.h"

#include <agg_trans_affine.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "folian/rendering/Raster.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

// The rasterizer must already hold the shape. The components are passed on unchanged, so their
// number has to suit the target's format.
void PaintSolid(Renderer& r, Rasterizer& ras, const double* c, double alpha)
{
    RasterState& s = r.Raster();
    switch (r.target.format) {
    case TargetFormat::GrayAlpha: RenderSolid(ras, s.scanline, s.grayAlpha.base, c, alpha); break;
    case TargetFormat::Gray: RenderSolid(ras, s.scanline, s.gray.base, c, alpha); break;
    case TargetFormat::RgbAlpha: RenderSolid(ras, s.scanline, s.rgbAlpha.base, c, alpha); break;
    case TargetFormat::Rgb: RenderSolid(ras, s.scanline, s.rgb.base, c, alpha); break;
    case TargetFormat::CmykAlpha: RenderSolid(ras, s.scanline, s.cmykAlpha.base, c, alpha); break;
    case TargetFormat::Cmyk: RenderSolid(ras, s.scanline, s.cmyk.base, c, alpha); break;
    }
}

bool DriveContent(Renderer& r, const std::string& content, const double* ink, const Renderer::RenderOptions& options)
{
    std::string spaced;
    // Brackets get spaces around them so that the stream splits them off as tokens: "[3]0" is read
    // as "[", "3", "]" and "0".
    for (char c : content)
        spaced += (c == '[' || c == ']') ? std::string(" ") + c + " " : std::string(1, c);
    std::istringstream in(spaced);
    std::vector<double> operands;
    std::vector<double> array;
    bool inArray = false;
    std::vector<Renderer::GraphicsState> saved;
    PathStorage path;
    bool clip = false, clipEvenOdd = false;
    std::string token;
    // Runs after painting, so a path marked with W and then filled is painted under the old clip,
    // and the new one holds from the next operator. The path is emptied even when clipping is off.
    auto endPath = [&] {
        if (clip && options.applyClipping)
            r.ApplyClipPath(path, clipEvenOdd);
        clip = false;
        path.remove_all();
    };
    auto stroke = [&] {
        // The rasterizer is fetched from the renderer for each stroke, so the reset is needed to
        // drop the previous outline.
        Rasterizer& ras = r.StrokeRasterizer();
        ras.reset();
        ras.filling_rule(agg::fill_non_zero);
        r.SetupStroke(options, path, ras);
        PaintSolid(r, ras, ink, 1);
    };
    auto fill = [&](bool nonZero) {
        Rasterizer& ras = r.FillRasterizer();
        ras.reset();
        ras.filling_rule(nonZero ? agg::fill_non_zero : agg::fill_even_odd);
        r.FillWithPatternOrClip(path, ras, nonZero);
        PaintSolid(r, ras, ink, 1);
    };
    while (in >> token) {
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        // A token is a number only if strtod consumed all of it and at least one character.
        if (end && *end == 0 && end != token.c_str()) {
            (inArray ? array : operands).push_back(v);
            continue;
        }
        const auto& o = operands;
        const std::size_t n = o.size();
        if (token == "[") {
            inArray = true;
            array.clear();
            continue;
        }
        if (token == "]") {
            inArray = false;
            continue;
        }
        // With too few operands the test fails and the token falls through to the final else, so
        // the run ends with false just as for an unknown operator.
        if (token == "m" && n >= 2)
            path.move_to(o[n - 2], o[n - 1]);
        else if (token == "l" && n >= 2)
            path.line_to(o[n - 2], o[n - 1]);
        else if (token == "h")
            path.close_polygon();
        else if (token == "re" && n >= 4) {
            path.move_to(o[0], o[1]);
            path.line_to(o[0] + o[2], o[1]);
            path.line_to(o[0] + o[2], o[1] + o[3]);
            path.line_to(o[0], o[1] + o[3]);
            path.close_polygon();
        } else if (token == "w" && n >= 1)
            r.state.lineWidth = o[0];
        else if (token == "J" && n >= 1)
            r.state.lineCap = int(o[0]);
        else if (token == "j" && n >= 1)
            r.state.lineJoin = int(o[0]);
        else if (token == "M" && n >= 1)
            r.state.miterLimit = o[0];
        else if (token == "d" && n >= 1) {
            // The array outlives its closing bracket, while the phase is an ordinary operand: "[3]
            // 1 d" gives the dashes {3} and the phase 1.
            r.state.dashArray = array;
            r.state.dashPhase = o[n - 1];
        } else if (token == "cm" && n >= 6) {
            agg::trans_affine m(o[0], o[1], o[2], o[3], o[4], o[5]);
            // The new matrix is applied to a point first and the existing CTM second.
            m.multiply(agg::trans_affine(r.state.ctm[0], r.state.ctm[1], r.state.ctm[2], r.state.ctm[3],
                                         r.state.ctm[4], r.state.ctm[5]));
            m.store_to(r.state.ctm);
        } else if (token == "W" || token == "W*") {
            // W only notes the rule; the path stays open for the operator that ends it.
            clip = true;
            clipEvenOdd = token == "W*";
        } else if (token == "n")
            endPath();
        else if (token == "S" || token == "s") {
            if (token == "s")
                path.close_polygon();
            stroke();
            endPath();
        } else if (token == "f" || token == "F" || token == "f*") {
            fill(token != "f*");
            endPath();
        } else if (token == "q")
            saved.push_back(r.state);
        else if (token == "Q") {
            if (!saved.empty()) {
                // Only the PipelineState part is restored, so other members of the renderer's
                // state keep their current values. A Q without a q does nothing.
                static_cast<PipelineState&>(r.state) = saved.back();
                saved.pop_back();
            }
        } else if (token == "g" || token == "rg" || token == "k" || token == "G" || token == "RG" || token == "K")
            ; // the ink is the caller's
        else
            return false;
        // Numbers and brackets skip this by continue, so operands last exactly until the next
        // operator.
        operands.clear();
    }
    return true;
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
