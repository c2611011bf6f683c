/*
 * Lays out a plain-text page line by line and feeds its characters to a tokenizer. Under the
 * parser document's lock, the walk takes its start from the page box and margins, moves a pen by
 * each character's width, and maps the resulting boxes from parser space to page space. The
 * tokenizer kept through the base class is the state shared between calls: once it holds a token,
 * a further call leaves it alone. CompletePageTokenizationProcess has to follow the last AddChar.
 */
#include "vexel/drawing/text/Draw.h"

#include <algorithm>

#include "quelm/Errors.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/core/text/Document.h"
#include "vexel/core/text/Font.h"
#include "vexel/core/text/parser/Document.h"
#include "vexel/core/text/parser/Font.h"
#include "vexel/core/unicode/Unicode.h"
#include "vexel/drawing/base/PageCharList.h"
#include "vexel/drawing/base/ProgressReporter.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::Text {

Draw::Draw(Document* document, std::shared_ptr<Page> page)
    : Vexel::Draw(document, page), textDocument_(document), textPage_(std::move(page))
{
}

Draw::~Draw() = default;

std::shared_ptr<Vexel::Draw> CreateTextDraw(Document& document, const std::shared_ptr<Page>& page)
{
    return std::make_shared<Draw>(&document, page);
}

Bitmap& Draw::DrawThePage(Bitmap& out, int mode, const Options* options, std::shared_ptr<FontTrackers> fonts,
                          const ConversionSwitches* switches, const DrawPageFlags* flags, Quelm::ProgressSink* sink)
{
    const std::shared_ptr<Parser::Document>& parser = textDocument_->GetParser();
    const SharedRecursiveLock lock(parser, parser->GetLock());
    if (flags)
        SetFlags(*flags);
    SetDrawMode(mode);
    out = Bitmap();
    if (FindTokenizer() && FindTokenizer()->GetChainHead())
        return out;
    // Only this branch dereferences options and switches, so they must not be null while no
    // tokenizer is set. Afterwards the code reads the tokenizer's own options and switches instead
    // of the arguments.
    if (!FindTokenizer()) {
        auto made = std::make_shared<Tokenizer>(1, textPage_, *options, std::move(fonts), *switches);
        made->SetPageSize(textPage_->GetSize(made->GetSwitches().IsSet(ConversionSwitches::kPageRotation)));
        SetTokenizer(std::move(made));
    }
    Tokenizer& tokenizer = *FindTokenizer();
    NewCharList();
    const bool pageSwitch = tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation);
    const Parser::Page& page = *textPage_->GetParserPage();
    const Parser::Box& box = page.GetBox();
    const Parser::Margins& margins = page.GetMargins();
    // Margins are signed offsets added to the box edges, so the usable right edge is x2 +
    // margins.right. If the offsets cross over, the layout starts at 0,0.
    double left = box.x1 + margins.left;
    double top = box.y2 + margins.bottom;
    if (left > box.x2 + margins.right || top < box.y1 + margins.top)
        left = top = 0;
    const double size = parser->GetFontSize();
    const double leading = parser->GetLeading();
    const std::shared_ptr<Font>& font = textDocument_->GetFont();
    Parser::Box glyphBox = font->GetBoundingBox();
    // Written as negated comparisons so that NaN bounds are refused along with empty ones.
    if (!(glyphBox.x1 < glyphBox.x2) || !(glyphBox.y1 < glyphBox.y2))
        glyphBox = {0, 0, 0, 1};
    double cellBottom = 0, cellTop = 1;
    const Options& used = tokenizer.GetOptions();
    if (mode == kDrawModeDrawingOutput && static_cast<int>(used.GetGlyphMetricsSource4TokenInfo()) != 0) {
        const Parser::Box metrics = font->GetBoundingBox(used);
        if (metrics.x1 < metrics.x2 && metrics.y1 < metrics.y2) {
            cellBottom = metrics.y1;
            cellTop = metrics.y2;
        }
    }
    const auto matrix = textPage_->GetParserMatrix(pageSwitch);
    const Quelm::WString& text = page.GetText();
    ProgressReporter progress(sink, text.size(), 4);
    double x = left;
    int line = 1;
    const std::shared_ptr<const Vexel::Font> glyphFont = font;
    for (std::size_t i = 0; i < text.size(); ++i) {
        progress.SetProgress(static_cast<std::int64_t>(i));
        const Quelm::WChar c = text[i];
        if (c == u'\n') {
            x = left;
            ++line;
            continue;
        }
        double advance = 0;
        bool drawn = true;
        try {
            advance = font->GetCharWidth_(c) * size;
        } catch (const Quelm::Errors&) {
            // A code without a width still moves the pen, so the characters after it keep their
            // place on the line.
            advance = font->GetParserFont()->GetCharAdvance(c) * size;
            drawn = false;
        }
        Quelm::WString mapped;
        if (drawn) {
            mapped = font->GetUnicodeValue(c);
            UnicodeSingleToMultiple(mapped, used);
        }
        const double baseline = top - line * size - (line - 1) * leading;
        const std::size_t k = mapped.size();
        for (std::size_t j = 0; j < k; ++j) {
            // One code may map to several characters, which share its advance equally: three
            // characters over an advance of 9 get 3 each. An empty mapping adds no character, and
            // the pen still moves on below.
            const double x0 = x + advance * static_cast<double>(j) / static_cast<double>(k);
            const double x1 = x + advance * static_cast<double>(j + 1) / static_cast<double>(k);
            const Quelm::Box<Space> cell = matrix.Transform(
                Parser::Box::FromCoordinates(x0, baseline + cellBottom * size, x1, baseline + cellTop * size));
            const Quelm::Box<Space> shape = matrix.Transform(
                Parser::Box::FromCoordinates(x0, baseline + glyphBox.y1 * size, x1, baseline + glyphBox.y2 * size));
            // The cell goes to the tokenizer as its box for the character, while the geometry
            // built from the font's bounding box travels beside it; the two differ in height
            // whenever the font's box is not 0 to 1.
            const GlyphBox glyph{cell.x1, std::max(cell.y1, cell.y2), cell.x2 - cell.x1, cell.y2 - cell.y1};
            const GlyphGeometry geometry{shape.x1, shape.y1, shape.x2, shape.y1, shape.x1, shape.y2};
            const std::int32_t rotation = 0;
            tokenizer.AddChar(mapped[j], glyph, rotation, geometry, 0, static_cast<std::int32_t>(0xFF000000u),
                              glyphFont, false, 0, 0);
        }
        x += advance;
    }
    CompletePageTokenizationProcess(mode);
    return out;
}

} // namespace Zorvane::Vexel::Text
