/*
 * Opens a font program held in memory with FreeType and answers questions about its charmaps,
 * advances and glyph names. Both constructors end in Open, which sets the handle only once the
 * face has passed its checks, so the other methods use it without testing it. The selected charmap
 * lives in the FreeType face itself, and code look-ups depend on the last selection made there.
 * Glyph names go through a table built on the first look-up that can use it.
 */
#include "folian/dal/fonts/faces/Face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/cos/File.h"
#include "quelm/Files.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::FreeType {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::FreeType::Face::Face";
// Longer glyph names are looked up by FreeType itself.
constexpr std::size_t kLongestIndexedName = 1023;

// Some kinds go by FreeType's encoding and others by the platform and encoding numbers, so one
// charmap can be of two kinds, such as Unicode and WinUnicode. The charmap must not be null for
// any kind but "any".
bool IsKind(const FT_CharMap charmap, int kind)
{
    switch (kind) {
    case kCharmapAny:
        return true;
    case kCharmapUnicode:
        return charmap->encoding == FT_ENCODING_UNICODE;
    case kCharmapAdobeStandard:
        return charmap->encoding == FT_ENCODING_ADOBE_STANDARD;
    case kCharmapAdobeCustom:
        return charmap->encoding == FT_ENCODING_ADOBE_CUSTOM;
    case kCharmapMacRoman:
        return charmap->platform_id == 1 && charmap->encoding_id == 0;
    case kCharmapWinSymbol:
        return charmap->platform_id == 3 && charmap->encoding_id == 0;
    case kCharmapWinUnicode:
        return charmap->platform_id == 3 && charmap->encoding_id == 1;
    default:
        return false;
    }
}

} // namespace

Face::Face(std::shared_ptr<Library> library, const void* data, std::size_t size, int faceIndex)
    : library_(std::move(library))
{
    if (!library_ || !data || size == 0 || faceIndex < 0)
        Raise(ERR_WRONG_PARAM, kConstructor, 46);
    Open(data, size, faceIndex, 47);
}

Face::Face(std::shared_ptr<Library> library, const Quelm::WString& path) : library_(std::move(library))
{
    if (!library_ || path.empty() || !Quelm::FileDirExists(path))
        Raise(ERR_WRONG_PARAM, kConstructor, 53);
    IO::File file(path);
    const std::int64_t size = file.GetSize();
    file.GetChars(0, size, data_);
    // FreeType reads from these bytes as long as the face is open and makes no copy, so data_ must
    // be filled before this call and left alone after it.
    Open(data_.data(), data_.size(), 0, 57);
}

// Shared end of both constructors; failures are raised under the constructor's name, with the
// caller's number in `line`.
void Face::Open(const void* data, std::size_t size, int faceIndex, int line)
{
    FT_Face face = nullptr;
    const FT_Error error = FT_New_Memory_Face(library_->GetHandle(), static_cast<const FT_Byte*>(data),
                                              static_cast<FT_Long>(size), faceIndex, &face);
    if (error)
        Raise(ERR_UNKNOWN, kConstructor, line, ToWString(static_cast<int>(error)));
    // Closed by hand because the destructor does not run for an object whose constructor raises.
    if (face->units_per_EM == 0) {
        FT_Done_Face(face);
        Raise(ERR_UNKNOWN, kConstructor, line);
    }
    face_ = face;
}

Face::~Face()
{
    // The members go only after this body, so the library and the bytes of data_ still exist while
    // FreeType closes the face.
    FT_Done_Face(face_);
}

int Face::GetCharmapNo() const
{
    const FT_CharMap selected = face_->charmap;
    if (!selected)
        return -1;
    for (int i = 0; i < face_->num_charmaps; ++i)
        if (face_->charmaps[i] == selected)
            return i;
    // Reached only when the selected charmap is not in the face's own list.
    Raise(ERR_INCONSISTENCY, "Zorvane::Folian::FreeType::Face::GetCharmapNo", 87);
}

bool Face::CharmapEncodingIs(int kind) const
{
    if (kind < kCharmapAny || kind > kCharmapWinUnicode)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::FreeType::Face::CharmapEncodingIs", 93, ToWString(kind));
    // The null test comes first because IsKind reads the charmap; it also makes kind "any" false
    // when none is selected.
    return face_->charmap && IsKind(face_->charmap, kind);
}

bool Face::SetCharmapNo(int index)
{
    if (index >= face_->num_charmaps)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::FreeType::Face::SetCharmapNo", 100);
    // GetCharmapNo gives -1 for no selection, so a number saved from it can be passed back here to
    // restore either state.
    if (index < 0) {
        // FreeType's API cannot deselect; the field is public for this.
        face_->charmap = nullptr;
        return true;
    }
    // FreeType can refuse a listed charmap, for instance a cmap subtable of format 14.
    return FT_Set_Charmap(face_, face_->charmaps[index]) == 0;
}

bool Face::SetCharmap(int kind)
{
    if (kind < kCharmapAny || kind > kCharmapWinUnicode)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::FreeType::Face::SetCharmap", 112, ToWString(kind));
    for (int i = 0; i < face_->num_charmaps; ++i) {
        if (!IsKind(face_->charmaps[i], kind))
            continue;
        const bool set = FT_Set_Charmap(face_, face_->charmaps[i]) == 0;
        // Only kind "any" goes on to the next charmap after a refusal.
        if (set || kind != kCharmapAny)
            return set;
    }
    return false;
}

double Face::GetGlyphHorAdvance(std::uint32_t glyph) const
{
    FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE);
    if (!face_->glyph)
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::FreeType::Face::GetGlyphHorAdvance", 128);
    // Unscaled advances are in font units: 667 with 1000 units per em gives 0.667. Open has ruled
    // out a divisor of 0.
    return static_cast<double>(face_->glyph->advance.x) / static_cast<double>(face_->units_per_EM);
}

bool Face::TryGetGlyphHorAdvance(std::uint32_t glyph, double& advance) const
{
    // Cleared first, so the caller holds 0 whenever the result is false.
    advance = 0.0;
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0 || !face_->glyph)
        return false;
    advance = static_cast<double>(face_->glyph->metrics.horiAdvance) / static_cast<double>(face_->units_per_EM);
    return true;
}

bool Face::HasGlyphSlot() const
{
    return face_->glyph != nullptr;
}

std::string Face::GetGlyphName(std::uint32_t glyph) const
{
    // FreeType is told of 1024 bytes, so the last one keeps its zero.
    char name[1025] = {};
    if (!FT_HAS_GLYPH_NAMES(face_) || FT_Get_Glyph_Name(face_, glyph, name, 1024) != 0)
        return {};
    return name;
}

std::uint32_t Face::GetCharIndex(std::uint32_t code) const
{
    // 0 is also the index of the missing glyph, so a caller cannot tell an unselected charmap from
    // a code without a glyph.
    return face_->charmap ? FT_Get_Char_Index(face_, code) : 0;
}

std::uint32_t Face::GetNameIndex(const std::string& name) const
{
    if (!FT_HAS_GLYPH_NAMES(face_))
        return 0;
    // FreeType compares C strings.
    const std::string_view key(name.c_str());
    // An empty name may match a glyph whose name FreeType gives as empty.
    if (key.empty() || key.size() >= kLongestIndexedName)
        return FT_Get_Name_Index(face_, name.c_str());
    if (!namesIndexed_)
        IndexNames();
    // The transparent hash and comparison let the view be looked up without building a string.
    const auto found = names_.find(key);
    return found != names_.end() ? found->second : 0;
}

void Face::IndexNames() const
{
    // FreeType's search walks the glyphs from 0 and skips those without a
    // name, so the first glyph of each name is the one it finds.
    char name[kLongestIndexedName + 1];
    const FT_Long count = face_->num_glyphs;
    names_.reserve(count > 0 ? std::size_t(count) : 0);
    for (FT_Long glyph = 0; glyph < count; ++glyph) {
        // Emptied for each glyph, so that the name of the one before cannot be taken for this
        // one's.
        name[0] = 0;
        if (FT_Get_Glyph_Name(face_, FT_UInt(glyph), name, sizeof name) != 0 || name[0] == 0)
            continue;
        // A full buffer holds 1023 characters and the NUL, so a text of that length may be
        // incomplete. Of two glyphs 5 and 9 with the same name, emplace keeps 5.
        const std::string_view text(name);
        // A name that may have been cut short is left to FreeType.
        if (text.size() < kLongestIndexedName)
            names_.emplace(text, std::uint32_t(glyph));
    }
    // Set last: if filling the table throws, the next look-up starts over, and names already
    // entered keep their glyphs.
    namesIndexed_ = true;
}

int Face::GetCharmapCount() const
{
    return face_->num_charmaps;
}

} // namespace Zorvane::Folian::FreeType
