#pragma once

#include <array>
#include <memory>

#include "folian/dal/fonts/objects/SimpleFont.h"

namespace Zorvane::Folian::DAL::Helpers {

// A Type 3 font: no face; each code's glyph procedure as an operator list,
// widths and the box mapped through FontMatrix.
class FontType3 : public SimpleFont {
public:
    // No CharProcs raises "Folian::ERR_PDF_RESOURCE_DAMAGED"; a procedure
    // that does not load or parse leaves its code without one.
    FontType3(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
              std::shared_ptr<FreeType::Library> library, std::string substituteName, Quelm::WString substitutePath);

    // FontBBox through FontMatrix; always false (the box is the
    // dictionary's), or "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION" for a box
    // without area.
    bool GetBoundingBox(Quelm::Box<GlyphSpace>& box) override;
    // Always "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION".
    std::shared_ptr<FreeType::Face> GetFace() override;
    std::uint32_t GetGID(std::string_view code) override;
    // The first byte's procedure, shared; an empty code raises
    // "Folian::ERR_WRONG_PARAM", a code without one
    // "Folian::ERR_OBJECT_NOT_FOUND" (Data1 the code).
    std::shared_ptr<ADP::Content::Operators> GetCharProc(std::string_view code) override;

private:
    std::array<std::shared_ptr<ADP::Content::Operators>, 256> procedures_;
};

} // namespace Zorvane::Folian::DAL::Helpers
