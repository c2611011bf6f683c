#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folian/adp/core/Document.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/dal/cmaps/CMaps.h"
#include "folian/dal/fonts/faces/Library.h"
#include "folian/dal/fonts/objects/BasicFont.h"
#include "quelm/Types.h"

namespace Zorvane::Folian::DAL::Helpers::Testing {

using FontPtr = ADP::SwapablePtr<ADP::Dictionary_Font>;

// The fonts that make_test_fonts.py writes: Plain.ttf ((0,3), (1,0) and
// (3,1) cmaps), Symbolic.ttf (only (3,0), codes at 0xF0xx), MacRoman.ttf
// (only (1,0), to which FreeType adds a Unicode charmap from the glyph
// names), MacRomanNoNames.ttf (only (1,0), no glyph names), NoCmap.ttf (no cmap, no glyph names). Their glyphs and
// advances: .notdef 500, space 250, A 1000, B 600, eacute 550,
// periodcentered 300, currency 700, f_i 900 (units per em 1000).
Quelm::WString FixturePath(const std::string& name);
std::string FixtureBytes(const std::string& name);
// An installed font as a wide path, and its bytes.
std::string FileBytes(const Quelm::WString& path);

extern const Quelm::WString kLiberationSans;
extern const Quelm::WString kNimbusSans;
extern const Quelm::WString kDejaVuSans;

// A typed document with the objects (see ADP::Testing::OpenWith) and
// handles to its fonts.
struct FontDocument {
    explicit FontDocument(const std::vector<std::pair<std::int64_t, std::string>>& objects);
    FontPtr Font(std::int64_t number) const;

    std::unique_ptr<ADP::Document> document;
};

// What a font object is built with: the document of its dictionary, a use
// clock, the CMaps and a FreeType library.
struct FontObjectFixture {
    explicit FontObjectFixture(const std::vector<std::pair<std::int64_t, std::string>>& objects) : doc(objects) {}

    FontDocument doc;
    UseClock clock = std::make_shared<std::uint64_t>(0);
    CMaps cmaps;
    std::shared_ptr<FreeType::Library> library = std::make_shared<FreeType::Library>();
};

// A stream body for OpenWith holding the bytes, with the entries.
std::string StreamBody(const std::string& bytes, const std::string& entries = {});

} // namespace Zorvane::Folian::DAL::Helpers::Testing
