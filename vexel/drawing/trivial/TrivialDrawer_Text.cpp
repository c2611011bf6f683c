/*
 * Turns a text-showing operator into a run of glyph cells in the page's original space.
 * DrawOperator_TJ walks the operator's items, moving textMatrix_ and a local rendering matrix in
 * step, so that the next operator carries on where this one stopped. GetFont looks a font up in
 * the current resources and answers null on failure, and text shown without a font is skipped. The
 * buffers and the last font's metrics are members reused from call to call.
 */
#include <string_view>

#include "folian/adp/content/TextOperators.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "folian/dal/fonts/objects/BasicFont.h"
#include "quelm/Errors.h"
#include "vexel/core/unicode/Unicode.h"
#include "vexel/drawing/pdf/GraphicsState.h"
#include "vexel/drawing/trivial/TrivialDrawer.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;
using Folian::DAL::Helpers::BasicFont;

namespace {

// Treats the point as the row vector [x y 1], so in a product of matrices the leftmost one acts
// first.
Quelm::Point<Space> Apply(const PathMatrix& m, double x, double y)
{
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

} // namespace

std::shared_ptr<BasicFont> TrivialDrawer::GetFont(const std::string& name)
{
    if (name.empty() || !resources_)
        return {};
    try {
        Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Font> dictionary;
        {
            // The lock covers only the lookup; the handle is copied out so that CacheFont runs
            // after its release.
            const Folian::ADP::Memory::AutoLockPtr lock(resources_);
            const auto& entries = resources_->Font.entries;
            const auto found = entries.find(name);
            if (found == entries.end())
                return {};
            dictionary = found->second;
        }
        return core_->GetFonts().CacheFont(dictionary);
    } catch (...) {
        // A font that cannot be made draws nothing.
        return {};
    }
}

void TrivialDrawer::DrawOperator_TJ(const Content::Operator_TJ& op)
{
    TrivialGraphicsState& gs = *state_;
    // Leaving here also leaves textMatrix_ where it was, so skipped text takes up no room.
    if (!wantText_ || !gs.font)
        return;
    BasicFont& font = *gs.font;
    const double tfs = gs.fontSize, th = gs.horizontalScaling;
    // Tm x CTM; a move along the baseline only translates it, so the text
    // rendering matrix Ms x Tm x CTM follows by its translation alone.
    const PathMatrix m = Multiply(textMatrix_, gs.ctm);
    PathMatrix trm = Multiply(PathMatrix{tfs * th, 0, 0, tfs, 0, gs.rise}, m);
    // Shifts by tx text units along the baseline. trm uses the a and b of m rather than its own,
    // which already carry the font size and Th that tx includes.
    const auto move = [&](double tx) {
        textMatrix_.e += tx * textMatrix_.a;
        textMatrix_.f += tx * textMatrix_.b;
        trm.e += tx * m.a;
        trm.f += tx * m.b;
    };

    // The box and the space's width, once a font.
    if (metricsFont_ != gs.font) {
        // Sharing ownership keeps the remembered font alive, so no new font can take its address
        // and be mistaken for it.
        metricsFont_ = gs.font;
        boxBottom_ = 0;
        boxTop_ = 1;
        try {
            Quelm::Box<Folian::GlyphSpace> box;
            if (font.GetBoundingBox(box) && box.x1 < box.x2 && box.y1 < box.y2) {
                boxBottom_ = box.y1;
                boxTop_ = box.y2;
            }
        } catch (...) {
        }
        try {
            std::string code;
            font.GetCharCode(u" ", code);
            spaceWidth_ = font.GetWidth(code);
        } catch (...) {
            // The box is settled first because this fallback needs it: with the default box of 0
            // to 1 a space is 0.25 wide.
            spaceWidth_ = 0.25 * (boxTop_ - boxBottom_);
        }
    }
    const double boxBottom = boxBottom_, boxTop = boxTop_;
    // Taken before any item moves trm, so the vector starts where the operator starts even if a
    // number comes first.
    const Quelm::Point<Space> a = Apply(trm, 0, 0), b = Apply(trm, spaceWidth_, 0);
    const TrivialSegment spaceVector{a.x, a.y, b.x, b.y};

    std::vector<TrivialGlyph>& glyphs = glyphs_;
    glyphs.clear();
    const std::size_t n = op.items.size();
    for (std::size_t i = 0; i < n;) {
        if (op.items[i].isNumber) {
            // A run of numbers moves by their sum; no character spacing.
            double t = 0;
            while (i < n && op.items[i].isNumber)
                t += op.items[i++].adjustment;
            // The adjustment is already in units of the font size with its sign turned: -1000 at
            // size 10 comes as 1 and moves 10 to the right.
            move(t * tfs * th);
            continue;
        }
        std::string_view bytes = op.items[i++].bytes;
        while (!bytes.empty()) {
            const std::size_t size = font.GetCharCodeSize(bytes);
            if (size == 0) {
                // Skipping a byte that starts no code keeps the loop advancing; without it the
                // loop would not end.
                bytes.remove_prefix(1);
                continue;
            }
            const std::string_view code = bytes.substr(0, size);
            // A width the font cannot give counts as one full font size.
            double w = 1.0;
            try {
                w = font.GetWidth(code);
            } catch (const Quelm::Errors&) {
            }
            Quelm::WString& u = text_;
            u.clear();
            try {
                font.GetU16Code(code, u);
            } catch (const Quelm::Errors&) {
                // Drops whatever a failed lookup left behind. A glyph without text is not reported
                // but still advances the line.
                u.clear();
            }
            UnicodeReduceToSingle(u);
            if (!u.empty()) {
                const Quelm::Point<Space> p1 = Apply(trm, 0, boxTop), p2 = Apply(trm, w, boxTop);
                const Quelm::Point<Space> p3 = Apply(trm, 0, boxBottom), p4 = Apply(trm, 0, 0);
                // Several units share the glyph's cell evenly along its
                // advance.
                const double k = static_cast<double>(u.size());
                // An advance of 6.67 shared by two units gives each a cell 3.335 wide.
                const double dx = (p2.x - p1.x) / k, dy = (p2.y - p1.y) / k;
                for (std::size_t j = 0; j < u.size(); ++j) {
                    const double f = static_cast<double>(j);
                    glyphs.push_back({u[j],
                                      {p1.x + f * dx, p1.y + f * dy},
                                      {p1.x + (f + 1) * dx, p1.y + (f + 1) * dy},
                                      {p3.x + f * dx, p3.y + f * dy},
                                      {p4.x + f * dx, p4.y + f * dy}});
                }
            }
            const double tw = size == 1 && code[0] == ' ' ? gs.wordSpacing : 0;
            // Tc and Tw are not scaled by the font size, but Th scales the whole sum: width 0.667
            // at size 10 with 2 Tc moves 8.67, or 4.335 under 50 Tz.
            move((w * tfs + gs.charSpacing + tw) * th);
            // A code size larger than the bytes left is cut down, since remove_prefix past the end
            // is undefined.
            bytes.remove_prefix(std::min(size, bytes.size()));
        }
    }
    // A run whose space vector has no length (0 Tf, Th 0, a space of no
    // width) would be refused by the receiver and end the walk.
    if (!glyphs.empty() && (spaceVector.x0 != spaceVector.x1 || spaceVector.y0 != spaceVector.y1))
        sink_->AddText(spaceVector, glyphs);
}

} // namespace Zorvane::Vexel::PDF
