#pragma once

#include <memory>

#include "quelm/Geometry.h"
#include "quelm/Types.h"
#include "vexel/core/document/Document.h"
#include "vexel/core/document/Page.h"
#include "vexel/core/text/parser/Document.h"

namespace Zorvane::Vexel::Text {

class Font;
class Page;

// A plain-text file as an engine document: Courier New at 10 points on
// letter pages with 36-point margins, a page widened for its longest line.
// Complete when built; pages are drawn and rendered under the parser
// document's lock.
class Document : public Vexel::Document {
public:
    // An empty path raises "Vexel::wrongParam"; the parser's and the
    // fonts' errors pass through.
    Document(const Options& options, const Quelm::WString& path);
    ~Document() override;

    // A page of another kind raises "Vexel::inconsistency"; a number out of
    // range the base's error.
    std::shared_ptr<Page> GetTextPage(std::uint32_t number) const;
    const std::shared_ptr<Parser::Document>& GetParser() const { return parser_; }
    const std::shared_ptr<Font>& GetFont() const { return font_; }

    // The renderer's pixel kind of an engine colour model: gray for 0 and
    // 1, RGB for 2 to 4; others raise "Vexel::inconsistency" (Data1 the
    // model).
    static int GetParserColorModel(int colorModel);

private:
    std::shared_ptr<Parser::Document> parser_;
    std::shared_ptr<Font> font_;
};

// One page of a text document. Born drawn, so it is never rotated; its
// content is text only.
class Page : public Vexel::Page {
public:
    // A null parser page raises the base's "Vexel::wrongParam".
    Page(Document* document, std::shared_ptr<Parser::Page> parserPage);
    ~Page() override;

    // The drawers' library installs the text drawers; until then these
    // raise "Vexel::notImplemented".
    std::shared_ptr<Vexel::Draw> CreateDraw() override;
    std::shared_ptr<Vexel::TrivialDrawer> CreateTrivialDrawer(bool text, bool vg, Vexel::TrivialDrawer::Sink* sink) override;
    Quelm::Size<Space> GetSize(bool useGroup) const override;
    Quelm::Size<UnrotatedSpace> GetUnrotatedSize() const override;
    Quelm::Size<OriginalSpace> GetOriginalSize() const override;
    // Renders the region of the page at `scale` pixels per unit into a new
    // bitmap in `bitmap`. An empty or non-finite region, or a scale that is
    // not positive and finite, raises "Vexel::wrongParam"; a region of no
    // pixels gives the empty bitmap; more than Limits::bitmapBytes of
    // pixels "Vexel::notEnoughResources". Holds the document lock. The
    // glyph renderer reports to the reporter's sink (when it is active)
    // under a range of its own; a cancelled sink ends it with
    // "Quelm::aborted".
    Bitmap& Render(Bitmap& bitmap, const Quelm::Box<Space>& region, double& scale, int colorModel, bool useGroup,
                   Quelm::ProgressReporter* reporter) override;

    // Parser space (y up) to the engine's page space.
    Quelm::SimpleMatrix<Parser::Space, Space> GetParserMatrix(bool useGroup) const;
    const std::shared_ptr<Parser::Page>& GetParserPage() const { return parserPage_; }

private:
    Document* textDocument_;
    std::shared_ptr<Parser::Page> parserPage_;
};

} // namespace Zorvane::Vexel::Text
