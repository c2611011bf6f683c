#pragma once

#include "folian/adp/Base.h"
#include "folian/cos/Array.h"
#include "folian/cos/Dictionary.h"

// The first, least form of the element classes that the typed containers
// and name trees hold: each can be built, tested by its handle factory and
// written back. Until a class models its entries, it keeps them as read
// (KeptEntries) and writes them back unchanged after the modelled ones.

namespace Zorvane::Folian::ADP {

namespace Detail {

// The entries of a dictionary (or a stream's dictionary) that no member
// models yet; a private copy, bounded like every deep copy.
class KeptEntries {
public:
    void Keep(const COS::Object& source, const char* function, int line);
    // Every kept entry not already present in the target, in read order.
    void WriteInto(COS::Object& target) const;

private:
    COS::Dictionary entries_;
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

// A file specification dictionary: "Type" absent, "Filespec", "F" or
// "FileSpec". A string file specification gives no handle.
class Dictionary_FileSpecification : public DictionaryBase {
public:
    Dictionary_FileSpecification(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_FileSpecification"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A form field: dictionary type code 2 of family 0.
class Dictionary_InteractiveForm_Field : public DictionaryBase {
public:
    Dictionary_InteractiveForm_Field(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_InteractiveForm_Field"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A page-tree node: dictionary type code 3 of family 1.
class Dictionary_PageTreeNode : public DictionaryBase {
public:
    Dictionary_PageTreeNode(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_PageTreeNode"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

// A page: dictionary type code 4 of family 1.
class Dictionary_Page : public DictionaryBase {
public:
    Dictionary_Page(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Page"; }
    static bool Accepts(Document* document, const COS::Object& object);

    Detail::KeptEntries kept;
};

} // namespace Zorvane::Folian::ADP
