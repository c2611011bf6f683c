#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Date.h"
#include "folian/adp/graphics/Dictionary_OPI_Version.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

class Dictionary_GroupAttributes;

// The "Ref" of a reference XObject: the file, page and identifiers of the
// page it stands for.
class Dictionary_Reference : public DictionaryBase {
public:
    Dictionary_Reference() = default;
    Dictionary_Reference(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Reference"; }
    // Only the form builds it: a reference is shared, a dictionary built.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    SwapablePtr<Dictionary_FileSpecification> F;
    SwapablePtr<String> FString;
    SwapablePtr<Integer> Page;
    SwapablePtr<TextString> PageLabel;
    SwapablePtr<Array<SwapablePtr<ByteString>>> ID;
};

// A form XObject: a content stream (the decoded data) with its box, matrix
// and resources.
class Stream_XObject_Form : public StreamBase {
public:
    Stream_XObject_Form() = default;
    Stream_XObject_Form(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream_XObject_Form"; }
    // "Type" absent, "XObject" or "Xobject"; "Subtype" absent or "Form".
    static bool Accepts(Document* document, const COS::Object& object);

    SwapablePtr<Integer> FormType;
    // Normalised: lower-left x, y, upper-right x, y. A form read without a
    // usable box is written back without one.
    double BBox[4] = {0, 0, 0, 0};
    bool hasBBox = false;
    // a b c d e f; a malformed entry reads as the identity.
    double Matrix[6] = {1, 0, 0, 1, 0, 0};
    SwapablePtr<Dictionary_Resource> Resources;
    SwapablePtr<Dictionary_GroupAttributes> Group;
    SwapablePtr<Dictionary_Reference> Ref;
    SwapablePtr<Date> LastModified;
    SwapablePtr<Integer> StructParent;
    SwapablePtr<Integer> StructParents;
    SwapablePtr<Dictionary_OPI_Version> OPI;
    SwapablePtr<ADP::Name> Name;

    // A reference XObject that also carries its metadata and page-piece
    // data (Ref, Metadata and PieceInfo all present): its content is a
    // proxy of the referenced page, which the walks of the page pass over.
    bool IsReferenceProxy() const { return Ref && kept.Has("Metadata") && kept.Has("PieceInfo"); }

    // Metadata, PieceInfo and OC as read, until their classes model them;
    // written back unchanged in their places.
    Detail::KeptEntries kept;
};

} // namespace Zorvane::Folian::ADP
