/*
 * Turns a "Differences" array into a map from code to glyph name and back. Reading keeps one
 * running code, which a number sets and a name uses and then advances. Writing relies on the map's
 * ascending order.
 */
#include "folian/adp/fonts/Array_Font_Encoding_Differences.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Array_Font_Encoding_Differences::Array_Font_Encoding_Differences(Document* document, const COS::ObjectPtr& object)
    : ArrayBase(document, object)
{
    // Names that come before any number start at code 0.
    std::uint8_t code = 0;
    for (const COS::ObjectPtr& element : object->Elements) {
        const COS::ObjectPtr value =
            element && element->IsReference() ? ResolveObject(document, element, true) : element;
        if (value && value->IsNumber()) {
            // The low byte: 300 acts as 44 and -1 as 255.
            code = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value->ToInt()) & 0xFF);
        } else if (value && value->IsName()) {
            // A code named twice keeps the later name. The counter has eight bits, so a name after
            // code 255 lands on 0.
            Differences[code] = value->Text;
            ++code;
        } else {
            Raise(ERR_PDF_SYNTAX,
                  "Zorvane::Folian::ADP::Array_Font_Encoding_Differences::Array_Font_Encoding_Differences", 77);
        }
    }
}

COS::ObjectPtr Array_Font_Encoding_Differences::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    // With -1 here, a first code of 0 would pass for a continuation and lose its number.
    int previous = -2;
    for (const auto& [code, name] : Differences) {
        if (code != previous + 1)
            result->Elements.PushBack(MakeInteger(std::int64_t{code}));
        result->Elements.PushBack(MakeName(name));
        previous = code;
    }
    return result;
}

bool Array_Font_Encoding_Differences::Accepts(Document*, const COS::Object& object)
{
    return object.IsArray();
}

} // namespace Zorvane::Folian::ADP
