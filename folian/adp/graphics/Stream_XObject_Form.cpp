/*
 * Reads a form XObject stream into typed fields and writes it back, along with the small
 * dictionary class behind its Ref entry. A wrong Type or Subtype makes the constructor raise,
 * while a malformed BBox or Matrix does not stop it. Entries read without a typed handle are put
 * aside in kept and written back under the same keys, so the key lists in the constructor and in
 * SaveSerialize have to agree. Accepts applies the name tests without building a form.
 */
#include "folian/adp/graphics/Stream_XObject_Form.h"

#include <algorithm>

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/adp/graphics/Dictionary_GroupAttributes.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::ADP::Stream_XObject_Form::Stream_XObject_Form";

using Detail::View;
using Detail::XObjectTypeAccepted;

constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};

} // namespace

// Dictionary_Reference

Dictionary_Reference::Dictionary_Reference(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    // F and Page are each offered to two handles of different types, because either entry can come
    // in two forms: a file specification or a string, a page number or a label.
    F = SwapablePtr<Dictionary_FileSpecification>(document, e.Get("F"), true);
    FString = SwapablePtr<String>(document, e.Get("F"), true);
    Page = SwapablePtr<Integer>(document, e.Get("Page"), true);
    PageLabel = SwapablePtr<TextString>(document, e.Get("Page"), true);
    ID = SwapablePtr<Array<SwapablePtr<ByteString>>>(document, e.Get("ID"), false);
}

COS::ObjectPtr Dictionary_Reference::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    // Both handles of a pair write to the same key, so a change to how F or Page is read needs its
    // match here.
    SetObject(result, "F", F);
    SetObject(result, "F", FString);
    SetObject(result, "Page", Page);
    SetObject(result, "Page", PageLabel);
    SetObject(result, "ID", ID);
    return result;
}

// Stream_XObject_Form

Stream_XObject_Form::Stream_XObject_Form(Document* document, const COS::ObjectPtr& object)
    : StreamBase(document, object)
{
    if (!XObjectTypeAccepted(document, object))
        Raise(ERR_PDF_SYNTAX, kConstructor, 77);
    CheckDictionaryNameValue(document, object, "Subtype", "Form", true, true);

    const COS::Dictionary& e = object->Entries;
    FormType = Detail::MakeHandle<SwapablePtr<Integer>>(document, e.Get("FormType"), false);
    if (COS::ObjectPtr value = e.Get("BBox")) {
        double box[4];
        if (GetArrayOfDoubleT2(document, value, box, 4, false)) {
            // The corners may come in any order and are sorted here: [10 20 0 5] is held as [0 5
            // 10 20]. Code that uses BBox can rely on the lower values coming first.
            BBox[0] = std::min(box[0], box[2]);
            BBox[1] = std::min(box[1], box[3]);
            BBox[2] = std::max(box[0], box[2]);
            BBox[3] = std::max(box[1], box[3]);
            // Set only after all four numbers were read, so a missing or malformed box is left out
            // by SaveSerialize and not written as zeros.
            hasBBox = true;
        }
    }
    if (COS::ObjectPtr value = e.Get("Matrix")) {
        // Zeros would collapse the form to a point and leave no inverse.
        if (!GetArrayOfDoubleT2(document, value, Matrix, 6, false)) {
            // The read works directly on Matrix, so all six values are put back, not just those
            // that failed.
            std::copy(kIdentity, kIdentity + 6, Matrix);
            COS::ReportWarning(Quelm::Errors(MakeErrorData(ERR_PDF_SYNTAX), kConstructor, 99));
        }
    }
    Resources = Detail::MakeHandle<SwapablePtr<Dictionary_Resource>>(document, e.Get("Resources"), false);
    Group = Detail::MakeHandle<SwapablePtr<Dictionary_GroupAttributes>>(document, e.Get("Group"), false);
    Ref = SwapablePtr<Dictionary_Reference>(document, e.Get("Ref"));
    // These entries are not interpreted; SaveSerialize hands them back through WriteKey, one call
    // for each key.
    kept.KeepKeys(*object, {"Metadata", "PieceInfo"}, kConstructor, 33);
    LastModified = Detail::MakeHandle<SwapablePtr<Date>>(document, e.Get("LastModified"), false);
    StructParent = Detail::MakeHandle<SwapablePtr<Integer>>(document, e.Get("StructParent"), false);
    StructParents = Detail::MakeHandle<SwapablePtr<Integer>>(document, e.Get("StructParents"), false);
    OPI = SwapablePtr<Dictionary_OPI_Version>(document, e.Get("OPI"));
    kept.KeepKeys(*object, {"OC"}, kConstructor, 33);
    Name = Detail::MakeHandle<SwapablePtr<ADP::Name>>(document, e.Get("Name"), false);
}

COS::ObjectPtr Stream_XObject_Form::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    COS::Dictionary& out = result->Entries;
    out.Set("Type", MakeName(std::string("XObject")));
    out.Set("Subtype", MakeName(std::string("Form")));
    SetObject(result, "FormType", FormType);
    if (hasBBox)
        out.Set("BBox", MakeFixedArrayOfNumber(BBox, 4));
    // Tested as it would be written, so a matrix whose digits round to the identity is left out.
    if (!WritesAsIdentity(ADP::Matrix(Matrix[0], Matrix[1], Matrix[2], Matrix[3], Matrix[4], Matrix[5])))
        out.Set("Matrix", MakeFixedArrayOfNumber(Matrix, 6));
    SetObject(result, "Resources", Resources);
    SetObject(result, "Group", Group);
    SetObject(result, "Ref", Ref);
    Detail::KeptEntries::WriteKey(kept, *result, "Metadata");
    Detail::KeptEntries::WriteKey(kept, *result, "PieceInfo");
    SetObject(result, "LastModified", LastModified);
    SetObject(result, "StructParent", StructParent);
    SetObject(result, "StructParents", StructParents);
    SetObject(result, "OPI", OPI);
    Detail::KeptEntries::WriteKey(kept, *result, "OC");
    SetObject(result, "Name", Name);
    return result;
}

bool Stream_XObject_Form::Accepts(Document* document, const COS::Object& object)
{
    if (!object.IsStream())
        return false;
    // The name tests can raise on a malformed entry. Here that means the object is no form, so the
    // caller gets false and no error.
    try {
        return XObjectTypeAccepted(document, View(object)) &&
               CheckDictionaryNameValue(document, View(object), "Subtype", "Form", false, true);
    } catch (const Quelm::Errors&) {
        return false;
    }
}

} // namespace Zorvane::Folian::ADP
