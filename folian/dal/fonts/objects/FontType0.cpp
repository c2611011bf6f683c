#include "folian/dal/fonts/objects/FontType0.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/dal/cmaps/CMaps.h"
#include "folian/dal/fonts/faces/Face.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

using CIDSubtype = ADP::Dictionary_CID_Font::Subtype;

bool HoldsNul(const Quelm::WString& text)
{
    return text.find(u'\0') != Quelm::WString::npos;
}

// The CID of the code at the start of the string. A code inside the code
// space that no range maps shows the notdef glyph, CID 0, and has no text
// (false); a code outside the code space fails as the CMap fails.
bool CodeCID(const EncodingCMap& encoding, std::string_view code, std::size_t& length, std::uint32_t& cid)
{
    length = 0;
    cid = 0;
    try {
        encoding.CharCode2CID(code, length, cid);
        return true;
    } catch (const Quelm::Errors& errors) {
        if (length == 0 || LastErrorIsNot(errors, ERR_CANNOT_MAP_CHARACTER))
            throw;
    }
    cid = 0;
    return false;
}

// The font's own map of one code: false when the map fails for it. A text
// holding U+0000 is no text.
bool MappedText(const ToUnicodeCMap& map, std::string_view code, std::size_t& length, Quelm::WString& text)
{
    try {
        map.CharCode2Unicode(code, length, text);
    } catch (const Quelm::Errors&) {
        text.clear();
        return false;
    }
    if (HoldsNul(text))
        text.clear();
    return true;
}

// A map written for shorter codes than the encoding's (one-byte code space
// under Identity-H): the code's value, its leading zero bytes dropped, read
// as a code of that shorter length, as other readers look codes up by value.
bool MappedByValue(const ToUnicodeCMap& map, std::string_view code, Quelm::WString& text)
{
    for (std::size_t skip = 1; skip < code.size() && code[skip - 1] == '\0'; ++skip) {
        std::size_t length = 0;
        if (MappedText(map, code.substr(skip), length, text) && length == code.size() - skip)
            return true;
        text.clear();
    }
    return false;
}

} // namespace

FontType0::FontType0(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
                     std::shared_ptr<FreeType::Library> library, std::string substituteName,
                     Quelm::WString substitutePath)
    : BasicFont(std::move(clock), cmaps, std::move(font), std::move(library), std::move(substituteName),
                std::move(substitutePath))
{
    ADP::Memory::AutoLockPtr pin(font_);
    cidFont_ = font_->DescendantFonts.front();
    encoding_ = cmaps.CreateEncodingCMaps(font_);
    cidToUnicode_ = cmaps.CreateCIDToUnicodeCMaps(font_, encoding_);
    identityText_ = cidToUnicode_ && cidToUnicode_ == cmaps.CreateCIDToUnicodeCMap("Adobe", "Identity");

    ADP::Memory::AutoLockPtr pinCIDFont(cidFont_);
    const ADP::Dictionary_CID_Font& cidFont = *cidFont_.operator->();
    cidSubtype_ = cidFont.subtype;
    dw_ = cidFont.DW;
    dw2Vertical_ = cidFont.DW2[1];
    w_ = cidFont.W;
    w2_ = cidFont.W2;
    if (cidFont.CIDToGIDMap) {
        hasCIDToGIDMap_ = true;
        ADP::Memory::AutoLockPtr pinMap(cidFont.CIDToGIDMap);
        cidToGIDMap_ = cidFont.CIDToGIDMap->data;
    }
    widths_ = std::make_unique<ADP::CIDRangeIndex<ADP::Dictionary_CID_Font::WItem>>(w_);
    verticals_ = std::make_unique<ADP::CIDRangeIndex<ADP::Dictionary_CID_Font::W2Item>>(w2_);
}

FontType0::~FontType0() = default;

std::size_t FontType0::GetCharCodeSize(std::string_view code)
{
    Stamp();
    return encoding_->GetCharCodeSize(code);
}

std::size_t FontType0::GetU16Code(std::string_view code, Quelm::WString& text)
{
    text.clear();
    if (code.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::FontType0::GetU16Code", 64);
    Stamp();
    if (toUnicode_) {
        std::size_t length = 0;
        // Any failure of the font's own map leaves the other rules to answer.
        if (MappedText(*toUnicode_, code, length, text))
            return length;
    }
    std::size_t length = 0;
    std::uint32_t cid = 0;
    if (!CodeCID(*encoding_, code, length, cid))
        return length;
    if (toUnicode_ && MappedByValue(*toUnicode_, code.substr(0, length), text))
        return length;
    // A code the font's own map lacks has no text under Identity, whose
    // CIDs are glyph numbers: neither the identity map of the collection
    // nor the CID itself says more. A real collection's map still answers.
    if (toUnicode_ && (!cidToUnicode_ || identityText_))
        return length;
    if (cidToUnicode_) {
        try {
            cidToUnicode_->CID2Unicode(cid, text);
            if (HoldsNul(text))
                text.clear();
            return length;
        } catch (const Quelm::Errors&) {
            text.clear();
        }
    }
    text.assign(1, static_cast<Quelm::WChar>(cid & 0xFFFF));
    return length;
}

std::size_t FontType0::GetCharCode(std::u16string_view text, std::string& code)
{
    code.clear();
    if (text.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::FontType0::GetCharCode", 103);
    Stamp();
    std::size_t units = 0;
    if (toUnicode_) {
        toUnicode_->Unicode2CharCode(text, units, code);
    } else {
        std::uint32_t cid = 0;
        if (cidToUnicode_) {
            cidToUnicode_->Unicode2CID(text, units, cid);
        } else {
            cid = text.front();
            units = 1;
        }
        encoding_->CID2CharCode(cid, code);
    }
    if (GetWidth(code) != 0)
        return units;
    code.clear();
    Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::FontType0::GetCharCode", 121);
}

double FontType0::GetWidth(std::string_view code)
{
    Stamp();
    std::size_t length = 0;
    std::uint32_t cid = 0;
    CodeCID(*encoding_, code, length, cid);
    double width = 0;
    if (IsHorizontal()) {
        const ADP::Dictionary_CID_Font::WItem* item = widths_->Find(cid);
        width = item ? item->width : dw_;
    } else {
        const ADP::Dictionary_CID_Font::W2Item* item = verticals_->Find(cid);
        width = item ? item->w1y : dw2Vertical_;
    }
    return width / 1000;
}

bool FontType0::IsHorizontal()
{
    Stamp();
    return encoding_->IsHorizontal();
}

std::shared_ptr<FreeType::Face> FontType0::GetFace()
{
    Stamp();
    return face_;
}

std::uint32_t FontType0::GetGID(std::string_view code)
{
    if (code.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::FontType0::GetGID", 156);
    Stamp();
    std::size_t length = 0;
    std::uint32_t cid = 0;
    const bool mapped = CodeCID(*encoding_, code, length, cid);
    if (!faceFromEmbedded_)
        return mapped ? SubstituteGlyph(code, cid) : 0;
    if (cidSubtype_ == CIDSubtype::CIDFontType2 && hasCIDToGIDMap_) {
        // In 64 bits: 2 * CID + 2 overflows 32 bits for the largest CIDs.
        const std::uint64_t offset = 2 * static_cast<std::uint64_t>(cid);
        if (cidToGIDMap_.size() < offset + 2)
            return cid;
        return static_cast<std::uint32_t>(static_cast<unsigned char>(cidToGIDMap_[offset]) << 8 |
                                          static_cast<unsigned char>(cidToGIDMap_[offset + 1]));
    }
    return cid;
}

std::uint32_t FontType0::SubstituteGlyph(std::string_view code, std::uint32_t cid) const
{
    const FT_Face face = face_->GetHandle();
    Quelm::WString text;
    bool haveText = false;
    if (cidToUnicode_) {
        // A CID the collection's map lacks (one beyond the collection) has
        // no glyph of its own there: the maps below answer, as for the text.
        try {
            cidToUnicode_->CID2Unicode(cid, text);
            haveText = true;
        } catch (const Quelm::Errors&) {
            text.clear();
        }
    }
    if (!haveText && toUnicode_) {
        std::size_t length = 0;
        try {
            toUnicode_->CharCode2Unicode(code, length, text);
            haveText = true;
        } catch (const Quelm::Errors&) {
            // The font's own map failing is no failure of the glyph.
            return cidSubtype_ == CIDSubtype::CIDFontType2 ? cid : FT_Get_Char_Index(face, cid);
        }
    }
    if (!haveText)
        return cidSubtype_ == CIDSubtype::CIDFontType2 ? cid : FT_Get_Char_Index(face, cid);
    Quelm::WChar unit = 0;
    if (text.size() == 1)
        unit = text.front();
    else if (text.empty() || !UnicodeMultipleToSingle(text, unit))
        unit = text.empty() ? 0 : text.front();
    return FT_Get_Char_Index(face, unit);
}

} // namespace Zorvane::Folian::DAL::Helpers
