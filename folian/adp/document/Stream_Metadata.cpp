/*
 * Reads, checks and writes a metadata stream by its two fixed names. The constructor raises
 * through the shared check when one of them is wrong, while the factory's test answers with a
 * plain bool and leaves the object to the caller. Writing sets both names over whatever the base
 * class put out.
 */
#include "folian/adp/document/Stream_Metadata.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

// The factory's test: the name itself, an absent key fails.
bool NameIs(Document* document, const COS::Object& object, const char* key, const char* name)
{
    const COS::ObjectPtr entry = object.Entries.Get(key);
    if (!entry)
        return false;
    // The name may sit behind a reference, so it is resolved first; a null result counts as no
    // match.
    const COS::ObjectPtr value = ResolveObject(document, entry, false);
    return value && value->IsName() && value->Text == name;
}

} // namespace

Stream_Metadata::Stream_Metadata(Document* document, const COS::ObjectPtr& object) : StreamBase(document, object)
{
    CheckDictionaryNameValue(document, object, "Type", "Metadata", true, false);
    CheckDictionaryNameValue(document, object, "Subtype", "XML", true, false);
}

COS::ObjectPtr Stream_Metadata::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    result->Entries.Set("Type", MakeName(std::string("Metadata")));
    result->Entries.Set("Subtype", MakeName(std::string("XML")));
    return result;
}

bool Stream_Metadata::Accepts(Document* document, const COS::Object& object)
{
    return object.IsStream() && NameIs(document, object, "Type", "Metadata") &&
           NameIs(document, object, "Subtype", "XML");
}

} // namespace Zorvane::Folian::ADP
