/*
 * Reads a transparency group dictionary into typed members and builds a new dictionary from them
 * when saving. The reading constructor checks "Type" and "S" before it touches the other entries,
 * so S becomes 1 only once the subtype has been matched. SaveSerialize depends on that value to
 * decide whether anything beyond "Type" is written.
 */
#include "folian/adp/graphics/Dictionary_GroupAttributes.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_GroupAttributes::Dictionary_GroupAttributes(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    CheckDictionaryNameValue(document, object, "Type", "Group", true, true);
    const COS::ObjectPtr s = object->Entries.Get("S");
    if (!s)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Dictionary_GroupAttributes::Dictionary_GroupAttributes", 24);
    std::string subtype;
    GetName(document, s, subtype, true);
    // Byte for byte: "transparency" is no group of ours.
    if (subtype != "Transparency")
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Dictionary_GroupAttributes::Dictionary_GroupAttributes", 30);
    S = 1;
    CS = SwapablePtr<ColorSpace>(document, object->Entries.Get("CS"), true);
    I = SwapablePtr<Boolean>(document, object->Entries.Get("I"), false);
    K = SwapablePtr<Boolean>(document, object->Entries.Get("K"), false);
}

COS::ObjectPtr Dictionary_GroupAttributes::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    result->Entries.Set("Type", MakeName(std::string("Group")));
    if (S == 1) {
        result->Entries.Set("S", MakeName(std::string("Transparency")));
        SetObject(result, "CS", CS);
        SetObject(result, "I", I);
        SetObject(result, "K", K);
    }
    return result;
}

// "S" is not looked at: a dictionary with a different subtype passes here and is refused by the
// constructor.
bool Dictionary_GroupAttributes::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && Detail::TypeAbsentOr(document, object, "Group");
}

} // namespace Zorvane::Folian::ADP
