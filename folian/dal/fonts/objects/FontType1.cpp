/*
 * Resolves the name, glyph, width and text of all 256 one-byte codes when the font is constructed.
 * A charmap is selected on the face first, then each code's name leads to a glyph, by name if
 * possible and by code otherwise, and the glyph leads to the width. The searches may try other
 * charmaps on the shared face, but they put the selected one back, because the lookups for later
 * codes depend on it. Afterwards GetCharName only reads the stored names.
 */
#include "folian/dal/fonts/objects/FontType1.h"

#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/dal/fonts/faces/Face.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

using namespace FreeType;

// Searched in this order under a Unicode charmap once the prescribed table has failed; the first
// table holding the name decides the code.
constexpr GlyphTable kUnicodeGeneral[] = {GlyphTable::SymbolPrivateUse, GlyphTable::ZapfDingbatsUnicode,
                                          GlyphTable::GlyphList, GlyphTable::MathAlternates,
                                          GlyphTable::ExtraGlyphNames};
// The counterpart for charmaps that are not Unicode, where the tables give codes of an encoding
// instead of Unicode values.
constexpr GlyphTable kOtherGeneral[] = {GlyphTable::SymbolEncoding,   GlyphTable::ZapfDingbatsEncoding,
                                        GlyphTable::WinAnsiEncoding,  GlyphTable::StandardEncoding,
                                        GlyphTable::MacRomanEncoding, GlyphTable::MacExpertEncoding};

// Puts the charmap that was selected back, whatever the search tried.
class CharmapRestorer {
public:
    explicit CharmapRestorer(Face& face) : face_(face), selected_(face.GetCharmapNo()) {}
    // Running in the destructor covers the early returns from inside the search loops as well.
    ~CharmapRestorer() { face_.SetCharmapNo(selected_); }
    // A copy would reset the charmap a second time, at the end of its own life.
    CharmapRestorer(const CharmapRestorer&) = delete;
    CharmapRestorer& operator=(const CharmapRestorer&) = delete;

private:
    Face& face_;
    int selected_;
};

} // namespace

FontType1::FontType1(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
                     std::shared_ptr<FreeType::Library> library, std::string substituteName,
                     Quelm::WString substitutePath)
    : SimpleFont(std::move(clock), cmaps, std::move(font), std::move(library), std::move(substituteName),
                 std::move(substitutePath))
{
    // Keeps the font dictionary locked in memory for the whole construction.
    ADP::Memory::AutoLockPtr pin(font_);
    // Must come before the loop, since FindGlyph looks codes up in whichever charmap is selected.
    SelectCharmap();
    const std::optional<GlyphTable> baseTable = BaseTable(false);
    // An int counter can reach 256 and end the loop; a std::uint8_t would wrap to 0.
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<std::uint8_t>(c);
        std::string name = GlyphNameStep(code, baseTable);
        // May fill in an empty name from the glyph it finds, so the text step and the stored name
        // must come after it.
        const std::uint32_t glyph = FindGlyph(code, name);
        CodeEntry& entry = codes_[code];
        entry.glyph = glyph;
        // Scales thousandths to units of one: 500 becomes 0.5.
        entry.width = WidthStep(code, glyph) * 0.001;
        entry.text = UnicodeStep(code, name, true);
        names_[code] = std::move(name);
    }
}

// Tries charmaps from the most specific to any at all and stops at the first that the face
// accepts. A refused choice falls through to the next, so a dingbats font without its preferred
// charmap is still handled like the others.
void FontType1::SelectCharmap()
{
    Face& face = *face_;
    if (baseEncoding_ == kZapfDingbats && face.SetCharmap(faceFromEmbedded_ ? kCharmapAdobeCustom : kCharmapUnicode))
        return;
    const bool symbolic = IsSymbolicFont();
    if (baseEncoding_ == kBuiltIn && symbolic && faceFromEmbedded_ && face.SetCharmap(kCharmapAdobeCustom))
        return;
    if (!symbolic && face.SetCharmap(kCharmapAdobeStandard))
        return;
    if (face.SetCharmap(kCharmapUnicode))
        return;
    // A face without charmaps is accepted as it is; the error is for a face that has some but lets
    // none be selected.
    if (face.GetCharmapCount() > 0 && !face.SetCharmap(kCharmapAny))
        Raise(ERR_UNKNOWN, "Zorvane::Folian::DAL::Helpers::FontType1::FontType1", 70);
}

// Gives the table to try first for the base encoding: one of Unicode values under a Unicode
// charmap, else one of the encoding's own codes. No value means that the search goes straight to
// the general tables.
std::optional<GlyphTable> FontType1::PrescribedTable(bool unicodeCharmap) const
{
    switch (baseEncoding_) {
    case kStandard:
        return unicodeCharmap ? GlyphTable::GlyphList : GlyphTable::StandardEncoding;
    case kMacRoman:
        return unicodeCharmap ? GlyphTable::GlyphList : GlyphTable::MacRomanEncoding;
    case kWinAnsi:
        return unicodeCharmap ? GlyphTable::GlyphList : GlyphTable::WinAnsiEncoding;
    case kMacExpert:
        return unicodeCharmap ? GlyphTable::GlyphList : GlyphTable::MacExpertEncoding;
    case kZapfDingbats:
        if (faceFromEmbedded_)
            return unicodeCharmap ? GlyphTable::ZapfDingbatsUnicode : GlyphTable::ZapfDingbatsEncoding;
        return unicodeCharmap ? std::optional<GlyphTable>(GlyphTable::ZapfDingbatsSubstitute) : std::nullopt;
    case kBuiltIn:
        return unicodeCharmap ? std::optional<GlyphTable>(GlyphTable::GlyphList) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// For each charmap, turns the name into a code with a table that suits it and asks the face for
// that code. A charmap that yields glyph 0 is passed over, and 0 is returned when none has the
// glyph.
std::uint32_t FontType1::FindNameUnderCharmaps(const std::string& name) const
{
    Face& face = *face_;
    CharmapRestorer restore(face);
    for (int i = 0; i < face.GetCharmapCount(); ++i) {
        if (!face.SetCharmapNo(i))
            continue;
        const bool unicode = face.CharmapEncodingIs(kCharmapUnicode);
        std::uint16_t code = 0;
        bool found = false;
        if (const std::optional<GlyphTable> table = PrescribedTable(unicode))
            found = FindGlyphCode(*table, name, code);
        if (!found) {
            // The dingbats lists describe only the real program's codes.
            const GlyphTable* first = unicode ? std::begin(kUnicodeGeneral) : std::begin(kOtherGeneral);
            const GlyphTable* last = unicode ? std::end(kUnicodeGeneral) : std::end(kOtherGeneral);
            for (const GlyphTable* table = first; !found && table != last; ++table) {
                const bool dingbats =
                    *table == GlyphTable::ZapfDingbatsUnicode || *table == GlyphTable::ZapfDingbatsEncoding;
                if (!dingbats || faceFromEmbedded_)
                    found = FindGlyphCode(*table, name, code);
            }
        }
        // The spelled value is tried only if no table knows the name; a known name without a glyph
        // here moves on to the next charmap.
        if (found) {
            if (const std::uint32_t glyph = face.GetCharIndex(code))
                return glyph;
        } else if (std::uint32_t value = 0; unicode && SingleUnicodeOfName(name, value)) {
            // A name the lists lack may spell its value (uni0032).
            if (const std::uint32_t glyph = face.GetCharIndex(value))
                return glyph;
        }
    }
    return 0;
}

// Tries the bare code in each charmap in the face's order and takes the first glyph other than 0.
std::uint32_t FontType1::FindCodeUnderCharmaps(std::uint8_t code) const
{
    Face& face = *face_;
    CharmapRestorer restore(face);
    for (int i = 0; i < face.GetCharmapCount(); ++i) {
        if (!face.SetCharmapNo(i))
            continue;
        if (const std::uint32_t glyph = face.GetCharIndex(code))
            return glyph;
    }
    return 0;
}

// Goes from the surest source to the weakest: the face's own glyph names, the name through the
// charmaps, the code in the selected charmap, then the code in the others.
std::uint32_t FontType1::FindGlyph(std::uint8_t code, std::string& name) const
{
    // An explicit .notdef stops here, otherwise the code lookups below could give it a visible
    // glyph.
    if (name == ".notdef")
        return 0;
    const Face& face = *face_;
    std::uint32_t glyph = 0;
    if (!name.empty()) {
        glyph = face.GetNameIndex(name);
        if (glyph == 0)
            glyph = FindNameUnderCharmaps(name);
    }
    if (glyph == 0) {
        glyph = face.GetCharIndex(code);
        if (glyph == 0)
            glyph = FindCodeUnderCharmaps(code);
        // Only an empty name is filled in; a name from the encoding stays even if the glyph was
        // found by code.
        if (glyph != 0 && name.empty())
            name = face.GetGlyphName(glyph);
    }
    // With nothing found the code itself serves as the glyph number, so code 65 gives glyph 65.
    return glyph != 0 ? glyph : code;
}

std::string FontType1::GetCharName(std::string_view code)
{
    if (code.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::FontType1::GetCharName", 163);
    // Only the first byte counts. The cast keeps bytes above 0x7F from becoming negative indexes:
    // 0xE9 reads entry 233.
    return names_[static_cast<std::uint8_t>(code[0])];
}

} // namespace Zorvane::Folian::DAL::Helpers
