#pragma once

#include <array>
#include <string>

#include "folian/dal/fonts/objects/SimpleFont.h"

namespace Zorvane::Folian::DAL::Helpers {

// A Type 1 (or multiple master) font: glyphs by name, then by code under
// every charmap of the face, then the code itself as the glyph index.
class FontType1 : public SimpleFont {
public:
    // A face whose charmaps FreeType all refuses raises
    // "Folian::ERR_UNKNOWN".
    FontType1(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
              std::shared_ptr<FreeType::Library> library, std::string substituteName, Quelm::WString substitutePath);

    // The glyph name settled for the first byte; an empty code raises
    // "Folian::ERR_WRONG_PARAM". Does not stamp.
    std::string GetCharName(std::string_view code) override;

private:
    void SelectCharmap();
    std::uint32_t FindGlyph(std::uint8_t code, std::string& name) const;
    // The glyph of a name under each charmap in turn, through the tables
    // that the base encoding and the charmap's kind prescribe.
    std::uint32_t FindNameUnderCharmaps(const std::string& name) const;
    std::uint32_t FindCodeUnderCharmaps(std::uint8_t code) const;
    std::optional<GlyphTable> PrescribedTable(bool unicodeCharmap) const;

    std::array<std::string, 256> names_;
};

} // namespace Zorvane::Folian::DAL::Helpers
