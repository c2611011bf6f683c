#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vexel/drawing/base/Draw.h"
#include "vexel/drawing/base/PageCharList.h"
#include "vexel/tokens/tokenizer/ChainWalk.h"

namespace Zorvane::Vexel {
class Font;
}

namespace Zorvane::Vexel::Testing {

// One recorded glyph (a line of trace_glyphs.py's JSON-lines streams).
struct ReplayGlyph {
    std::vector<std::uint16_t> units;
    double x = 0, y = 0, w = 0, h = 0;
    std::int32_t rotation = 0;
    GlyphGeometry quad;
    std::int32_t drawOrder = 0;
    std::uint32_t color = 0xFF000000u;
    std::string font;
    // mutool's advance in text space (before size and Th) and glyph name.
    double advance = 0;
    std::string glyphName;
    // Part of an annotation's appearance, not of the page's content.
    bool annotation = false;
};

struct ReplayPage {
    std::int32_t number = 0;
    double width = 0, height = 0;
    bool upright = false;
    std::vector<ReplayGlyph> glyphs;
};

// The pages of a JSON-lines stream; a line that does not parse raises
// "Vexel::wrongFormat" (Data1 the line number), a missing file
// "Vexel::fileOpen".
std::vector<ReplayPage> ReadReplayStream(const std::string& path);
std::vector<ReplayPage> ParseReplayStream(const std::string& text);

// One engine font per font name of a stream, its installed match found by
// the real registry (the caller keeps FontEnum_Init for the replay).
class ReplayFonts {
public:
    std::shared_ptr<const Font> Get(const std::string& name);
    // A font of one's own under a name (the drawer's, say), for Get.
    void Put(const std::string& name, std::shared_ptr<const Font> font) { fonts_[name] = std::move(font); }

private:
    std::map<std::string, std::shared_ptr<const Font>> fonts_;
};

// The installed-font registry, up for a scope (the replay's fonts match
// against it).
struct FontEnumScope {
    FontEnumScope();
    ~FontEnumScope();
    FontEnumScope(const FontEnumScope&) = delete;
    FontEnumScope& operator=(const FontEnumScope&) = delete;
};

// A drawer whose walk fills its character list from a recorded page (each
// code unit of a glyph its own glyph, the advance shared out) and then
// completes the page as every drawer does. In mode 2 it paints the page
// into the bitmap instead: gray, one byte a pixel, value (x + 3y) mod 251,
// at the options' ImageSPI. Counts its walks.
class ReplayDraw : public Draw {
public:
    ReplayDraw(Document* document, std::shared_ptr<Page> page, const ReplayPage* glyphs, ReplayFonts* fonts);

    Bitmap& DrawThePage(Bitmap& out, int mode, const Options* options, std::shared_ptr<FontTrackers> fonts,
                        const ConversionSwitches* switches, const DrawPageFlags* flags,
                        Quelm::ProgressSink* sink) override;

    int walks = 0;
    // How the tokenizer the walk makes finds its tokens.
    ChainWalk walk = ChainWalk::kIndexed;
    // What the last walk was given.
    int lastMode = -1;
    std::uint8_t lastSwitches[16] = {};

    // When set, the line, filled-box and hiding-area records of another
    // tokenizer (a drawer's, from the page's paths) are given to the walk's
    // tokenizer before the glyphs, as a drawer records them during its walk
    // (the glyphs should then carry that drawer's drawing order).
    const Tokenizer* vectors = nullptr;

    // The pixel the painted raster holds at (x, y).
    static std::uint8_t Pixel(std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>((x + 3 * y) % 251); }

private:
    const ReplayPage* glyphs_;
    ReplayFonts* fonts_;
};

} // namespace Zorvane::Vexel::Testing
