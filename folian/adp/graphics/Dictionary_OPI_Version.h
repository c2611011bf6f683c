/*
 * Declares typed holders for the OPI data: an outer dictionary with one optional member for each
 * version, and a separate class for each version's keys. Reading runs from the outer constructor
 * into the two version classes, and saving runs back the same way. The version classes share no
 * base beyond DictionaryBase, so a key common to both, such as "CropRect", is declared in each.
 */
#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/values/Values.h"
#include "folian/cos/Object.h"

// The "OPI" entry of forms and images: kept and written back, never
// interpreted. No "Type" or "Version" is checked.

namespace Zorvane::Folian::ADP {

class Dictionary_OPI_1_3 : public DictionaryBase {
public:
    Dictionary_OPI_1_3() = default;
    Dictionary_OPI_1_3(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_OPI_1_3"; }
    static constexpr bool kUncheckedFactory = true;
    // Being a dictionary is the whole test, so a 2.0 dictionary would pass here too; what tells
    // the versions apart is the key they are stored under in the outer dictionary.
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    SwapablePtr<ADP::Name> Type;
    SwapablePtr<Number> Version;
    SwapablePtr<Dictionary_FileSpecification> F;
    // Filled from the same "F" entry as the member above, for the case where the entry is a plain
    // string.
    SwapablePtr<String> FString;
    SwapablePtr<ByteString> ID;
    SwapablePtr<String> Comments;
    SwapablePtr<Rectangle> CropRect;
    SwapablePtr<ADP::Name> ColorType;
    SwapablePtr<Number> Tint;
    SwapablePtr<Boolean> Overprint;
    SwapablePtr<Boolean> Transparency;
};

class Dictionary_OPI_2_0 : public DictionaryBase {
public:
    Dictionary_OPI_2_0() = default;
    Dictionary_OPI_2_0(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_OPI_2_0"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    SwapablePtr<ADP::Name> Type;
    SwapablePtr<Number> Version;
    SwapablePtr<Dictionary_FileSpecification> F;
    SwapablePtr<String> FString;
    SwapablePtr<ByteString> MainImage;
    SwapablePtr<Rectangle> CropRect;
    SwapablePtr<Boolean> Overprint;
    // The name form only; an array of inks is not kept.
    SwapablePtr<ADP::Name> Inks;
    SwapablePtr<Number> IncludedImageQuality;
};

// Holds no version number of its own: which member is set tells which version was present.
class Dictionary_OPI_Version : public DictionaryBase {
public:
    Dictionary_OPI_Version() = default;
    Dictionary_OPI_Version(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_OPI_Version"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    SwapablePtr<Dictionary_OPI_1_3> Version1_3;
    SwapablePtr<Dictionary_OPI_2_0> Version2_0;
};

} // namespace Zorvane::Folian::ADP
