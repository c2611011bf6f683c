/*
 * Turns a presentation-step dictionary into typed handles and back. The constructor fills a handle
 * for each entry it finds and leaves the others unset; saving starts from the base class's
 * dictionary and adds the four entries, so a key read but not known here, such as /X, is not
 * written back.
 */
#include "folian/adp/structure/Dictionary_NavigationNode.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_NavigationNode::Dictionary_NavigationNode(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // Direct nodes nest inside one low-level object: bounded like any
    // nesting.
    Detail::NestingGuard guard("Zorvane::Folian::ADP::Dictionary_NavigationNode::Dictionary_NavigationNode", 56);
    const COS::Dictionary& e = object->Entries;
    if (const COS::ObjectPtr v = e.Get("Type"))
        Type = SwapablePtr<Name>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Next"))
        Next = SwapablePtr<Dictionary_NavigationNode>(document, v);
    if (const COS::ObjectPtr v = e.Get("Prev"))
        Prev = SwapablePtr<Dictionary_NavigationNode>(document, v);
    if (const COS::ObjectPtr v = e.Get("Dur"))
        Dur = SwapablePtr<Number>(document, v, false);
}

COS::ObjectPtr Dictionary_NavigationNode::SaveSerialize() const
{
    // The base supplies the dictionary the four calls fill. An unset handle adds no key, so a step
    // read with just Next is saved with just Next.
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "Type", Type);
    SetObject(result, "Next", Next);
    SetObject(result, "Prev", Prev);
    SetObject(result, "Dur", Dur);
    return result;
}

bool Dictionary_NavigationNode::Accepts(Document*, const COS::Object& object)
{
    // No entry is looked at, so a dictionary passes whatever its Type says, and the document is
    // not needed.
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
