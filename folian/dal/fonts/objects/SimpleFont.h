#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "folian/dal/fonts/objects/BasicFont.h"
#include "folian/dal/fonts/objects/GlyphLookup.h"

namespace Zorvane::Folian::DAL::Helpers {

// A font of one-byte codes that answers from a table of 256 entries filled
// by its subclass's constructor. Only the first byte of a code string is
// read.
class SimpleFont : public BasicFont {
public:
    enum BaseEncoding : int {
        kBuiltIn = 0,
        kStandard = 1,
        kMacRoman = 2,
        kWinAnsi = 3,
        kMacExpert = 4,
        kPDFDoc = 5,
        kZapfDingbats = 6,
    };

    struct CodeEntry {
        std::uint32_t glyph = 0;
        Quelm::WString text;
        double width = 0;
    };

    // Always 1, without reading the code.
    std::size_t GetCharCodeSize(std::string_view code) override;
    // An empty code raises "Folian::ERR_WRONG_PARAM" (so do GetWidth and
    // GetGID).
    std::size_t GetU16Code(std::string_view code, Quelm::WString& text) override;
    // The lowest code whose text begins the given one; when that code has
    // no width, or no code matches, "Folian::ERR_CANNOT_MAP_CHARACTER".
    std::size_t GetCharCode(std::u16string_view text, std::string& code) override;
    double GetWidth(std::string_view code) override;
    bool IsHorizontal() override;
    std::shared_ptr<FreeType::Face> GetFace() override;
    std::uint32_t GetGID(std::string_view code) override;

    int GetBaseEncoding() const { return baseEncoding_; }
    const CodeEntry& GetEntry(std::uint8_t code) const { return codes_[code]; }

protected:
    // Decides the base encoding; an Encoding name or BaseEncoding outside
    // the known ones counts as none.
    SimpleFont(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
               std::shared_ptr<FreeType::Library> library, std::string substituteName,
               Quelm::WString substitutePath);

    // The steps every subclass runs per code, with the font held.
    // The table of the base encoding; PDFDocEncoding has one only for
    // TrueType fonts.
    std::optional<GlyphTable> BaseTable(bool trueType) const;
    // From Differences, else the base table, else "bullet" above 32 under
    // WinAnsiEncoding; empty for none.
    std::string GlyphNameStep(std::uint8_t code, const std::optional<GlyphTable>& baseTable) const;
    // In thousandths of text space: Widths, MissingWidth, the glyph's
    // advance, 0.
    double WidthStep(std::uint8_t code, std::uint32_t glyph) const;
    // ToUnicode (one-byte codes only), the glyph lists, the code itself.
    // `type1` adds the names C and four decimal digits.
    Quelm::WString UnicodeStep(std::uint8_t code, const std::string& name, bool type1) const;

    bool isZapfDingbats_ = false;
    // An Encoding name of the list (or NULL) or an encoding dictionary.
    bool hasEncoding_ = false;
    int baseEncoding_ = kBuiltIn;
    std::array<CodeEntry, 256> codes_;
};

} // namespace Zorvane::Folian::DAL::Helpers
