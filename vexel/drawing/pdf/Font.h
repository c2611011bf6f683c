#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "folian/adp/core/Memory.h"
#include "quelm/Types.h"
#include "vexel/core/fonts/Font.h"

namespace Zorvane::Folian::ADP {
class Dictionary_Font;
}
namespace Zorvane::Folian::DAL::Helpers {
class BasicFont;
}

namespace Zorvane::Vexel {
class Options;
}

namespace Zorvane::Vexel::PDF {

class Document;

// A box in text-space units of a one-unit font.
struct FontBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool IsEmpty() const { return !(x0 < x1) || !(y0 < y1); }
    bool operator==(const FontBox&) const = default;
};

// The engine's view of one font resource: the engine font's name, style
// flags and installed matches, and, through the PDF library's font, code
// lengths, widths, texts and the box. The library font's failures are
// absorbed per operation; used on the drawing thread only.
class Font : public Vexel::Font {
public:
    using DictionaryHandle = Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Font>;

    // An empty dictionary handle or library font raises "Vexel::wrongParam"
    // ("Vexel::PDF::Font::Font", line 37).
    Font(Document* document, const DictionaryHandle& dictionary,
         std::shared_ptr<Folian::DAL::Helpers::BasicFont> library, const Options& options);
    ~Font() override;

    // An empty string raises "Vexel::wrongParam" (lines 115, 140, 165);
    // the library font's errors give 0, 1.0 and the empty text.
    std::size_t GetCharCodeSize(std::string_view code) const;
    double GetCharWidth_(std::string_view code) const;
    Quelm::WString GetUnicodeValue(std::string_view code) const;
    // For the option GlyphMetricsSource4TokenInfo; textMatrix (0) raises
    // "Vexel::wrongParam" (line 209).
    FontBox GetBoundingBox(const Options& options);
    FontBox GetBoundingBoxAny();
    bool IsHorizontal() const;
    bool IsType3() const { return !fontKind; }

    const DictionaryHandle& GetDictionary() const { return dictionary_; }
    // Whether the font made with these options would be this one: the
    // installed matches read one of them.
    bool MadeFor(const Options& options) const;
    const std::shared_ptr<Folian::DAL::Helpers::BasicFont>& GetLibraryFont() const { return library_; }

    // False for Type 3 fonts.
    bool fontKind = true;

private:
    FontBox Box(int source, bool keepInaccurate);

    Document* document_;
    DictionaryHandle dictionary_;
    std::shared_ptr<Folian::DAL::Helpers::BasicFont> library_;
    FontBox box_;
    int boxSource_ = 0;
    bool type1_ = false;
    // A Type 1 font with one of the two glyphs fixed by name.
    bool glyphFixes_ = false;
    bool keepOrigFontNames_ = false;
};

} // namespace Zorvane::Vexel::PDF
