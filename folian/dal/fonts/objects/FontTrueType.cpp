#include "folian/dal/fonts/objects/FontTrueType.h"

#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/dal/fonts/faces/Face.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

using namespace FreeType;

// Under (3,0) a symbolic font may hold its codes in any of the private-use
// pages that producers use.
std::uint32_t SymbolIndex(const Face& face, std::uint32_t code)
{
    for (const std::uint32_t offset : {0u, 0xF000u, 0xF100u, 0xF200u})
        if (const std::uint32_t glyph = face.GetCharIndex(code + offset))
            return glyph;
    return 0;
}

} // namespace

FontTrueType::FontTrueType(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
                           std::shared_ptr<FreeType::Library> library, std::string substituteName,
                           Quelm::WString substitutePath)
    : SimpleFont(std::move(clock), cmaps, std::move(font), std::move(library), std::move(substituteName),
                 std::move(substitutePath))
{
    ADP::Memory::AutoLockPtr pin(font_);
    const bool hasEncoding = hasEncoding_;
    const bool symbolic = IsSymbolicFont();
    Face& face = *face_;

    bool selected = false;
    if (hasEncoding && !symbolic) {
        if (baseEncoding_ == kMacRoman || baseEncoding_ == kWinAnsi)
            selected = face.SetCharmap(kCharmapWinUnicode) || face.SetCharmap(kCharmapMacRoman);
    } else {
        selected = face.SetCharmap(kCharmapWinSymbol) || face.SetCharmap(kCharmapMacRoman);
    }
    if (!selected) {
        if (face.GetCharmapCount() == 0)
            Raise(ERR_UNKNOWN, "Zorvane::Folian::DAL::Helpers::FontTrueType::FontTrueType", 46);
        face.SetCharmap(kCharmapAny);
    }

    const std::optional<GlyphTable> baseTable = BaseTable(true);
    const bool wingdings = baseFontName_.find("Wingdings") != std::string::npos;
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<std::uint8_t>(c);
        std::string name = GlyphNameStep(code, baseTable);
        if (name.empty() && hasEncoding) {
            if (const char* standard = FindGlyphName(GlyphTable::StandardEncoding, code))
                name = standard;
        }

        std::uint32_t glyph = 0;
        if (symbolic) {
            if (face.CharmapEncodingIs(kCharmapWinSymbol))
                glyph = SymbolIndex(face, code);
            else
                glyph = face.GetCharIndex(code);
            if (glyph != 0 && !hasEncoding && name.empty() && baseEncoding_ != kZapfDingbats && !wingdings) {
                if (const char* mac = FindGlyphName(GlyphTable::MacRomanEncoding, code))
                    name = mac;
            }
            // A missing glyph shows as a dot.
            if (glyph == 0)
                glyph = SymbolIndex(face, 0xB7);
        } else if (hasEncoding || (!faceFromEmbedded_ && !name.empty())) {
            // A substitute face knows nothing of the font's codes: without an
            // Encoding they are the standard encoding's names (0xF1 "ae"),
            // not the codes of the face's Mac Roman charmap.
            std::uint16_t unit = 0;
            // A name that only spells its value (uni0032) counts where the
            // tables and the font's own names lack it.
            std::uint32_t value = 0;
            const bool spelled = !name.empty() && SingleUnicodeOfName(name, value);
            if (face.CharmapEncodingIs(kCharmapWinUnicode)) {
                // A value found is final, even a glyph 0.
                if (name.empty())
                    glyph = 0;
                else if (FindGlyphCode(GlyphTable::GlyphList, name, unit))
                    glyph = face.GetCharIndex(unit);
                else if ((glyph = face.GetNameIndex(name)) == 0 && spelled)
                    glyph = face.GetCharIndex(value);
            } else if (face.CharmapEncodingIs(kCharmapMacRoman)) {
                if (name.empty())
                    glyph = 0;
                else if (FindGlyphCode(GlyphTable::MacOSRoman, name, unit))
                    glyph = face.GetCharIndex(unit);
                else if ((glyph = face.GetNameIndex(name)) == 0 && spelled && value < 0x10000) {
                    // Back to Mac OS Roman through the value's own name.
                    const char* listed = FindGlyphName(GlyphTable::GlyphList, std::uint16_t(value));
                    if (listed && FindGlyphCode(GlyphTable::MacOSRoman, listed, unit))
                        glyph = face.GetCharIndex(unit);
                }
            } else {
                // Without a base encoding the first charmap may be a Unicode
                // one, where a spelled value names the glyph better than the
                // code does.
                if (spelled && face.CharmapEncodingIs(kCharmapUnicode))
                    glyph = face.GetCharIndex(value);
                if (glyph == 0)
                    glyph = face.GetCharIndex(code);
            }
        } else {
            glyph = face.GetCharIndex(code);
        }

        CodeEntry& entry = codes_[code];
        entry.glyph = glyph;
        entry.width = WidthStep(code, glyph) * 0.001;
        entry.text = UnicodeStep(code, name, false);
    }
}

} // namespace Zorvane::Folian::DAL::Helpers
