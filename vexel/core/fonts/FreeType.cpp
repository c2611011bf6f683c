/*
 * Opens font bytes as faces of a shared folian library and passes charmap, glyph index and advance
 * queries on to the folian face. Each face holds a share of its library, whose lock covers the
 * opening and closing of faces but not the queries. Errors raised while opening either one gain a
 * frame here before they go on.
 */
#include "vexel/core/fonts/FreeType.h"

#include <utility>

#include "folian/dal/fonts/faces/Face.h"
#include "folian/dal/fonts/faces/Library.h"
#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel::FreeType {

namespace {

// The folian frame's FreeType number (Data1) goes on in the engine's frame.
[[noreturn]] void AddFrameAndRaise(Quelm::Errors& errors, const char* function, int line)
{
    // An empty error list gives an empty number, since back() needs an element.
    const Quelm::WString number = errors.empty() ? Quelm::WString() : errors.back().Data1;
    errors.Add(MakeErrorData(unknown), function, line, number);
    Quelm::Raise(errors);
}

} // namespace

Library::Library()
{
    try {
        library_ = std::make_shared<Folian::FreeType::Library>();
    } catch (Quelm::Errors& errors) {
        AddFrameAndRaise(errors, "Vexel::FreeType::Library::Library", 21);
    }
}

Library::~Library() = default;

Face::Face(std::shared_ptr<Library> library, const std::uint8_t* data, std::uint64_t size, int faceIndex)
    : library_(std::move(library))
{
    // Checked before the next line dereferences library_ to reach its lock.
    if (!library_ || !data || size == 0 || faceIndex < 0)
        Raise(wrongParam, "Vexel::FreeType::Face::Face", 23);
    std::lock_guard<std::mutex> guard(library_->GetFaceLock());
    try {
        face_ = std::make_unique<Folian::FreeType::Face>(library_->GetFolianLibrary(), data,
                                                         static_cast<std::size_t>(size), faceIndex);
    } catch (Quelm::Errors& errors) {
        AddFrameAndRaise(errors, "Vexel::FreeType::Face::Face", 29);
    }
}

Face::~Face()
{
    std::lock_guard<std::mutex> guard(library_->GetFaceLock());
    // Reset while the guard is held; left to member destruction, the face would close after the
    // lock was released.
    face_.reset();
}

bool Face::SetCharmap(int kind)
{
    if (kind < Folian::FreeType::kCharmapAny || kind > Folian::FreeType::kCharmapWinUnicode)
        Raise(wrongParam, "Vexel::FreeType::Face::SetCharmap", 228, ToWString(kind));
    return face_->SetCharmap(kind);
}

std::uint32_t Face::GetCharIndex(std::uint32_t code) const { return face_->GetCharIndex(code); }

bool Face::TryGetGlyphHorAdvance(std::uint32_t glyph, double& advance) const
{
    const bool loaded = face_->TryGetGlyphHorAdvance(glyph, advance);
    // A face without a glyph slot raises here instead of returning false.
    if (!face_->HasGlyphSlot())
        Raise(operationNotAvailable, "Vexel::FreeType::Face::GetGlyphHorAdvance", 285);
    return loaded;
}

} // namespace Zorvane::Vexel::FreeType
