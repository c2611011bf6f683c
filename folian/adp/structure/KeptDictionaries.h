#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/cos/Array.h"
#include "folian/cos/Dictionary.h"

// The first, least form of the element classes that the typed containers
// and name trees hold: each can be built, tested by its handle factory and
// written back. Until a class models its entries, it keeps them as read
// (KeptEntries) and writes them back unchanged after the modelled ones.

namespace Zorvane::Folian::ADP {

// An explicit destination: an array.
class Destination : public ArrayBase {
public:
    Destination(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Destination"; }
    static bool Accepts(Document*, const COS::Object& object);

    // The elements as read (page reference, fit name, numbers).
    COS::Array elements;
};

// A destination dictionary: one without an "S" entry. Its factory always
// tests a reference's target.
class Dictionary_Destination : public DictionaryBase {
public:
    Dictionary_Destination(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Destination"; }
    static constexpr bool kCheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    Detail::KeptEntries kept;
};

// An action: "Type" absent or "Action"; "S" is required.
class Dictionary_Action : public DictionaryBase {
public:
    Dictionary_Action(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Action"; }
    static bool Accepts(Document* document, const COS::Object& object);

    std::string S;
    Detail::KeptEntries kept;
};

// An annotation: dictionary type code 1 of family 0.
class Dictionary_Annotation : public DictionaryBase {
public:
    Dictionary_Annotation(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Annotation"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A Filespec dictionary (a file named by the document): "Type" absent, "Filespec", "F" or
// "FileSpec". A file named by a plain string gives no handle.
class Dictionary_FileSpecification : public DictionaryBase {
public:
    Dictionary_FileSpecification(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_FileSpecification"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};




// A metadata stream: "Type" "Metadata" and "Subtype" "XML", both
// required of a direct stream; a reference is shared unchecked.
class Stream_Metadata : public StreamBase {
public:
    Stream_Metadata(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream_Metadata"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// An article bead: "Type" absent or "Bead".
class Dictionary_Bead : public DictionaryBase {
public:
    Dictionary_Bead(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Bead"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// Additional actions of a page, field or the document.
class Dictionary_AdditionalActions : public DictionaryBase {
public:
    Dictionary_AdditionalActions(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_AdditionalActions"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// An article thread: "Type" absent or "Thread".
class Dictionary_Thread : public DictionaryBase {
public:
    Dictionary_Thread(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Thread"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A measure dictionary of a viewport.
class Dictionary_Measure : public DictionaryBase {
public:
    Dictionary_Measure(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Measure"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A signature value: "Type" absent or "Sig" (the constructor raises otherwise).
class Dictionary_Signature : public DictionaryBase {
public:
    Dictionary_Signature(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Signature"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// An appearance dictionary (N, R, D).
class Dictionary_Appearance : public DictionaryBase {
public:
    Dictionary_Appearance(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Appearance"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A widget's appearance characteristics.
class Dictionary_AppearanceCharacteristics : public DictionaryBase {
public:
    Dictionary_AppearanceCharacteristics(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_AppearanceCharacteristics"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A border style.
class Dictionary_BorderStyle : public DictionaryBase {
public:
    Dictionary_BorderStyle(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_BorderStyle"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A signature field's lock dictionary.
class Dictionary_SignatureFieldLock : public DictionaryBase {
public:
    Dictionary_SignatureFieldLock(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_SignatureFieldLock"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A signature field's seed values.
class Dictionary_SignatureFieldSeedValue : public DictionaryBase {
public:
    Dictionary_SignatureFieldSeedValue(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_SignatureFieldSeedValue"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// An optional-content group: "Type" "OCG" required.
class Dictionary_OC_Group : public DictionaryBase {
public:
    Dictionary_OC_Group(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_OC_Group"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// An optional-content membership: "Type" "OCMD" required; a reference is always tested.
class Dictionary_OC_Membership : public DictionaryBase {
public:
    Dictionary_OC_Membership(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_OC_Membership"; }
    static constexpr bool kCheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// The document's name dictionary.
class Dictionary_Name : public DictionaryBase {
public:
    Dictionary_Name(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Name"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// Viewer preferences.
class Dictionary_ViewerPreferences : public DictionaryBase {
public:
    Dictionary_ViewerPreferences(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_ViewerPreferences"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// Mark information.
class Dictionary_MarkInformation : public DictionaryBase {
public:
    Dictionary_MarkInformation(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_MarkInformation"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// Web capture information.
class Dictionary_WebCapture_Information : public DictionaryBase {
public:
    Dictionary_WebCapture_Information(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_WebCapture_Information"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// The outline root.
class Dictionary_Outline : public DictionaryBase {
public:
    Dictionary_Outline(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Outline"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// Optional-content properties of the document.
class Dictionary_OC_Properties : public DictionaryBase {
public:
    Dictionary_OC_Properties(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_OC_Properties"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// Permissions.
class Dictionary_Permissions : public DictionaryBase {
public:
    Dictionary_Permissions(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Permissions"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A legal attestation.
class Dictionary_LegalAttestation : public DictionaryBase {
public:
    Dictionary_LegalAttestation(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_LegalAttestation"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A portable collection.
class Dictionary_Collection : public DictionaryBase {
public:
    Dictionary_Collection(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Collection"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// The document's URI dictionary.
class Dictionary_URI : public DictionaryBase {
public:
    Dictionary_URI(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_URI"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// The structure tree root: a direct one needs "Type" "StructTreeRoot".
class Dictionary_StructureTreeRoot : public DictionaryBase {
public:
    Dictionary_StructureTreeRoot(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_StructureTreeRoot"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// An output intent.
class Dictionary_PDF_X_OutputIntent : public DictionaryBase {
public:
    Dictionary_PDF_X_OutputIntent(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_PDF_X_OutputIntent"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A requirement.
class Dictionary_Requirement : public DictionaryBase {
public:
    Dictionary_Requirement(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Requirement"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A page label: "Type" absent or "PageLabel".
class Dictionary_PageLabel : public DictionaryBase {
public:
    Dictionary_PageLabel(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_PageLabel"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// The data of one application in a page-piece dictionary.
class Dictionary_ApplicationData : public DictionaryBase {
public:
    Dictionary_ApplicationData(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_ApplicationData"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    Detail::KeptEntries kept;
};

} // namespace Zorvane::Folian::ADP

// The classes that moved to files of their own, for the users of this header.
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
