#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "folian/dal/fonts/faces/Library.h"
#include "quelm/Types.h"

struct FT_FaceRec_;

namespace Zorvane::Folian::FreeType {

// Charmap kinds of CharmapEncodingIs and SetCharmap.
enum CharmapKind : int {
    kCharmapAny = 0,
    kCharmapUnicode = 1,       // FreeType's "unic"
    kCharmapAdobeStandard = 2, // "ADOB"
    kCharmapAdobeCustom = 3,   // "ADBC"
    kCharmapMacRoman = 4,      // platform 1, encoding 0
    kCharmapWinSymbol = 5,     // platform 3, encoding 0
    kCharmapWinUnicode = 6,    // platform 3, encoding 1
};

// One face of a font program (face 0 unless asked), opened with FreeType. The font classes
// call FreeType on GetHandle() directly. Used by one thread at a time.
class Face {
public:
    // On the caller's bytes, which must outlive the face. An empty library,
    // null data, size 0 or a negative face index raise
    // "Folian::ERR_WRONG_PARAM"; bytes FreeType refuses (a face index the
    // data does not hold among them) "Folian::ERR_UNKNOWN" with its error
    // number in Data1.
    Face(std::shared_ptr<Library> library, const void* data, std::size_t size, int faceIndex = 0);
    // On a copy of the whole file, so the file may change or go afterwards.
    // An empty library or path, or no such path, raise
    // "Folian::ERR_WRONG_PARAM"; the file's read errors pass on; bytes
    // FreeType refuses raise "Folian::ERR_UNKNOWN".
    // Both forms refuse a face without units per em (bitmap-only faces)
    // with "Folian::ERR_UNKNOWN": every metric divides by it.
    Face(std::shared_ptr<Library> library, const Quelm::WString& path);
    virtual ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    FT_FaceRec_* GetHandle() const { return face_; }

    // The selected charmap's place in the face's list, -1 for none.
    int GetCharmapNo() const;
    // Whether the selected charmap is of the kind; false for every kind
    // without one. A kind outside 0..6 raises "Folian::ERR_WRONG_PARAM".
    bool CharmapEncodingIs(int kind) const;
    // A negative index selects none. An index beyond the list raises
    // "Folian::ERR_WRONG_PARAM".
    bool SetCharmapNo(int index);
    // The first charmap of the kind (kind 0: the first FreeType accepts).
    bool SetCharmap(int kind);
    // The unscaled advance in ems; 0 for a glyph FreeType cannot load.
    double GetGlyphHorAdvance(std::uint32_t glyph) const;
    // The unscaled horizontal advance of the glyph's metrics in ems; false
    // when FreeType cannot load the glyph, since the slot may then still
    // hold the glyph loaded before.
    bool TryGetGlyphHorAdvance(std::uint32_t glyph, double& advance) const;
    bool HasGlyphSlot() const;
    // The glyph's name in the font program, at most 1024 bytes; empty when
    // the face has none or FreeType fails.
    std::string GetGlyphName(std::uint32_t glyph) const;
    // FreeType's glyph index of a code under the selected charmap (0 when
    // none is selected) and of a glyph name (0 when the face has no names):
    // the first glyph of that name, as FT_Get_Name_Index gives it, with the
    // name read up to its first NUL.
    std::uint32_t GetCharIndex(std::uint32_t code) const;
    std::uint32_t GetNameIndex(const std::string& name) const;
    int GetCharmapCount() const;

private:
    void Open(const void* data, std::size_t size, int faceIndex, int line);
    void IndexNames() const;

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    std::shared_ptr<Library> library_;
    FT_FaceRec_* face_ = nullptr;
    std::string data_;
    // Every glyph name to its first glyph, filled on the first name look-up:
    // FreeType searches the glyphs one by one for each name, and a simple
    // font asks for up to 256 names when it loads.
    mutable std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> names_;
    mutable bool namesIndexed_ = false;
};

} // namespace Zorvane::Folian::FreeType
