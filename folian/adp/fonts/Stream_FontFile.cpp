/*
 * Loads an embedded font program and writes it back: the constructor leaves the stream itself to
 * StreamBase and fetches five further entries, and SaveSerialize sets the same five on the object
 * the base returns, so the two lists must stay in step.
 */
#include "folian/adp/fonts/Stream_FontFile.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Stream_FontFile::Stream_FontFile(Document* document, const COS::ObjectPtr& object) : StreamBase(document, object)
{
    const COS::Dictionary& entries = object->Entries;
    Length1 = SwapablePtr<Integer>(document, entries.Get("Length1"), false);
    Length2 = SwapablePtr<Integer>(document, entries.Get("Length2"), false);
    Length3 = SwapablePtr<Integer>(document, entries.Get("Length3"), false);
    Subtype = SwapablePtr<Name>(document, entries.Get("Subtype"), false);
    Metadata = SwapablePtr<Stream>(document, entries.Get("Metadata"), false);
}

COS::ObjectPtr Stream_FontFile::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    SetObject(result, "Length1", Length1);
    SetObject(result, "Length2", Length2);
    SetObject(result, "Length3", Length3);
    SetObject(result, "Subtype", Subtype);
    SetObject(result, "Metadata", Metadata);
    return result;
}

bool Stream_FontFile::Accepts(Document*, const COS::Object& object)
{
    // Only the kind counts; the dictionary entries are not looked at.
    return object.IsStream();
}

} // namespace Zorvane::Folian::ADP
