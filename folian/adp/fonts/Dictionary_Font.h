#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/fonts/Dictionary_CID_Font.h"
#include "folian/adp/fonts/Dictionary_Encoding.h"
#include "folian/adp/fonts/Dictionary_FontDescriptor.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/fonts/Stream_CMap.h"
#include "folian/adp/fonts/Stream_Font_ToUnicode.h"

namespace Zorvane::Folian::ADP {

// A font that a page's text names: the keys of every subtype side by side;
// which matter is the users' business.
class Dictionary_Font : public DictionaryBase {
public:
    enum class Subtype : std::int32_t { Type1 = 0, MMType1 = 1, TrueType = 2, Type3 = 3, Type0 = 4 };

    // An empty font (standard fonts are made this way).
    Dictionary_Font() = default;
    // "Type" is not looked at; the factory requires /Font, or no "Type" and a
    // simple or Type 0 font Subtype.
    Dictionary_Font(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    // The width of a code from "Widths": only for codes FirstChar..LastChar
    // that the array reaches; false otherwise (the descriptor's
    // MissingWidth applies). A width of 0 stands for an element that was
    // not a number.
    bool GetWidth(std::uint8_t code, double& width) const;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Font"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Subtype subtype = Subtype::Type1;
    std::string BaseFont;
    // "Encoding" as a name.
    std::string Encoding;
    SwapablePtr<Stream_Font_ToUnicode> ToUnicode;
    std::string Name;
    std::uint8_t FirstChar = 0;
    std::uint8_t LastChar = 255;
    // One element per array element: an element that is not a number keeps
    // its place as 0, so later widths stay with their codes.
    std::vector<double> Widths;
    SwapablePtr<Dictionary_FontDescriptor> FontDescriptor;
    // "Encoding" as a dictionary, or as an embedded CMap.
    SwapablePtr<Dictionary_Encoding> EncodingDictionary;
    SwapablePtr<Stream_CMap> EncodingCMap;
    // At most one font.
    std::vector<SwapablePtr<Dictionary_CID_Font>> DescendantFonts;
    // Lower-left x, y, upper-right x, y, normalised; zeros when absent.
    double FontBBox[4] = {0, 0, 0, 0};
    // Zeros, not the identity, when absent.
    double FontMatrix[6] = {0, 0, 0, 0, 0, 0};
    // Ascending glyph names.
    std::map<std::string, SwapablePtr<Stream>> CharProcs;
    SwapablePtr<Dictionary_Resource> Resources;
};

// The name written for a subtype.
const char* SubtypeName(Dictionary_Font::Subtype subtype);

} // namespace Zorvane::Folian::ADP
