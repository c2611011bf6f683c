#pragma once

#include <memory>

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

// What the typed classes' type checks share. Accepts never raises: a value
// that cannot be read makes the object fit no class.

namespace Zorvane::Folian::ADP::Detail {

// A handle on an object the caller keeps alive; the readers take handles.
inline COS::ObjectPtr View(const COS::Object& object)
{
    return COS::ObjectPtr(std::shared_ptr<COS::Object>(), const_cast<COS::Object*>(&object));
}

// A dictionary of type code `code` in `family` (see GetDictionaryType); a
// "Type" or "Subtype" that cannot be read fits no code.
inline bool HasDictionaryType(Document* document, const COS::Object& object, int family, int code)
{
    if (!object.IsDictionary())
        return false;
    try {
        return GetDictionaryType(document, View(object), family) == code;
    } catch (const Quelm::Errors&) {
        return false;
    }
}

// "Type" absent or, resolved, the name `type`.
inline bool TypeAbsentOr(Document* document, const COS::Object& object, const char* type)
{
    return CheckDictionaryNameValue(document, View(object), "Type", type, false, true);
}

// "Type" absent, "XObject" or "Xobject".
inline bool XObjectTypeAccepted(Document* document, const COS::ObjectPtr& object)
{
    return CheckDictionaryType(document, object, "XObject", false, true) ||
           CheckDictionaryType(document, object, "Xobject", false, true);
}

// A dictionary whose "Type" is present and, resolved, the name `type`.
inline bool HasTypeName(Document* document, const COS::Object& object, const char* type)
{
    if (!object.IsDictionary())
        return false;
    const COS::ObjectPtr entry = object.Entries.Get("Type");
    if (!entry)
        return false;
    try {
        const COS::ObjectPtr value = ResolveObject(document, entry, false);
        return value && value->IsName() && value->Text == type;
    } catch (const Quelm::Errors&) {
        return false;
    }
}

} // namespace Zorvane::Folian::ADP::Detail
