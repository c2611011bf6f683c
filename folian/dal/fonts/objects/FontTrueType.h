#pragma once

#include "folian/dal/fonts/objects/SimpleFont.h"

namespace Zorvane::Folian::DAL::Helpers {

// A TrueType font: symbolic fonts find glyphs by code under (3,0) or (1,0),
// encoded non-symbolic ones by glyph name under (3,1) or (1,0).
class FontTrueType : public SimpleFont {
public:
    // A face without any charmap raises "Folian::ERR_UNKNOWN".
    FontTrueType(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
                 std::shared_ptr<FreeType::Library> library, std::string substituteName,
                 Quelm::WString substitutePath);
};

} // namespace Zorvane::Folian::DAL::Helpers
