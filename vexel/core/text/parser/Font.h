#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quelm/Types.h"
#include "vexel/core/text/parser/Document.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace Zorvane::Vexel::Text::Parser {

// Releases FreeType handles (defined where FreeType is included).
struct FreeTypeRelease {
    void operator()(FT_LibraryRec_* library) const;
    void operator()(FT_FaceRec_* face) const;
};

// The one installed font of a text document: the file that the installed
// fonts give for the requested name, loaded whole as a FreeType face with a
// Unicode character map. Metrics are in em units. Not thread-safe: callers
// hold the document lock.
class Font {
public:
    class FontCollector;

    // Raises "Vexel::wrongParam" for an empty name or a negative size,
    // "Vexel::unknown" when FreeType fails or no installed font answers,
    // "Vexel::inconsistency" for a face without a Unicode character map or
    // without units per em; FileGetContent's errors pass through.
    Font(const std::string& name, double size);
    // The same over a given collector instead of the process-wide one.
    Font(const std::string& name, double size, std::shared_ptr<const FontCollector> collector);
    virtual ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& GetName() const { return name_; }
    // The installed family chosen for the name, and its file.
    const std::string& GetFamily() const { return family_; }
    const Quelm::WString& GetPath() const { return path_; }
    double GetSize() const { return size_; }
    FT_FaceRec_* GetFace() const { return face_.get(); }

    // The advance of a UTF-16 code; a code without a glyph gets the face's
    // maximum advance. Cached per code: pagination asks for every character.
    double GetCharAdvance(Quelm::WChar code) const;
    // The cache itself, by code: NaN where no advance was asked yet.
    // Allocated once, so the pointer holds for the font's life.
    const double* GetAdvanceTable() const
    {
        if (advances_.empty())
            GetCharAdvance(0);
        return advances_.data();
    }
    // The face's box; an empty one raises "Vexel::operationNotAvailable".
    Box GetBoundingBox() const;

    // The installed family and file for a requested name, through the
    // collector's faces, then its standard faces by style, then its first
    // face; `path` stays empty when there is none.
    static void GetFontMapping(const FontCollector& collector, const std::string& name,
                               std::string& family, Quelm::WString& path);

private:
    std::string name_;
    std::string family_;
    Quelm::WString path_;
    double size_;
    // Released in reverse: the face before its bytes and its library.
    std::unique_ptr<FT_LibraryRec_, FreeTypeRelease> library_;
    std::vector<unsigned char> fileBytes_;
    std::unique_ptr<FT_FaceRec_, FreeTypeRelease> face_;
    std::shared_ptr<const FontCollector> collector_;
    double unitsPerEm_ = 0;
    mutable std::vector<double> advances_;
};

} // namespace Zorvane::Vexel::Text::Parser
