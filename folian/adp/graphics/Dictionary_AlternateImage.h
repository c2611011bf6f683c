#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/values/Values.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

class Stream_XObject_Image;

// One entry of an image's "Alternates"; nothing chooses among them.
class Dictionary_AlternateImage : public DictionaryBase {
public:
    Dictionary_AlternateImage() = default;
    Dictionary_AlternateImage(Document* document, const COS::ObjectPtr& object);
    ~Dictionary_AlternateImage() override;

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_AlternateImage"; }
    // Built from the dictionaries of the array; a reference is shared.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    SwapablePtr<Stream_XObject_Image> Image;
    SwapablePtr<Boolean> DefaultForPrinting;
    // OC, kept as read until optional content is modelled.
    Detail::KeptEntries kept;
};

} // namespace Zorvane::Folian::ADP
