#include "folian/adp/structure/KeptDictionaries.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

using Detail::View;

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

// A factory test that must see the name itself (absent fails).
bool NameIs(Document* document, const COS::Object& object, const char* key, const char* name)
{
    const COS::ObjectPtr entry = object.Entries.Get(key);
    if (!entry)
        return false;
    COS::ObjectPtr value = ResolveObject(document, entry, false);
    return value && value->IsName() && value->Text == name;
}

std::vector<COS::NameString> Names(std::initializer_list<const char*> names)
{
    std::vector<COS::NameString> result;
    for (const char* name : names)
        result.push_back(COS::NameConvert(name));
    return result;
}

COS::ObjectPtr WithKept(COS::ObjectPtr written, const Detail::KeptEntries& kept)
{
    kept.WriteInto(*written);
    return written;
}

} // namespace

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

bool Dictionary_Destination::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary() && !object.Entries.Get("S");
}

// Dictionary_Action

Dictionary_Action::Dictionary_Action(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::ObjectPtr s = object->Entries.Get("S");
    if (!s)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Dictionary_Action::Dictionary_Action", 127);
    GetName(document, s, S, true);
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Action::Dictionary_Action", 131);
}

COS::ObjectPtr Dictionary_Action::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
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


// Stream_Metadata

Stream_Metadata::Stream_Metadata(Document* document, const COS::ObjectPtr& object) : StreamBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Stream_Metadata::Stream_Metadata", 24);
}

COS::ObjectPtr Stream_Metadata::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    kept.WriteInto(*result);
    for (const char* key : {"Filter", "DecodeParms", "DecodeParams", "Length"})
        result->Entries.Erase(key);
    return result;
}

bool Stream_Metadata::Accepts(Document* document, const COS::Object& object)
{
    return object.IsStream() && NameIs(document, object, "Type", "Metadata") &&
           NameIs(document, object, "Subtype", "XML");
}

// Dictionary_Bead

Dictionary_Bead::Dictionary_Bead(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Bead::Dictionary_Bead", 24);
}

COS::ObjectPtr Dictionary_Bead::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Bead::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && NameIsAbsentOr(document, object, "Type", {"Bead"});
}

// Dictionary_AdditionalActions

Dictionary_AdditionalActions::Dictionary_AdditionalActions(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_AdditionalActions::Dictionary_AdditionalActions", 24);
}

COS::ObjectPtr Dictionary_AdditionalActions::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_AdditionalActions::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_Thread

Dictionary_Thread::Dictionary_Thread(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Thread::Dictionary_Thread", 24);
}

COS::ObjectPtr Dictionary_Thread::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Thread::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && NameIsAbsentOr(document, object, "Type", {"Thread"});
}

// Dictionary_Measure

Dictionary_Measure::Dictionary_Measure(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Measure::Dictionary_Measure", 24);
}

COS::ObjectPtr Dictionary_Measure::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Measure::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_Signature

Dictionary_Signature::Dictionary_Signature(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object, Names({"Sig"}))
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Signature::Dictionary_Signature", 24);
}

COS::ObjectPtr Dictionary_Signature::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Signature::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_Appearance

Dictionary_Appearance::Dictionary_Appearance(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Appearance::Dictionary_Appearance", 24);
}

COS::ObjectPtr Dictionary_Appearance::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Appearance::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_AppearanceCharacteristics

Dictionary_AppearanceCharacteristics::Dictionary_AppearanceCharacteristics(Document* document,
                                                                           const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object,
              "Zorvane::Folian::ADP::Dictionary_AppearanceCharacteristics::Dictionary_AppearanceCharacteristics", 24);
}

COS::ObjectPtr Dictionary_AppearanceCharacteristics::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_AppearanceCharacteristics::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_BorderStyle

Dictionary_BorderStyle::Dictionary_BorderStyle(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_BorderStyle::Dictionary_BorderStyle", 24);
}

COS::ObjectPtr Dictionary_BorderStyle::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_BorderStyle::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_SignatureFieldLock

Dictionary_SignatureFieldLock::Dictionary_SignatureFieldLock(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_SignatureFieldLock::Dictionary_SignatureFieldLock", 24);
}

COS::ObjectPtr Dictionary_SignatureFieldLock::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_SignatureFieldLock::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_SignatureFieldSeedValue

Dictionary_SignatureFieldSeedValue::Dictionary_SignatureFieldSeedValue(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object,
              "Zorvane::Folian::ADP::Dictionary_SignatureFieldSeedValue::Dictionary_SignatureFieldSeedValue", 24);
}

COS::ObjectPtr Dictionary_SignatureFieldSeedValue::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_SignatureFieldSeedValue::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_OC_Group

Dictionary_OC_Group::Dictionary_OC_Group(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_OC_Group::Dictionary_OC_Group", 24);
}

COS::ObjectPtr Dictionary_OC_Group::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_OC_Group::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && NameIs(document, object, "Type", "OCG");
}

// Dictionary_OC_Membership

Dictionary_OC_Membership::Dictionary_OC_Membership(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_OC_Membership::Dictionary_OC_Membership", 24);
}

COS::ObjectPtr Dictionary_OC_Membership::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_OC_Membership::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && NameIs(document, object, "Type", "OCMD");
}

// Dictionary_Name

Dictionary_Name::Dictionary_Name(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Name::Dictionary_Name", 24);
}

COS::ObjectPtr Dictionary_Name::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Name::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_ViewerPreferences

Dictionary_ViewerPreferences::Dictionary_ViewerPreferences(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_ViewerPreferences::Dictionary_ViewerPreferences", 24);
}

COS::ObjectPtr Dictionary_ViewerPreferences::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_ViewerPreferences::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_MarkInformation

Dictionary_MarkInformation::Dictionary_MarkInformation(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_MarkInformation::Dictionary_MarkInformation", 24);
}

COS::ObjectPtr Dictionary_MarkInformation::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_MarkInformation::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_WebCapture_Information

Dictionary_WebCapture_Information::Dictionary_WebCapture_Information(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object,
              "Zorvane::Folian::ADP::Dictionary_WebCapture_Information::Dictionary_WebCapture_Information", 24);
}

COS::ObjectPtr Dictionary_WebCapture_Information::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_WebCapture_Information::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_Outline

Dictionary_Outline::Dictionary_Outline(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Outline::Dictionary_Outline", 24);
}

COS::ObjectPtr Dictionary_Outline::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Outline::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_OC_Properties

Dictionary_OC_Properties::Dictionary_OC_Properties(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_OC_Properties::Dictionary_OC_Properties", 24);
}

COS::ObjectPtr Dictionary_OC_Properties::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_OC_Properties::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_Permissions

Dictionary_Permissions::Dictionary_Permissions(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Permissions::Dictionary_Permissions", 24);
}

COS::ObjectPtr Dictionary_Permissions::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Permissions::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_LegalAttestation

Dictionary_LegalAttestation::Dictionary_LegalAttestation(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_LegalAttestation::Dictionary_LegalAttestation", 24);
}

COS::ObjectPtr Dictionary_LegalAttestation::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_LegalAttestation::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_Collection

Dictionary_Collection::Dictionary_Collection(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Collection::Dictionary_Collection", 24);
}

COS::ObjectPtr Dictionary_Collection::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Collection::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_URI

Dictionary_URI::Dictionary_URI(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_URI::Dictionary_URI", 24);
}

COS::ObjectPtr Dictionary_URI::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_URI::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_StructureTreeRoot

Dictionary_StructureTreeRoot::Dictionary_StructureTreeRoot(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_StructureTreeRoot::Dictionary_StructureTreeRoot", 24);
}

COS::ObjectPtr Dictionary_StructureTreeRoot::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_StructureTreeRoot::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && NameIs(document, object, "Type", "StructTreeRoot");
}

// Dictionary_PDF_X_OutputIntent

Dictionary_PDF_X_OutputIntent::Dictionary_PDF_X_OutputIntent(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_PDF_X_OutputIntent::Dictionary_PDF_X_OutputIntent", 24);
}

COS::ObjectPtr Dictionary_PDF_X_OutputIntent::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_PDF_X_OutputIntent::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_Requirement

Dictionary_Requirement::Dictionary_Requirement(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_Requirement::Dictionary_Requirement", 24);
}

COS::ObjectPtr Dictionary_Requirement::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_Requirement::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Dictionary_PageLabel

Dictionary_PageLabel::Dictionary_PageLabel(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_PageLabel::Dictionary_PageLabel", 24);
}

COS::ObjectPtr Dictionary_PageLabel::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_PageLabel::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && NameIsAbsentOr(document, object, "Type", {"PageLabel"});
}

// Dictionary_ApplicationData

Dictionary_ApplicationData::Dictionary_ApplicationData(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, "Zorvane::Folian::ADP::Dictionary_ApplicationData::Dictionary_ApplicationData", 24);
}

COS::ObjectPtr Dictionary_ApplicationData::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

bool Dictionary_ApplicationData::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
