/*
 * Turns three related dictionaries into objects and back: the attributes object holds handles to a
 * process dictionary and a mixing-hints dictionary, each with its own reader and writer. Each
 * constructor first hands the object to DictionaryBase, then wraps the entries in typed handles.
 * Each SaveSerialize starts from the base result and puts the handles back under the keys they
 * were read from, so a newly modelled key needs a line in both halves.
 */
#include "folian/adp/graphics/Dictionary_CS_DeviceN_Attributes.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_CS_DeviceN_Process::Dictionary_CS_DeviceN_Process(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& entries = object->Entries;
    // This read passes true, as the graphics-state reader does for keys that may hold values of
    // different kinds; Components below passes false.
    ColorSpace = SwapablePtr<ADP::ColorSpace>(document, entries.Get("ColorSpace"), true);
    Components = SwapablePtr<Array<SwapablePtr<Name>>>(document, entries.Get("Components"), false);
}

COS::ObjectPtr Dictionary_CS_DeviceN_Process::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "ColorSpace", ColorSpace);
    SetObject(result, "Components", Components);
    return result;
}

Dictionary_CS_DeviceN_MixingHints::Dictionary_CS_DeviceN_MixingHints(Document* document,
                                                                     const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& entries = object->Entries;
    Solidities = SwapablePtr<Dictionary<SwapablePtr<Number>>>(document, entries.Get("Solidities"), false);
    PrintingOrder = SwapablePtr<Array<SwapablePtr<Name>>>(document, entries.Get("PrintingOrder"), false);
    DotGain = SwapablePtr<Dictionary<SwapablePtr<Function>>>(document, entries.Get("DotGain"), false);
}

COS::ObjectPtr Dictionary_CS_DeviceN_MixingHints::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "Solidities", Solidities);
    SetObject(result, "PrintingOrder", PrintingOrder);
    SetObject(result, "DotGain", DotGain);
    return result;
}

Dictionary_CS_DeviceN_Attributes::Dictionary_CS_DeviceN_Attributes(Document* document,
                                                                   const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& entries = object->Entries;
    Subtype = SwapablePtr<Name>(document, entries.Get("Subtype"), false);
    Colorants = SwapablePtr<Dictionary<SwapablePtr<ADP::ColorSpace>>>(document, entries.Get("Colorants"), false);
    // No flag is given here, so the handle's default applies. Both classes declare
    // kUncheckedFactory and an Accepts test that asks only for a dictionary and does not look at a
    // Type entry.
    Process = SwapablePtr<Dictionary_CS_DeviceN_Process>(document, entries.Get("Process"));
    MixingHints = SwapablePtr<Dictionary_CS_DeviceN_MixingHints>(document, entries.Get("MixingHints"));
}

COS::ObjectPtr Dictionary_CS_DeviceN_Attributes::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "Subtype", Subtype);
    SetObject(result, "Colorants", Colorants);
    SetObject(result, "Process", Process);
    SetObject(result, "MixingHints", MixingHints);
    return result;
}

} // namespace Zorvane::Folian::ADP
