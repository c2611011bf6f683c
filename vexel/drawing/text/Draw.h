#pragma once

#include <memory>

#include "vexel/drawing/base/Draw.h"

namespace Zorvane::Vexel::Text {

class Document;
class Page;

// The drawer of one plain-text page: lays the page text out line by line in
// the document's font and hands every character to the tokenizer as one
// glyph with its cell. Holds the parser document's lock for each walk.
class Draw : public Vexel::Draw {
public:
    // A null document raises the base's "Vexel::wrongParam".
    Draw(Document* document, std::shared_ptr<Page> page);
    ~Draw() override;

    // The tokenizer is made (text-document flag 1) on the first call and
    // filled once; later calls only return. A code whose width cannot be had
    // makes no glyph and advances by the font's own advance for it. The
    // result is always the empty bitmap: a text page has no raster of its
    // own.
    Bitmap& DrawThePage(Bitmap& out, int mode, const Options* options, std::shared_ptr<FontTrackers> fonts,
                        const ConversionSwitches* switches, const DrawPageFlags* flags,
                        Quelm::ProgressSink* sink) override;

private:
    Document* textDocument_;
    std::shared_ptr<Page> textPage_;
};

std::shared_ptr<Vexel::Draw> CreateTextDraw(Document& document, const std::shared_ptr<Page>& page);

} // namespace Zorvane::Vexel::Text
