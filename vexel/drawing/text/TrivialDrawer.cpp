/*
 * Lays out a plain-text page and hands the sink one run of glyphs per non-empty line. Draw gathers
 * glyphs in a line buffer while the pen moves along the text, and a newline or the end of the text
 * flushes the buffer to AddText. The start point, line pitch and advance rules repeat those of the
 * text page drawer, so a change to either has to be made in both for the runs to lie on the
 * tokens.
 */
#include "vexel/drawing/text/TrivialDrawer.h"

#include <vector>

#include "quelm/Errors.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/core/text/Document.h"
#include "vexel/core/text/Font.h"
#include "vexel/core/text/parser/Document.h"
#include "vexel/core/text/parser/Font.h"
#include "vexel/core/unicode/Unicode.h"
#include "vexel/drawing/base/ProgressReporter.h"

namespace Zorvane::Vexel::Text {

TrivialDrawer::TrivialDrawer(Document* document, std::shared_ptr<Page> page, bool text, bool vg, Sink* sink)
    : Vexel::TrivialDrawer(document, page, text, vg, sink), textDocument_(document), textPage_(std::move(page))
{
    // The check reads textPage_ because page has been moved from by now; the base got its copy
    // earlier, as bases are initialised first.
    if (!textPage_)
        Raise(wrongParam, "Zorvane::Vexel::Text::TrivialDrawer::TrivialDrawer", 0);
}

TrivialDrawer::~TrivialDrawer() = default;

std::shared_ptr<Vexel::TrivialDrawer> CreateTextTrivialDrawer(Document& document, const std::shared_ptr<Page>& page,
                                                              bool text, bool vg, Vexel::TrivialDrawer::Sink* sink)
{
    return std::make_shared<TrivialDrawer>(&document, page, text, vg, sink);
}

void TrivialDrawer::Draw(Quelm::ProgressSink* sink)
{
    if (!wantText_)
        return;
    const std::shared_ptr<Parser::Document>& parser = textDocument_->GetParser();
    const SharedRecursiveLock lock(parser, parser->GetLock());
    const Parser::Page& page = *textPage_->GetParserPage();
    const Parser::Box& box = page.GetBox();
    const Parser::Margins& margins = page.GetMargins();
    double left = box.x1 + margins.left;
    double top = box.y2 + margins.bottom;
    if (left > box.x2 + margins.right || top < box.y1 + margins.top)
        left = top = 0;
    const double size = parser->GetFontSize();
    const double leading = parser->GetLeading();
    const std::shared_ptr<Font>& font = textDocument_->GetFont();
    double boxBottom = 0, boxTop = 1;
    try {
        // A font whose box is empty or cannot be read keeps the default of 0 to 1 font sizes above
        // the baseline.
        const Parser::Box glyphBox = font->GetParserFont()->GetBoundingBox();
        if (glyphBox.x1 < glyphBox.x2 && glyphBox.y1 < glyphBox.y2) {
            boxBottom = glyphBox.y1;
            boxTop = glyphBox.y2;
        }
    } catch (const Quelm::Errors&) {
    }
    double spaceAdvance = 0;
    try {
        spaceAdvance = font->GetCharWidth_(u' ') * size;
    } catch (const Quelm::Errors&) {
        // Without a width for the space, a quarter of the box height serves: a box from -0.2 to
        // 0.8 at size 12 gives 3.
        spaceAdvance = 0.25 * (boxTop - boxBottom) * size;
    }
    // Parser space (y up) into the page's space, as the page drawer places
    // its glyphs.
    const auto matrix = textPage_->GetParserMatrix(false);
    const auto map = [&](double x, double y) { return matrix.Transform(Quelm::Point<Parser::Space>{x, y}); };
    // Both ends go through the matrix, so the vector carries the page's direction and scale. It
    // starts at the mapped parser origin, not at the pen, and only the difference of its ends is
    // the space's width.
    const auto space0 = map(0, 0), space1 = map(spaceAdvance, 0);
    const TrivialSegment spaceVector{space0.x, space0.y, space1.x, space1.y};

    const Quelm::WString& text = page.GetText();
    ProgressReporter progress(sink, text.size(), 4);
    std::vector<TrivialGlyph> line;
    const auto flush = [&] {
        // Blank lines never reach the sink, so the number of runs can be smaller than the number
        // of lines.
        if (!line.empty())
            sink_->AddText(spaceVector, line);
        line.clear();
    };
    double x = left;
    int n = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        progress.SetProgress(static_cast<std::int64_t>(i));
        const Quelm::WChar c = text[i];
        if (c == u'\n') {
            flush();
            x = left;
            ++n;
            continue;
        }
        double advance = 0;
        Quelm::WString mapped;
        try {
            advance = font->GetCharWidth_(c) * size;
            mapped = font->GetUnicodeValue(c);
        } catch (const Quelm::Errors&) {
            // No glyph; the pen moves by the font's own advance.
            advance = font->GetParserFont()->GetCharAdvance(c) * size;
            // If the width was found but the mapping failed, mapped may hold an earlier value, so
            // it is emptied here to make sure no glyph comes out.
            mapped.clear();
        }
        UnicodeReduceToSingle(mapped);
        const double baseline = top - n * size - (n - 1) * leading;
        const double bottom = baseline + boxBottom * size, upper = baseline + boxTop * size;
        // k is 0 for a code without a glyph, but the loop then does not run and nothing is divided
        // by it.
        const double k = static_cast<double>(mapped.size());
        for (std::size_t j = 0; j < mapped.size(); ++j) {
            const double x0 = x + advance * static_cast<double>(j) / k;
            const double x1 = x + advance * static_cast<double>(j + 1) / k;
            line.push_back({mapped[j], map(x0, upper), map(x1, upper), map(x0, bottom), map(x0, baseline)});
        }
        x += advance;
    }
    // Text that does not end in a newline still has its last line in the buffer.
    flush();
    progress.SetProgress(static_cast<std::int64_t>(text.size()));
}

} // namespace Zorvane::Vexel::Text
