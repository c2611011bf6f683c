#pragma once

#include <memory>

#include "vexel/core/drawing/TrivialDrawer.h"

namespace Zorvane::Vexel::Text {

class Document;
class Page;

// The simplified drawer of a plain-text page: lays the page text out as
// the text page drawer does and hands each line's glyphs to the sink's
// AddText; it never reports vector graphics. Holds the parser document's
// lock for each walk.
class TrivialDrawer : public Vexel::TrivialDrawer {
public:
    // The base's checks; a null page raises "Vexel::wrongParam" from
    // "Zorvane::Vexel::Text::TrivialDrawer::TrivialDrawer".
    TrivialDrawer(Document* document, std::shared_ptr<Page> page, bool text, bool vg, Sink* sink);
    ~TrivialDrawer() override;

    // Nothing without the text flag. Errors of the sink and the font pass on.
    void Draw(Quelm::ProgressSink* progress) override;

private:
    Document* textDocument_;
    std::shared_ptr<Page> textPage_;
};

std::shared_ptr<Vexel::TrivialDrawer> CreateTextTrivialDrawer(Document& document, const std::shared_ptr<Page>& page,
                                                              bool text, bool vg, Vexel::TrivialDrawer::Sink* sink);

} // namespace Zorvane::Vexel::Text
