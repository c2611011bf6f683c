/*
 * Reads a halftone for its type and name, and writes back a dictionary that holds only the Type
 * entry. A halftone that is written and read again therefore has HalftoneType 0 and no name, and
 * one that was a stream comes back as a dictionary.
 */
#include "folian/adp/graphics/Halftone.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Halftone::Halftone(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Bulky, document, object)
{
    if (!object->IsDictionary() && !object->IsStream())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Halftone::Halftone", 21);
    CheckDictionaryNameValue(document, object, "Type", "Halftone", true, true);
    if (const COS::ObjectPtr type = object->Entries.Get("HalftoneType")) {
        std::int64_t value = 0;
        // A value that does not read as an integer leaves HalftoneType at 0; an integer outside
        // the list is an error.
        if (GetInteger(document, type, value, false)) {
            if (value != 1 && value != 5 && value != 6 && value != 10 && value != 16)
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Halftone::Halftone", 38);
            HalftoneType = static_cast<std::int32_t>(value);
        }
    }
    HalftoneName = SwapablePtr<ByteString>(document, object->Entries.Get("HalftoneName"), false);
}

COS::ObjectPtr Halftone::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    result->Entries.Set("Type", MakeName(std::string("Halftone")));
    return result;
}

// Looks at the kind and Type only, so a halftone with a bad HalftoneType passes here and fails in
// the constructor.
bool Halftone::Accepts(Document* document, const COS::Object& object)
{
    return (object.IsDictionary() || object.IsStream()) && Detail::TypeAbsentOr(document, object, "Halftone");
}

} // namespace Zorvane::Folian::ADP
