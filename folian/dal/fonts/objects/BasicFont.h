#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "folian/Spaces.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "quelm/Geometry.h"
#include "quelm/Types.h"

namespace Zorvane::Folian::FreeType {
class Face;
class Library;
} // namespace Zorvane::Folian::FreeType

namespace Zorvane::Folian::ADP::Content {
class Operators;
} // namespace Zorvane::Folian::ADP::Content

namespace Zorvane::Folian::DAL::Helpers {

class CMaps;
class ToUnicodeCMap;

// The counter that one document's fonts share; a font stores the value it
// moved the counter to as its last-use stamp.
using UseClock = std::shared_ptr<std::uint64_t>;

// The font object of one font dictionary: per character code at the start
// of a shown string its length, Unicode text, width, glyph and the reverse
// mapping. Complete once constructed; only the stamp changes afterwards.
// Widths are in text space per unit of font size; a code without a glyph
// or a text is no error (glyph 0, empty text, width 0). Used by the thread
// that holds the document; nothing is locked.
class BasicFont {
public:
    BasicFont(const BasicFont&) = delete;
    BasicFont& operator=(const BasicFont&) = delete;
    virtual ~BasicFont();

    // The byte length of the code at the start of the string.
    virtual std::size_t GetCharCodeSize(std::string_view code) = 0;
    // The Unicode text of the first code; returns the bytes used.
    virtual std::size_t GetU16Code(std::string_view code, Quelm::WString& text) = 0;
    // The code that shows the start of the text; returns the units used.
    virtual std::size_t GetCharCode(std::u16string_view text, std::string& code) = 0;
    virtual double GetWidth(std::string_view code) = 0;
    // The font's box in ems: true when it comes from the face, false from
    // the descriptor's FontBBox; a box without area raises
    // "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION" (the box holds it then).
    virtual bool GetBoundingBox(Quelm::Box<GlyphSpace>& box);
    virtual bool IsHorizontal() = 0;
    // The installed font the font was mapped to (either may be empty).
    virtual void GetFontFile(std::string& name, Quelm::WString& path);
    virtual std::shared_ptr<FreeType::Face> GetFace() = 0;
    virtual std::uint32_t GetGID(std::string_view code) = 0;
    // Type 1 and Type 3 only; the others raise
    // "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION".
    virtual std::string GetCharName(std::string_view code);
    virtual std::shared_ptr<ADP::Content::Operators> GetCharProc(std::string_view code);

    // BaseFont, else the descriptor's FontName (of the CIDFont for Type 0,
    // then the Type 0 font's BaseFont); may be empty. An empty handle
    // raises "Folian::ERR_WRONG_PARAM", a Type 0 font without a first
    // descendant "Folian::ERR_PDF_RESOURCE_DAMAGED".
    static std::string GetBaseFontName(const ADP::SwapablePtr<ADP::Dictionary_Font>& font);
    // The ligature that the whole text spells (ff, fi, fl, ffi, ffl, st);
    // an empty text raises "Folian::ERR_WRONG_PARAM".
    static bool UnicodeMultipleToSingle(std::u16string_view text, Quelm::WChar& unit);

    bool IsSymbolicFont();
    std::string GetName();
    ADP::SwapablePtr<ADP::Dictionary_Font> GetFontDictionary();

    // For the cache, which must not stamp while it looks.
    std::uint64_t GetLastUse() const { return lastUse_; }
    const ADP::SwapablePtr<ADP::Dictionary_Font>& PeekFontDictionary() const { return font_; }
    bool IsFaceFromEmbedded() const { return faceFromEmbedded_; }

protected:
    // Opens the embedded program chosen by the Subtype, and on any damage
    // the substitute file instead (not for Type 3), whose failure passes
    // on. Empty clock, font or library raise "Folian::ERR_WRONG_PARAM".
    BasicFont(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
              std::shared_ptr<FreeType::Library> library, std::string substituteName, Quelm::WString substitutePath);

    void Stamp();

    ADP::SwapablePtr<ADP::Dictionary_Font> font_;
    ADP::SwapablePtr<ADP::Dictionary_FontDescriptor> descriptor_;
    UseClock clock_;
    std::uint64_t lastUse_ = 0;
    std::shared_ptr<FreeType::Library> library_;
    std::string substituteName_;
    Quelm::WString substitutePath_;
    std::string program_;
    std::shared_ptr<FreeType::Face> face_;
    bool faceFromEmbedded_ = false;
    std::string baseFontName_;
    std::shared_ptr<ToUnicodeCMap> toUnicode_;
    CMaps* cmaps_;

private:
    bool OpenEmbedded();
    void OpenSubstitute();
};

} // namespace Zorvane::Folian::DAL::Helpers
