// Every page of one file through the PDF drawer in mode 0 with completion
// (as bench_drawing draws it), written out in full so that two builds can
// be compared with diff when a change must leave the results alone:
//
//     vexel_drawing_dump FILE [PASSWORD] > out.txt
//
// Per page: the glyphs as collected (before reordering), the text tokens,
// the horizontal and vertical lines, the filled rectangles and the shapes,
// every number printed exactly; a bitmap token's size, model, alpha, fill
// colour, clip and a 64-bit FNV-1a digest of its pixels.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "quelm/Errors.h"
#include "quelm/Text.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/module/Module.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/drawing/base/PageCharList.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/ConversionSwitches.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

using namespace Zorvane;
using namespace Zorvane::Vexel;

namespace {

// Seventeen significant digits tell any two different doubles apart, so lines that match mean
// values that match: 0.1 prints as 0.10000000000000001. A float argument widens to double without
// loss, so 0.1f prints as 0.10000000149011612, and a negative zero shows as -0.
std::string Num(double v)
{
    // The longest finite result is 24 characters (sign, 17 digits, point, e-308) plus the
    // terminator, so 40 bytes hold it.
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// Hooks into the drawer to catch the glyph list while TokenizePage runs. The text is kept in the
// object, and main prints it once that call has returned.
class DumpingDraw : public PDF::Draw {
public:
    using PDF::Draw::Draw;
    std::ostringstream glyphs;

protected:
    void OnGlyphsCollected(const PageCharList& list) override
    {
        // Each call starts afresh, so after several calls only the last list remains.
        glyphs.str("");
        // Fonts are numbered by first appearance because their addresses can change from run to
        // run. The map is ordered by address, but it is only looked up, so that order never
        // reaches the output.
        std::map<const void*, int> fonts;
        for (const PageChar& c : list.GetChars()) {
            // A new font gets the map's size before insertion, and emplace leaves a known font's
            // number alone: fonts A, B, A print as 0, 1, 0.
            const auto f = fonts.emplace(c.font.get(), static_cast<int>(fonts.size())).first->second;
            glyphs << "g " << c.code << ' ' << Num(c.rect.x) << ' ' << Num(c.rect.y) << ' ' << Num(c.rect.width)
                   << ' ' << Num(c.rect.height) << ' ' << c.rotation << ' ' << Num(c.quad.x0) << ' '
                   << Num(c.quad.y0) << ' ' << Num(c.quad.x1) << ' ' << Num(c.quad.y1) << ' '
                   << Num(c.quad.x2) << ' ' << Num(c.quad.y2) << ' ' << c.drawOrder << ' '
                   << c.color << ' ' << f << '\n';
        }
    }
};

// Lines are printed in the order they are stored, so a changed order shows up in diff even when
// the lines themselves are the same.
void Lines(const char* tag, const std::vector<VGLine>& lines)
{
    for (const VGLine& l : lines)
        std::cout << tag << ' ' << Num(l.start) << ' ' << Num(l.end) << ' ' << Num(l.position) << ' '
                  << Num(l.reserved) << ' ' << l.drawOrder << ' ' << l.color << '\n';
}

} // namespace

// Returns 2 without a file argument and 3 when initialization reports errors. A document or page
// that fails with Quelm::Errors still gives 0, since its error line is part of the output to
// compare.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: vexel_drawing_dump FILE [PASSWORD]\n";
        return 2;
    }
    Quelm::WString libDir, path;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    Quelm::U8ToU16(argv[1], path);
    if (Initialize({libDir}, u"").HasErrors())
        return 3;
    InstallDrawerFactories();
    {
        // This block ends the life of the document and the font trackers before the UnInitialize
        // that follows it.
        Options options;
        std::unique_ptr<PDF::Document> document;
        try {
            document = std::make_unique<PDF::Document>(options, path, argc > 2 ? argv[2] : "");
        } catch (const Quelm::Errors& e) {
            // The error list may be empty, and back() needs an element, hence the question mark.
            std::cout << "open error " << (e.HasErrors() ? e.back().Code : "?") << '\n';
            UnInitialize();
            return 0;
        }
        const auto fonts = std::make_shared<FontTrackers>();
        // Page numbers run from 1 up to and including the page count.
        for (std::uint32_t n = 1; n <= document->GetPageCount(); ++n) {
            std::cout << "page " << n << '\n';
            try {
                DumpingDraw draw(document.get(), document->GetPDFPage(n));
                // Built anew for each page, so a change made to the switches during one page
                // cannot reach the next.
                ConversionSwitches switches = ConversionSwitches::FromOptions(options);
                switches.Set(ConversionSwitches::kDrawingOutput, true);
                const auto tokenizer = draw.TokenizePage(options, fonts, &switches, nullptr);
                // Nothing but the page line is printed until TokenizePage returns, so a page that
                // throws there shows no glyphs, only its error line.
                std::cout << draw.glyphs.str();
                for (Token* t = tokenizer->GetChainHead(); t; t = t->next) {
                    std::cout << "t " << t->type << ' ' << t->isEmpty << ' ' << Num(t->left) << ' ' << Num(t->top)
                              << ' ' << Num(t->right) << ' ' << Num(t->bottom) << ' ' << t->drawOrder << ' '
                              << t->rotation;
                    if (t->type == Token::kText) {
                        const TextToken& text = t->AsText();
                        std::string s;
                        Quelm::U16ToU8(text.GetText(), s);
                        std::cout << ' ' << Num(text.closedTextRight);
                        for (float x : text.GetXPoses())
                            std::cout << ' ' << Num(x);
                        // The x positions above vary in number and carry no prefix; the f and q
                        // marks show where the font numbers and the geometries begin.
                        for (std::int32_t id : text.GetFontIDs())
                            std::cout << " f" << id;
                        if (text.HasGeometries())
                            for (const GlyphGeometry& q : text.GetGlyphGeometries())
                                std::cout << " q" << Num(q.x0) << ',' << Num(q.y0) << ',' << Num(q.x1) << ','
                                          << Num(q.y1) << ',' << Num(q.x2) << ',' << Num(q.y2);
                        std::cout << " [" << s << ']';
                    }
                    // Bitmaps are found by class, not by type number; the cast gives null for
                    // other tokens, which then skip this part.
                    if (const auto* b = dynamic_cast<const BitmapToken*>(t)) {
                        const Bitmap& bm = b->bitmap;
                        const auto& px = bm.GetPixels();
                        // The engine sits above the filters, so the digest is its own; two
                        // builds only need to agree on the same pixels.
                        std::uint64_t digest = 14695981039346656037ull;
                        // Xor comes before the multiplication, which wraps modulo 2^64. With no
                        // pixels the start value stays, cbf29ce484222325; a single byte 0x61 gives
                        // af63dc4c8601ec8c.
                        for (unsigned char c : px)
                            digest = (digest ^ c) * 1099511628211ull;
                        std::cout << " b " << bm.GetWidth() << ' ' << bm.GetStride() << ' ' << bm.GetHeight() << ' '
                                  << bm.GetColorModel() << ' ' << bm.HasAlpha() << ' ' << b->fillColor << ' '
                                  << b->clipped << ' ' << b->clipGroup << ' ';
                        // Sixteen zero-padded hex digits and the terminator.
                        char hex[17];
                        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
                        std::cout << hex;
                    }
                    std::cout << '\n';
                }
                Lines("h", tokenizer->horLines);
                Lines("v", tokenizer->vertLines);
                for (const FilledRect& r : tokenizer->filledRects)
                    std::cout << "r " << r.rect.x << " " << r.rect.y << " " << r.rect.width << " " << r.rect.height << ' '
                              << r.drawOrder << ' ' << r.color << ' ' << r.state << '\n';
                // The shapes may be absent; that prints the same as an empty list, no s lines at
                // all.
                if (tokenizer->shapes)
                    for (const Shape& s : *tokenizer->shapes)
                        std::cout << "s " << s.x1 << ' ' << s.x2 << ' ' << s.y1 << ' ' << s.y2 << ' ' << Num(s.width)
                                  << ' ' << s.kind << ' ' << s.color << ' ' << s.drawOrder << '\n';
                // A page that gets through ends with this line, one that throws Quelm::Errors with
                // an error line.
                const auto& st = tokenizer->statistics;
                std::cout << "stats " << st.upright << ' ' << st.rotated90 << ' ' << st.rotated180 << ' '
                          << st.rotated270 << ' ' << st.nonUpright << '\n';
            } catch (const Quelm::Errors& e) {
                // The catch sits inside the loop, so the pages after a failed one are still
                // dumped.
                std::cout << "error " << (e.HasErrors() ? e.back().Code : "?") << '\n';
            }
        }
    }
    UnInitialize();
    return 0;
}
