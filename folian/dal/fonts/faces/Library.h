#pragma once

struct FT_LibraryRec_;

namespace Zorvane::Folian::FreeType {

// One FreeType library instance. Held by shared handles: every face keeps a
// share of the library it was opened with, so the library outlives them.
class Library {
public:
    // Raises "Folian::ERR_UNKNOWN" (Data1 FreeType's error number) when
    // FreeType cannot be initialised.
    Library();
    virtual ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    FT_LibraryRec_* GetHandle() const { return library_; }

private:
    FT_LibraryRec_* library_ = nullptr;
};

} // namespace Zorvane::Folian::FreeType
