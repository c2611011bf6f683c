/*
 * Builds, tests and writes back the element classes that typed containers hold. The dictionary
 * classes check the nesting of what they read and copy it into a KeptEntries store; the array
 * class does the same with its elements. To write, a dictionary class takes the base class's
 * result, sets any entry it models, and lets WithKept add the rest. Modelled entries must be set
 * before that last step, because kept entries only fill the gaps.
 */
#include "folian/adp/Elements.h"

#include "folian/adp/AcceptHelpers.h"
#include "folian/adp/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

using Detail::View;

// Shared test of the classes told apart by type code. The kind is checked first, so an array or a
// name gives false without GetDictionaryType being called.
bool TypeCode(Document* document, const COS::Object& object, int family, int code)
{
    if (!object.IsDictionary())
        return false;
    // A factory never raises: a "Type" or "Subtype" that cannot be read
    // makes the element fit no type.
    try {
        return GetDictionaryType(document, View(object), family) == code;
    } catch (const Quelm::Errors&) {
        return false;
    }
}

// An entry that is missing, or that resolves to nothing, passes; a value that is not a name fails,
// as does a name outside the list. The comparison is exact: with the file specification list,
// "FileSpec" passes and "filespec" fails.
bool NameIsAbsentOr(Document* document, const COS::Object& object, const char* key,
                    std::initializer_list<const char*> names)
{
    COS::ObjectPtr value = ResolveObject(document, object.Entries.Get(key), false);
    if (!value)
        return true;
    if (!value->IsName())
        return false;
    for (const char* name : names) {
        if (value->Text == name)
            return true;
    }
    return false;
}

std::vector<COS::NameString> Names(std::initializer_list<const char*> names)
{
    std::vector<COS::NameString> result;
    for (const char* name : names)
        result.push_back(COS::NameConvert(name));
    return result;
}

// The object passed in is changed in place and the same pointer is returned, so callers can wrap
// the base class's result directly.
COS::ObjectPtr WithKept(COS::ObjectPtr written, const Detail::KeptEntries& kept)
{
    kept.WriteInto(*written);
    return written;
}

} // namespace

namespace Detail {

// Tests the nesting of the values before anything is stored, so a source that is too deep leaves
// entries_ as it was. The function and line come from the calling constructor, so an error names
// the class being built.
void KeptEntries::Keep(const COS::Object& source, const char* function, int line)
{
    for (const COS::Dictionary::Entry& entry : source.Entries) {
        if (entry.Value)
            CheckNesting(*entry.Value, function, line, 1);
    }
    entries_ = source.Entries;
}

void KeptEntries::WriteInto(COS::Object& target) const
{
    for (const COS::Dictionary::Entry& entry : entries_) {
        // Skipping keys that are present is what lets a changed member win over its value as read.
        // The target gets a new Object instead of the kept one.
        if (!target.Entries.Get(entry.Key))
            target.Entries.Set(entry.Key, std::make_shared<COS::Object>(*entry.Value));
    }
}

} // namespace Detail

// Destination

Destination::Destination(Document* document, const COS::ObjectPtr& object) : ArrayBase(document, object)
{
    Detail::CheckNesting(*object, "Zorvane::Folian::ADP::Destination::Destination", 24);
    elements = object->Elements;
}

COS::ObjectPtr Destination::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    result->Elements = elements;
    return result;
}

bool Destination::Accepts(Document*, const COS::Object& object)
{
    return object.IsArray();
}

// Dictionary_Destination

Dictionary_Destination::Dictionary_Destination(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Destination::Dictionary_Destination", 24);
}

COS::ObjectPtr Dictionary_Destination::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

// Only the presence of "S" counts, not its value or kind, and "Type" is not looked at. This keeps
// an action, whose constructor requires "S", from passing as a destination.
bool Dictionary_Destination::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary() && !object.Entries.Get("S");
}

// Dictionary_Action

Dictionary_Action::Dictionary_Action(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::ObjectPtr s = object->Entries.Get("S");
    // A missing "S" is a syntax error raised here, before anything is kept.
    if (!s)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Dictionary_Action::Dictionary_Action", 127);
    GetName(document, s, S, true);
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Action::Dictionary_Action", 131);
}

COS::ObjectPtr Dictionary_Action::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    // The kept store also holds the "S" that was read. Setting the member first makes WriteInto
    // skip that copy: if "GoTo" was read and the member changed to "URI", the result has "URI"
    // alone.
    result->Entries.Set("S", MakeName(S));
    return WithKept(result, kept);
}

bool Dictionary_Action::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && CheckDictionaryType(document, View(object), "Action", false, true);
}

// Dictionary_Annotation

Dictionary_Annotation::Dictionary_Annotation(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object, Names({"Annot"}))
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Annotation::Dictionary_Annotation", 24);
}

COS::ObjectPtr Dictionary_Annotation::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Annotation::Accepts(Document* document, const COS::Object& object)
{
    return TypeCode(document, object, 0, 1);
}

// Dictionary_FileSpecification

Dictionary_FileSpecification::Dictionary_FileSpecification(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object, Names({"Filespec", "F", "FileSpec"}))
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_FileSpecification::Dictionary_FileSpecification", 24);
}

COS::ObjectPtr Dictionary_FileSpecification::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_FileSpecification::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && NameIsAbsentOr(document, object, "Type", {"Filespec", "F", "FileSpec"});
}

// Dictionary_InteractiveForm_Field

Dictionary_InteractiveForm_Field::Dictionary_InteractiveForm_Field(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_InteractiveForm_Field::Dictionary_InteractiveForm_Field",
              24);
}

COS::ObjectPtr Dictionary_InteractiveForm_Field::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_InteractiveForm_Field::Accepts(Document* document, const COS::Object& object)
{
    return TypeCode(document, object, 0, 2);
}

// Dictionary_PageTreeNode

Dictionary_PageTreeNode::Dictionary_PageTreeNode(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_PageTreeNode::Dictionary_PageTreeNode", 24);
}

COS::ObjectPtr Dictionary_PageTreeNode::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_PageTreeNode::Accepts(Document* document, const COS::Object& object)
{
    return TypeCode(document, object, 1, 3);
}

// Dictionary_Page

Dictionary_Page::Dictionary_Page(Document* document, const COS::ObjectPtr& object) : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Page::Dictionary_Page", 24);
}

COS::ObjectPtr Dictionary_Page::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

// Shares family 1 with the page-tree node test and differs only in the code, 4 against 3, so one
// type code cannot satisfy both.
bool Dictionary_Page::Accepts(Document* document, const COS::Object& object)
{
    return TypeCode(document, object, 1, 4);
}

} // namespace Zorvane::Folian::ADP
