/*
 * Reads a PostScript XObject and writes it back with Type and Subtype set. The constructor
 * requires a Subtype of PS; Accepts tests the same two names but answers false where the
 * constructor would raise. SaveSerialize adds its keys to the stream that the base class writes.
 */
#include "folian/adp/graphics/Stream_XObject_PostScript.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

using Detail::View;
using Detail::XObjectTypeAccepted;

} // namespace

Stream_XObject_PostScript::Stream_XObject_PostScript(Document* document, const COS::ObjectPtr& object)
    : StreamBase(document, object)
{
    if (!XObjectTypeAccepted(document, object))
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Stream_XObject_PostScript::Stream_XObject_PostScript", 29);
    CheckDictionaryNameValue(document, object, "Subtype", "PS", true, false);
    // Optional: a value that isn't a stream, such as the integer 5, leaves Level1 unset and the
    // key out of the written form.
    Level1 = SwapablePtr<Stream>(document, object->Entries.Get("Level1"), false);
}

COS::ObjectPtr Stream_XObject_PostScript::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    result->Entries.Set("Type", MakeName(std::string("XObject")));
    result->Entries.Set("Subtype", MakeName(std::string("PS")));
    SetObject(result, "Level1", Level1);
    return result;
}

bool Stream_XObject_PostScript::Accepts(Document* document, const COS::Object& object)
{
    if (!object.IsStream())
        return false;
    try {
        return XObjectTypeAccepted(document, View(object)) &&
               CheckDictionaryNameValue(document, View(object), "Subtype", "PS", false, false);
    } catch (const Quelm::Errors&) {
        return false;
    }
}

} // namespace Zorvane::Folian::ADP
