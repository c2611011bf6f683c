/*
 * Wraps the values of a dictionary in typed handles under their own keys, and on saving sets those
 * handles on the object the base class returns.
 */
#include "folian/adp/structure/PrivateApplicationData.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_PagePiece::Dictionary_PagePiece(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    for (const COS::Dictionary::Entry& entry : object->Entries) {
        SwapablePtr<Dictionary_ApplicationData> data(document, entry.Value);
        // A handle that tests false stays out of the map, so SaveSerialize sets nothing for its
        // key.
        if (data)
            entries[entry.Key] = std::move(data);
    }
}

COS::ObjectPtr Dictionary_PagePiece::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    for (const auto& [key, data] : entries)
        SetObject(result, key, data);
    return result;
}

bool Dictionary_PagePiece::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
