/*
 * Builds the CMaps of a list of fonts through one shared store and adds attempts and failures to
 * the caller's totals. A caught failure in one of a font's two kinds of CMap stops neither the
 * other kind nor the next font.
 */
#include "folian/dal/cmaps/corpus/CMapWalk.h"

#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/core/Document.h"
#include "folian/cos/Object.h"
#include "folian/dal/cmaps/CMaps.h"

namespace Zorvane::Folian::DAL::Testing {

// The totals are added to and not reset here, so one result can gather several documents.
void WalkCMaps(ADP::Document& document, const std::vector<COS::ObjID>& fonts, CMapWalk& result)
{
    Helpers::CMaps cmaps;
    for (const COS::ObjID& id : fonts) {
        ADP::SwapablePtr<ADP::Dictionary_Font> font;
        bool toUnicode = false, type0 = false;
        try {
            font = ADP::SwapablePtr<ADP::Dictionary_Font>(&document, COS::MakeReference(id), false);
            toUnicode = font->ToUnicode.IsSet();
            type0 = font->subtype == ADP::Dictionary_Font::Subtype::Type0;
        } catch (const Quelm::Errors&) {
            continue;
        }
        if (toUnicode) {
            // Counted before the attempt, so a failed one is in both totals.
            ++result.CMaps;
            try {
                if (!cmaps.CreateToUnicodeCMaps(font))
                    ++result.Errors;
            } catch (const Quelm::Errors&) {
                ++result.Errors;
            }
        }
        if (type0) {
            ++result.CMaps;
            try {
                const auto encoding = cmaps.CreateEncodingCMaps(font);
                cmaps.CreateCIDToUnicodeCMaps(font, encoding);
            } catch (const Quelm::Errors&) {
                ++result.Errors;
            }
        }
    }
}

} // namespace Zorvane::Folian::DAL::Testing
