#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/values/Values.h"

// A page's box colours and their line styles, for print production. Kept
// and written back whole.

namespace Zorvane::Folian::ADP {

class Dictionary_BoxStyle : public DictionaryBase {
public:
    Dictionary_BoxStyle(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_BoxStyle"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Number> W;
    SwapablePtr<Name> S;
    // "C" and "D" as read, so that a style is written back whole.
    Detail::KeptEntries kept;
};

class Dictionary_BoxColorInformation : public DictionaryBase {
public:
    Dictionary_BoxColorInformation(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_BoxColorInformation"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Dictionary_BoxStyle> CropBox;
    SwapablePtr<Dictionary_BoxStyle> BleedBox;
    SwapablePtr<Dictionary_BoxStyle> TrimBox;
    SwapablePtr<Dictionary_BoxStyle> ArtBox;
};

} // namespace Zorvane::Folian::ADP
