/*
 * Reads and writes the two versioned OPI dictionaries and the outer dictionary that holds them
 * under the keys "1.3" and "2.0". Each constructor hands the raw entries to typed members and
 * raises no error of its own. Each SaveSerialize starts from what the base class returns and sets
 * the same keys again from the members. The key lists of a constructor and its SaveSerialize
 * therefore have to be changed together.
 */
#include "folian/adp/graphics/Dictionary_OPI_Version.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_OPI_1_3::Dictionary_OPI_1_3(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    Type = SwapablePtr<ADP::Name>(document, e.Get("Type"), false);
    Version = SwapablePtr<Number>(document, e.Get("Version"), false);
    // One entry feeds two members: it is offered here as a file specification and on the next step
    // as a string, because "F" may take either form.
    F = SwapablePtr<Dictionary_FileSpecification>(document, e.Get("F"), true);
    FString = SwapablePtr<String>(document, e.Get("F"), true);
    ID = SwapablePtr<ByteString>(document, e.Get("ID"), false);
    Comments = SwapablePtr<String>(document, e.Get("Comments"), false);
    CropRect = SwapablePtr<Rectangle>(document, e.Get("CropRect"));
    ColorType = SwapablePtr<ADP::Name>(document, e.Get("ColorType"), false);
    Tint = SwapablePtr<Number>(document, e.Get("Tint"), false);
    Overprint = SwapablePtr<Boolean>(document, e.Get("Overprint"), false);
    Transparency = SwapablePtr<Boolean>(document, e.Get("Transparency"), false);
}

COS::ObjectPtr Dictionary_OPI_1_3::SaveSerialize() const
{
    // The result comes from the base class, not from a fresh dictionary as in the group or soft
    // mask, and the members are then set on top of it.
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "Type", Type);
    SetObject(result, "Version", Version);
    // F and FString go out under the same key, mirroring the constructor. Code that changes one of
    // them has to consider the other, or the two will compete for "F".
    SetObject(result, "F", F);
    SetObject(result, "F", FString);
    SetObject(result, "ID", ID);
    SetObject(result, "Comments", Comments);
    SetObject(result, "CropRect", CropRect);
    SetObject(result, "ColorType", ColorType);
    SetObject(result, "Tint", Tint);
    SetObject(result, "Overprint", Overprint);
    SetObject(result, "Transparency", Transparency);
    return result;
}

// The key set differs from version 1.3: "MainImage", "Inks" and "IncludedImageQuality" are read
// here, while "ID", "Comments", "ColorType", "Tint" and "Transparency" are not.
Dictionary_OPI_2_0::Dictionary_OPI_2_0(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    Type = SwapablePtr<ADP::Name>(document, e.Get("Type"), false);
    Version = SwapablePtr<Number>(document, e.Get("Version"), false);
    // As in version 1.3, "F" is tried both as a file specification and as a string.
    F = SwapablePtr<Dictionary_FileSpecification>(document, e.Get("F"), true);
    FString = SwapablePtr<String>(document, e.Get("F"), true);
    MainImage = SwapablePtr<ByteString>(document, e.Get("MainImage"), false);
    CropRect = SwapablePtr<Rectangle>(document, e.Get("CropRect"));
    Overprint = SwapablePtr<Boolean>(document, e.Get("Overprint"), false);
    Inks = SwapablePtr<ADP::Name>(document, e.Get("Inks"), true);
    IncludedImageQuality = SwapablePtr<Number>(document, e.Get("IncludedImageQuality"), false);
}

COS::ObjectPtr Dictionary_OPI_2_0::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "Type", Type);
    SetObject(result, "Version", Version);
    SetObject(result, "F", F);
    SetObject(result, "F", FString);
    SetObject(result, "MainImage", MainImage);
    SetObject(result, "CropRect", CropRect);
    SetObject(result, "Overprint", Overprint);
    SetObject(result, "Inks", Inks);
    SetObject(result, "IncludedImageQuality", IncludedImageQuality);
    return result;
}

Dictionary_OPI_Version::Dictionary_OPI_Version(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // The two versions are looked up independently, so a dictionary may carry one, both or
    // neither, and neither lookup depends on the other's result.
    Version1_3 = SwapablePtr<Dictionary_OPI_1_3>(document, object->Entries.Get("1.3"));
    Version2_0 = SwapablePtr<Dictionary_OPI_2_0>(document, object->Entries.Get("2.0"));
}

COS::ObjectPtr Dictionary_OPI_Version::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    // The keys are the literal version texts, dot included; they must match the constructor's
    // lookups or a saved dictionary would lose that version when read again.
    SetObject(result, "1.3", Version1_3);
    SetObject(result, "2.0", Version2_0);
    return result;
}

} // namespace Zorvane::Folian::ADP
