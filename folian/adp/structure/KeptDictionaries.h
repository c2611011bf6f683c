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
class Dictionary_Destination : public Detail::KeptDictionary<Dictionary_Destination>, public Detail::CheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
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
class Dictionary_Annotation : public Detail::KeptDictionary<Dictionary_Annotation> {
public:
    using KeptDictionary::KeptDictionary;
};

// Additional actions of a page, field or the document.
class Dictionary_AdditionalActions
    : public Detail::KeptDictionary<Dictionary_AdditionalActions>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// An appearance dictionary (N, R, D).
class Dictionary_Appearance : public Detail::KeptDictionary<Dictionary_Appearance>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// A widget's appearance characteristics.
class Dictionary_AppearanceCharacteristics
    : public Detail::KeptDictionary<Dictionary_AppearanceCharacteristics>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

// A border style.
class Dictionary_BorderStyle : public Detail::KeptDictionary<Dictionary_BorderStyle>, public Detail::UncheckedFactory {
public:
    using KeptDictionary::KeptDictionary;
};

} // namespace Zorvane::Folian::ADP

// The classes that moved to files of their own, for the users of this header.
#include "folian/adp/document/Dictionary_CatalogEntries.h"
#include "folian/adp/document/Dictionary_Name.h"
#include "folian/adp/document/Dictionary_OptionalContent.h"
#include "folian/adp/document/Dictionary_Outline.h"
#include "folian/adp/document/Dictionary_StructureTree.h"
#include "folian/adp/document/Stream_Metadata.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/interactive/Dictionary_Measure.h"
#include "folian/adp/interactive/Dictionary_Signature.h"
#include "folian/adp/interactive/Dictionary_Thread.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
