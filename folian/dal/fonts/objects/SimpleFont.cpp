/*
 * Holds what fonts with one-byte codes have in common. The constructor settles the base encoding;
 * the constructor of a derived font, as in FontType3, then calls the step functions for each code
 * and fills codes_ with text, width and glyph. The getters for these read codes_ by the first
 * byte, so it must be filled before they are called, and GetCharCode searches it in the other
 * direction.
 */
#include "folian/dal/fonts/objects/SimpleFont.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/dal/cmaps/ToUnicodeCMap.h"
#include "folian/dal/fonts/faces/Face.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

// One row of a list that turns an encoding name of the PDF into a base encoding.
struct EncodingName {
    const char* name;
    int encoding; // -1: the default rule decides
};

// Names given directly as the font's Encoding. FontSpecific is listed so that it counts as a known
// encoding although the default rule picks the base.
constexpr EncodingName kEncodingNames[] = {
    {"FontSpecific", -1},
    {"MacRomanEncoding", SimpleFont::kMacRoman},
    {"WinAnsiEncoding", SimpleFont::kWinAnsi},
    {"MacExpertEncoding", SimpleFont::kMacExpert},
    {"PDFDocEncoding", SimpleFont::kPDFDoc},
    {"StandardEncoding", SimpleFont::kStandard},
    {"SymbolSetEncoding", SimpleFont::kStandard},
    {"ZapfDingbatsEncoding", SimpleFont::kZapfDingbats},
};

// Names allowed as BaseEncoding of an encoding dictionary. StandardEncoding defers to the default
// rule here, unlike in the list above: an embedded font that is not ZapfDingbats then keeps its
// built-in encoding.
constexpr EncodingName kBaseEncodingNames[] = {
    {"StandardEncoding", -1},
    {"MacRomanEncoding", SimpleFont::kMacRoman},
    {"WinAnsiEncoding", SimpleFont::kWinAnsi},
    {"MacExpertEncoding", SimpleFont::kMacExpert},
};

// The base encoding of a name; false for a name outside the list.
template <std::size_t N>
bool LookUpEncoding(const EncodingName (&names)[N], const std::string& name, int& encoding)
{
    // On a miss encoding is left untouched, so the caller's -1 survives.
    for (const EncodingName& row : names) {
        if (name == row.name) {
            encoding = row.encoding;
            return true;
        }
    }
    return false;
}

// Reads names such as C0065 as the decimal code 65. Four digits reach 9999 at most, so the cast to
// 16 bits loses nothing.
bool IsFiveCharacterCode(const std::string& name, std::uint16_t& code)
{
    if (name.size() != 5 || name[0] != 'C')
        return false;
    unsigned value = 0;
    for (std::size_t i = 1; i < 5; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(name[i] - '0');
    }
    code = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

SimpleFont::SimpleFont(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
                       std::shared_ptr<FreeType::Library> library, std::string substituteName,
                       Quelm::WString substitutePath)
    : BasicFont(std::move(clock), cmaps, std::move(font), std::move(library), std::move(substituteName),
                std::move(substitutePath))
{
    ADP::Memory::AutoLockPtr pin(font_);
    // A search within the name, so a subset tag in front, as in ABCDEF+ZapfDingbats, does not hide
    // the font.
    isZapfDingbats_ = baseFontName_.find("ZapfDingbats") != std::string::npos;
    const std::string& name = font_->Encoding;
    // A damaged name (one outside the lists) leaves the font its own base
    // encoding, as though it named none.
    int encoding = -1;
    hasEncoding_ = !name.empty();
    // A name spelled NULL or null is passed over, so that an encoding dictionary still gets its
    // turn.
    if (!name.empty() && name != "NULL" && name != "null") {
        hasEncoding_ = LookUpEncoding(kEncodingNames, name, encoding);
    } else if (const ADP::SwapablePtr<ADP::Dictionary_Encoding> dictionary = font_->EncodingDictionary) {
        // A dictionary counts as an encoding even without a BaseEncoding, since it may carry
        // Differences alone.
        hasEncoding_ = true;
        if (dictionary->BaseEncoding && !dictionary->BaseEncoding->value.empty() &&
            !LookUpEncoding(kBaseEncodingNames, dictionary->BaseEncoding->value, encoding))
            encoding = -1;
    }
    // The default rule. The ZapfDingbats test comes first so that the font gets its own table
    // whether embedded or not; StandardEncoding is assumed only for a font that is neither
    // embedded nor symbolic.
    if (encoding < 0) {
        if (isZapfDingbats_)
            encoding = kZapfDingbats;
        else if (!faceFromEmbedded_ && !IsSymbolicFont())
            encoding = kStandard;
        else
            encoding = kBuiltIn;
    }
    baseEncoding_ = encoding;
}

std::optional<GlyphTable> SimpleFont::BaseTable(bool trueType) const
{
    switch (baseEncoding_) {
    case kStandard:
        return GlyphTable::StandardEncoding;
    case kMacRoman:
        return GlyphTable::MacRomanEncoding;
    case kWinAnsi:
        return GlyphTable::WinAnsiEncoding;
    case kMacExpert:
        return GlyphTable::MacExpertEncoding;
    case kPDFDoc:
        // Only TrueType fonts get this table; for others the encoding is known but names nothing.
        return trueType ? std::optional<GlyphTable>(GlyphTable::PDFDocEncoding) : std::nullopt;
    case kZapfDingbats:
        return GlyphTable::ZapfDingbatsEncoding;
    // The built-in encoding lies in the font program, so there is no static table for it.
    default:
        return std::nullopt;
    }
}

// Differences outrank the base table, and an empty result means that the code has no name. The
// caller passes the table because the choice depends on the kind of font.
std::string SimpleFont::GlyphNameStep(std::uint8_t code, const std::optional<GlyphTable>& baseTable) const
{
    if (const ADP::SwapablePtr<ADP::Dictionary_Encoding> dictionary = font_->EncodingDictionary) {
        if (const ADP::SwapablePtr<ADP::Array_Font_Encoding_Differences> differences = dictionary->Differences) {
            const auto found = differences->Differences.find(code);
            // An empty name in Differences is treated as no entry, and the base table decides.
            if (found != differences->Differences.end() && !found->second.empty())
                return found->second;
        }
    }
    if (baseTable) {
        if (const char* name = FindGlyphName(*baseTable, code))
            return name;
    }
    // In WinAnsiEncoding, unused codes above 32 stand for the bullet.
    if (baseEncoding_ == kWinAnsi && code > 32)
        return "bullet";
    return {};
}

// The result is in thousandths of the em. The dictionary's widths come first, then MissingWidth,
// and the face is asked only when both are absent.
double SimpleFont::WidthStep(std::uint8_t code, std::uint32_t glyph) const
{
    double width = 0;
    if (font_->GetWidth(code, width))
        return width;
    if (descriptor_ && descriptor_->MissingWidth)
        return descriptor_->MissingWidth->AsReal();
    // Glyph 0 means that none was found, so its advance is not used. The face reports the advance
    // in ems, hence the factor: 0.5 becomes 500.
    if (glyph != 0 && face_)
        return face_->GetGlyphHorAdvance(glyph) * 1000;
    return 0;
}

// Tries the ToUnicode map, then the name as a whole, then the parts of the name, and last the code
// itself. Each later step runs only while text is still empty.
Quelm::WString SimpleFont::UnicodeStep(std::uint8_t code, const std::string& name, bool type1) const
{
    Quelm::WString text;
    if (toUnicode_) {
        const std::string bytes(1, static_cast<char>(code));
        std::size_t length = 1;
        try {
            toUnicode_->CharCode2Unicode(bytes, length, text);
            // An empty destination: the code shows no text.
            if (text.empty())
                return text;
        } catch (const Quelm::Errors& errors) {
            // Only a code that the map lacks moves on to the name; other errors go to the caller.
            // The clear drops anything written before the exception, which would otherwise block
            // the later steps.
            if (LastErrorIsNot(errors, ERR_CANNOT_MAP_CHARACTER))
                throw;
            text.clear();
        }
        // A mapping that contains U+0000 is taken as useless and the glyph name decides instead.
        if (text.find(u'\0') != Quelm::WString::npos)
            text.clear();
    }
    // The tables first; a name they lack may spell its values (uni0032).
    const auto lookUp = [&](std::string_view glyph, Quelm::WString& out) {
        std::uint16_t unit = 0;
        // For ZapfDingbats its own table is asked before the general list, so its meaning wins
        // where both know a name.
        if ((isZapfDingbats_ && FindGlyphCode(GlyphTable::ZapfDingbatsUnicode, glyph, unit)) ||
            FindGlyphCode(GlyphTable::GlyphList, glyph, unit) ||
            FindGlyphCode(GlyphTable::MathAlternates, glyph, unit) ||
            FindGlyphCode(GlyphTable::ExtraGlyphNames, glyph, unit)) {
            out.push_back(static_cast<Quelm::WChar>(unit));
            return true;
        }
        // Scalar values only, so the conversion cannot refuse them.
        const std::u32string values = UnicodeOfName(glyph);
        if (values.empty())
            return false;
        Quelm::WString units;
        Quelm::U32ToU16(values, units);
        // Appended and not assigned, because the loop over ligature parts gathers several results
        // in one string.
        out += units;
        return true;
    };
    if (text.empty() && !name.empty() && name != ".notdef") {
        std::uint16_t unit = 0;
        // Type 1 names such as C0065 are read as a number only after the tables and the uni forms
        // have failed.
        if (!lookUp(name, text) && type1 && IsFiveCharacterCode(name, unit))
            text.assign(1, static_cast<Quelm::WChar>(unit));
    }
    // A name the tables lack may still name its letters the glyph-list way:
    // a variant suffix after a period (oacute.sc), ligature parts joined by
    // underscores (f_f_i). Every part must be known.
    if (text.empty() && !name.empty() && name[0] != '.') {
        const std::string_view base = std::string_view(name).substr(0, name.find('.'));
        // Without a suffix or an underscore the base is the full name, which has already been
        // looked up in vain.
        if (base.size() != name.size() || base.find('_') != std::string_view::npos) {
            Quelm::WString parts;
            std::size_t start = 0;
            for (;;) {
                // The last part has no underscore after it, so npos is cut down to the end of the
                // base. For f_f_i the parts are [0,1), [2,3) and [4,5), and the third ends the
                // loop.
                const std::size_t end = std::min(base.find('_', start), base.size());
                // An empty part, as in f__i or a trailing f_, fails like an unknown one and
                // discards the parts found before it.
                if (end == start || !lookUp(base.substr(start, end - start), parts)) {
                    parts.clear();
                    break;
                }
                if (end == base.size())
                    break;
                start = end + 1;
            }
            text = parts;
        }
    }
    // A code without a name, or with an unknown one, shows as the character of its own value;
    // .notdef stays without text.
    if (text.empty() && name != ".notdef")
        text.assign(1, static_cast<Quelm::WChar>(code));
    return text;
}

std::size_t SimpleFont::GetCharCodeSize(std::string_view)
{
    Stamp();
    return 1;
}

std::size_t SimpleFont::GetU16Code(std::string_view code, Quelm::WString& text)
{
    // Refused before Stamp, so a call with an empty code does not count as a use.
    if (code.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::SimpleFont::GetU16Code", 177);
    Stamp();
    text = codes_[static_cast<std::uint8_t>(code[0])].text;
    // The number of code bytes consumed, which lets a caller step through a string.
    return 1;
}

// Finds the lowest code whose text begins the given text and returns how many UTF-16 units that
// covers. An entry "ffi" consumes three units, but an "f" at a lower code wins over it.
std::size_t SimpleFont::GetCharCode(std::u16string_view text, std::string& code)
{
    code.clear();
    if (text.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::SimpleFont::GetCharCode", 187);
    Stamp();
    for (int c = 0; c < 256; ++c) {
        const Quelm::WString& entry = codes_[c].text;
        // An empty entry has to be skipped, since it is a prefix of everything and would match
        // without consuming a unit.
        if (entry.empty() || text.substr(0, entry.size()) != entry)
            continue;
        code.assign(1, static_cast<char>(c));
        // The first match decides: if its width is zero the search ends and the call raises, with
        // code left empty.
        if (GetWidth(code) != 0)
            return entry.size();
        code.clear();
        break;
    }
    Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::SimpleFont::GetCharCode", 199);
}

double SimpleFont::GetWidth(std::string_view code)
{
    if (code.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::SimpleFont::GetWidth", 205);
    Stamp();
    // The cast comes first because char may be signed, and a byte such as 0xE9 would then index
    // below the array.
    return codes_[static_cast<std::uint8_t>(code[0])].width;
}

bool SimpleFont::IsHorizontal()
{
    Stamp();
    return true;
}

// May be null; WidthStep tests for that before it uses the face.
std::shared_ptr<FreeType::Face> SimpleFont::GetFace()
{
    Stamp();
    return face_;
}

std::uint32_t SimpleFont::GetGID(std::string_view code)
{
    if (code.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::SimpleFont::GetGID", 225);
    Stamp();
    // 0 means that no glyph was found for the code.
    return codes_[static_cast<std::uint8_t>(code[0])].glyph;
}

} // namespace Zorvane::Folian::DAL::Helpers
