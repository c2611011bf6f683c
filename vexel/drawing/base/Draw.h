#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Zorvane::Quelm {
class ProgressSink;
}

namespace Zorvane::Vexel {

class Bitmap;
class Document;
class FontTrackers;
class Options;
class Page;
class PageCharList;
class Tokenizer;
struct ConversionSwitches;

// The three bytes the writer hands DrawThePage for one page.
struct DrawPageFlags {
    // Set by the writer per page; read by the image handler.
    std::uint8_t writerFlag = 0;
    // Image and vector-graphics areas are collected as background regions.
    std::uint8_t splitBackground = 0;
    // Draw2ndPass rasters the page (mode 2) instead of collecting (mode 1).
    std::uint8_t raster = 1;

    // {0, SplitBkgrImage, 1}: what a freshly made record holds.
    static DrawPageFlags FromOptions(const Options& options);
};

// Draw modes of DrawThePage.
inline constexpr int kDrawModeDrawingOutput = 0;
inline constexpr int kDrawModeCollect = 1;
inline constexpr int kDrawModeRaster = 2;

// The base of the page drawers: the document, the page, the page's
// tokenizer (made by the first DrawThePage and kept), the character list of
// the current collect walk, the page-draw flags and the draw mode. Used by
// one thread at a time; takes no lock of its own.
class Draw {
public:
    // A null document raises "Vexel::wrongParam" from "Vexel::Draw::Draw"
    // (line 96); the page reference is released again.
    Draw(Document* document, std::shared_ptr<Page> page);
    virtual ~Draw();
    Draw(const Draw&) = delete;
    Draw& operator=(const Draw&) = delete;

    // Walks the page: modes 0 and 1 collect into the tokenizer (1 also
    // builds the occupancy grid and fixes the token order), mode 2 rasters
    // into `out`. `sink` may be null. Returns `out`.
    virtual Bitmap& DrawThePage(Bitmap& out, int mode, const Options* options, std::shared_ptr<FontTrackers> fonts,
                                const ConversionSwitches* switches, const DrawPageFlags* flags,
                                Quelm::ProgressSink* sink) = 0;

    // Draws the page into its tokenizer, in mode 0 when the drawing-output
    // switch (byte 9) is set and mode 1 otherwise, and returns the
    // tokenizer. Errors of the walk pass through; the drawer keeps its
    // tokenizer.
    std::shared_ptr<Tokenizer> TokenizePage(const Options& options, std::shared_ptr<FontTrackers> fonts,
                                            const ConversionSwitches* switches, Quelm::ProgressSink* sink);

    // Draws the page again with text and images off into `out` (mode 2 when
    // the flags' raster byte is set, else 1) and crops the margins (points)
    // away. Without a tokenizer raises "Vexel::inconsistency" from
    // "Vexel::Draw::Draw2ndPass" (line 153); an image resolution of 0
    // "Quelm::wrongParam". `unused` is not read.
    Bitmap& Draw2ndPass(Bitmap& out, int unused, const DrawPageFlags* flags, double left, double right, double top,
                        double bottom);

    Document* GetDocument() const { return document_; }
    const std::shared_ptr<Page>& GetPage() const { return page_; }
    // Empty until the first DrawThePage.
    const std::shared_ptr<Tokenizer>& FindTokenizer() const { return tokenizer_; }
    // Null between collect walks.
    PageCharList* FindCharList() const { return charList_.get(); }
    const DrawPageFlags& GetFlags() const { return flags_; }
    int GetDrawMode() const { return drawMode_; }
    // The glyphs the last collect walk handed the tokenizer, before its
    // thinning.
    std::size_t GetCollectedGlyphs() const { return collectedGlyphs_; }

protected:
    // Sees the walk's glyphs as collected, in drawing order, before they
    // are ordered, thinned and fed; the corpus comparison reads them here.
    virtual void OnGlyphsCollected(const PageCharList& /*glyphs*/) {}

    // The end of a collect walk: orders, thins and marks the character list,
    // feeds it to the tokenizer and deletes it, closes and resolves the last
    // token, marks duplicates and (unless switch byte 9 is set) fixes the
    // token order, and marks the tokenizer complete; on a complete tokenizer
    // only the last step below runs. Every chain token with isEmpty set
    // loses `selected`. Without a tokenizer raises "Vexel::notInitialized";
    // without a character list while the tokenizer is not complete
    // "Vexel::notInitialized" from
    // "Vexel::Draw::CompletePageTokenizationProcess" (line 221).
    void CompletePageTokenizationProcess(int mode);

    // For DrawThePage: the mode and the flags of the call.
    void SetDrawMode(int mode) { drawMode_ = mode; }
    void SetFlags(const DrawPageFlags& flags) { flags_ = flags; }
    // Stores (or, empty, drops) the page's tokenizer.
    void SetTokenizer(std::shared_ptr<Tokenizer> tokenizer);
    // Replaces any earlier character list by a new, empty one.
    PageCharList& NewCharList();
    // Deletes the character list, if any.
    void DropCharList();

private:
    std::unique_ptr<PageCharList> charList_;
    Document* document_;
    std::shared_ptr<Page> page_;
    std::shared_ptr<Tokenizer> tokenizer_;
    DrawPageFlags flags_{0, 0, 1};
    int drawMode_ = 0;
    std::size_t collectedGlyphs_ = 0;
};

} // namespace Zorvane::Vexel
