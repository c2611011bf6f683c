/*
 * Declares the form as a set of public members that the constructor fills from a COS dictionary
 * and SaveSerialize writes back, including changes made to them in between.
 */
#pragma once

#include <cstdint>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

class Dictionary_Resource;

// The document's interactive form: its top-level fields, flags, default
// resources and appearance, and the XFA data.
class Dictionary_InteractiveForm : public DictionaryBase {
public:
    using FieldArray = Array<SwapablePtr<Dictionary_InteractiveForm_Field>>;
    using XFAPackets = FixedArray2<SwapablePtr<TextString>, SwapablePtr<Stream>>;

    Dictionary_InteractiveForm(Document* document, const COS::ObjectPtr& object);
    ~Dictionary_InteractiveForm() override;

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_InteractiveForm"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    FieldArray Fields;
    SwapablePtr<FieldArray> CO;
    SwapablePtr<Dictionary_Resource> DR;
    SwapablePtr<String> DA;
    SwapablePtr<Integer> Q;
    // The two XFA members are alternatives for one key: a stream sets this one, an array of
    // packets the next.
    SwapablePtr<Stream> XFAStream;
    SwapablePtr<XFAPackets> XFAArray;
    bool NeedAppearances = false;
    // Zero means no entry: the key is left out on saving.
    std::uint32_t SigFlags = 0;
};

} // namespace Zorvane::Folian::ADP
