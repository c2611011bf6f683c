#pragma once

#include <type_traits>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/cos/Array.h"
#include "folian/cos/Dictionary.h"

// The first, least form of the element classes that the typed containers
// and name trees hold: each can be built, tested by its handle factory and
// written back. Until a class models its entries, it keeps them as read
// (KeptEntries) and writes them back unchanged after the modelled ones.

namespace Zorvane::Folian::ADP {

namespace Detail {

// Bases that fix how a class's handle factory treats a reference: its
// target always tested, or never.
struct CheckedFactory {
    static constexpr bool kCheckedFactory = true;
};
struct UncheckedFactory {
    static constexpr bool kUncheckedFactory = true;
};

// A dictionary that no member models yet: its entries are kept as read and
// written back unchanged, after the "Type" its class writes. Self is the
// class; its row in KeptDictionaries.cpp gives its name, the "Type" values
// its constructor requires and its factory's test.
template <class Self>
class KeptDictionary : public DictionaryBase {
public:
    KeptDictionary(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName();
    static bool Accepts(Document* document, const COS::Object& object);

    KeptEntries kept;

private:
    // With the row's "Type" values checked and written, or with none.
    KeptDictionary(Document* document, const COS::ObjectPtr& object, std::true_type typed);
    KeptDictionary(Document* document, const COS::ObjectPtr& object, std::false_type typed);
};

} // namespace Detail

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

// An optional-content group: "Type" "OCG" required.
class Dictionary_OC_Group : public Detail::KeptDictionary<Dictionary_OC_Group> {
public:
    using KeptDictionary::KeptDictionary;
};

// An optional-content membership: "Type" "OCMD" required; a reference is always tested.
class Dictionary_OC_Membership
    : public Detail::KeptDictionary<Dictionary_OC_Membership>, public Detail::CheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// The document's name dictionary.
class Dictionary_Name : public Detail::KeptDictionary<Dictionary_Name>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// Viewer preferences.
class Dictionary_ViewerPreferences
    : public Detail::KeptDictionary<Dictionary_ViewerPreferences>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// Mark information.
class Dictionary_MarkInformation
    : public Detail::KeptDictionary<Dictionary_MarkInformation>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// Web capture information.
class Dictionary_WebCapture_Information
    : public Detail::KeptDictionary<Dictionary_WebCapture_Information>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// The outline root.
class Dictionary_Outline : public Detail::KeptDictionary<Dictionary_Outline>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// Optional-content properties of the document.
class Dictionary_OC_Properties
    : public Detail::KeptDictionary<Dictionary_OC_Properties>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// Permissions.
class Dictionary_Permissions : public Detail::KeptDictionary<Dictionary_Permissions>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// A legal attestation.
class Dictionary_LegalAttestation
    : public Detail::KeptDictionary<Dictionary_LegalAttestation>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// A portable collection.
class Dictionary_Collection : public Detail::KeptDictionary<Dictionary_Collection>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// The document's URI dictionary.
class Dictionary_URI : public Detail::KeptDictionary<Dictionary_URI>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// The structure tree root: a direct one needs "Type" "StructTreeRoot".
class Dictionary_StructureTreeRoot
    : public Detail::KeptDictionary<Dictionary_StructureTreeRoot>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// An output intent.
class Dictionary_PDF_X_OutputIntent
    : public Detail::KeptDictionary<Dictionary_PDF_X_OutputIntent>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// A requirement.
class Dictionary_Requirement : public Detail::KeptDictionary<Dictionary_Requirement>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// A page label: "Type" absent or "PageLabel".
class Dictionary_PageLabel : public Detail::KeptDictionary<Dictionary_PageLabel>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// The data of one application in a page-piece dictionary.
class Dictionary_ApplicationData
    : public Detail::KeptDictionary<Dictionary_ApplicationData>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

} // namespace Zorvane::Folian::ADP

// The classes that moved to files of their own, for the users of this header.
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_Appearance.h"
#include "folian/adp/interactive/Dictionary_Border.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/interactive/Dictionary_Measure.h"
#include "folian/adp/interactive/Dictionary_Signature.h"
#include "folian/adp/interactive/Dictionary_Thread.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
