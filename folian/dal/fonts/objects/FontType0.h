#pragma once

#include <memory>
#include <string>
#include <vector>

#include "folian/adp/fonts/Dictionary_CID_Font.h"
#include "folian/dal/fonts/objects/BasicFont.h"

namespace Zorvane::Folian::DAL::Helpers {

class CIDToUnicodeCMap;
class EncodingCMap;

// A composite font: codes of the encoding CMap, CIDs, and per CID the
// widths and glyphs of its one descendant CIDFont. Nothing is tabulated;
// every call asks the maps.
class FontType0 : public BasicFont {
public:
    // The encoding CMap's failures pass on; a missing CID-to-Unicode map
    // is none.
    FontType0(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
              std::shared_ptr<FreeType::Library> library, std::string substituteName, Quelm::WString substitutePath);
    ~FontType0() override;

    std::size_t GetCharCodeSize(std::string_view code) override;
    // ToUnicode first (no fallback once it answers, a text holding U+0000
    // emptied), then the CID-to-Unicode map, then the CID itself. A code
    // inside the code space that the encoding leaves unmapped shows CID 0:
    // no text, CID 0's width and glyph (0 on a substitute face). Codes
    // outside the code space fail as the encoding CMap fails.
    std::size_t GetU16Code(std::string_view code, Quelm::WString& text) override;
    std::size_t GetCharCode(std::u16string_view text, std::string& code) override;
    // W and DW, or for vertical fonts W2 and the second DW2 number.
    double GetWidth(std::string_view code) override;
    bool IsHorizontal() override;
    std::shared_ptr<FreeType::Face> GetFace() override;
    // On a substitute face by the code's text: the CID-to-Unicode map's,
    // else ToUnicode's, else the CID's.
    std::uint32_t GetGID(std::string_view code) override;

private:
    std::uint32_t SubstituteGlyph(std::string_view code, std::uint32_t cid) const;

    ADP::SwapablePtr<ADP::Dictionary_CID_Font> cidFont_;
    std::shared_ptr<EncodingCMap> encoding_;
    std::shared_ptr<CIDToUnicodeCMap> cidToUnicode_;
    // cidToUnicode_ is the Identity collection's map (each CID its own
    // unit), which tells nothing of a code the font's ToUnicode lacks.
    bool identityText_ = false;
    // Copies of what the calls read of the CIDFont, so that it may be
    // swapped out while the font lives.
    ADP::Dictionary_CID_Font::Subtype cidSubtype_ = ADP::Dictionary_CID_Font::Subtype::CIDFontType0;
    double dw_ = 1000;
    double dw2Vertical_ = -1000;
    std::vector<ADP::Dictionary_CID_Font::WItem> w_;
    std::vector<ADP::Dictionary_CID_Font::W2Item> w2_;
    bool hasCIDToGIDMap_ = false;
    std::string cidToGIDMap_;
    std::unique_ptr<ADP::CIDRangeIndex<ADP::Dictionary_CID_Font::WItem>> widths_;
    std::unique_ptr<ADP::CIDRangeIndex<ADP::Dictionary_CID_Font::W2Item>> verticals_;
};

} // namespace Zorvane::Folian::DAL::Helpers
