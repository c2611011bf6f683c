#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace Zorvane::Folian::FreeType {
class Library;
class Face;
} // namespace Zorvane::Folian::FreeType

namespace Zorvane::Vexel::FreeType {

// The engine's FreeType library: a share of one folian library, with the
// lock that opening and closing faces takes (FreeType keeps its faces in a
// list of the library, so two threads must not add or drop faces at once;
// glyphs of different faces load in parallel).
class Library {
public:
    // Raises "Vexel::unknown" (Data1 FreeType's error number) when FreeType
    // cannot be initialised.
    Library();
    virtual ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::shared_ptr<Folian::FreeType::Library>& GetFolianLibrary() const { return library_; }
    std::mutex& GetFaceLock() { return faceLock_; }

private:
    std::shared_ptr<Folian::FreeType::Library> library_;
    std::mutex faceLock_;
};

// One face of font bytes that the caller keeps alive for as long as the
// face exists. Used by one thread at a time.
class Face {
public:
    // An empty library, null data or size 0 raise "Vexel::wrongParam";
    // bytes FreeType refuses (or a face index the data does not hold)
    // "Vexel::unknown" with FreeType's error number in Data1.
    Face(std::shared_ptr<Library> library, const std::uint8_t* data, std::uint64_t size, int faceIndex = 0);
    virtual ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // Kinds 0-6: any, Unicode, Adobe standard, Adobe custom, Apple Roman
    // (1,0), Microsoft Symbol (3,0), Microsoft Unicode BMP (3,1); another
    // kind raises "Vexel::wrongParam".
    bool SetCharmap(int kind);
    // The glyph index of a code under the selected charmap, 0 for none.
    std::uint32_t GetCharIndex(std::uint32_t code) const;
    // The unscaled advance in ems. False when FreeType cannot load the
    // glyph (the slot would still hold the glyph loaded before).
    bool TryGetGlyphHorAdvance(std::uint32_t glyph, double& advance) const;

    Folian::FreeType::Face& GetFolianFace() const { return *face_; }

private:
    std::shared_ptr<Library> library_;
    std::unique_ptr<Folian::FreeType::Face> face_;
};

} // namespace Zorvane::Vexel::FreeType
