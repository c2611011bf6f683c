/*
 * Tests the object's own kind before its "Type", so a null type still refuses an object of the
 * wrong kind.
 */
#include "folian/adp/core/EntryTable.h"

#include "folian/adp/core/AcceptHelpers.h"

namespace Zorvane::Folian::ADP::Detail {

bool AcceptsTyped(Document* document, const COS::Object& object, const char* type, bool stream)
{
    if (stream ? !object.IsStream() : !object.IsDictionary())
        return false;
    return !type || TypeAbsentOr(document, object, type);
}

} // namespace Zorvane::Folian::ADP::Detail
