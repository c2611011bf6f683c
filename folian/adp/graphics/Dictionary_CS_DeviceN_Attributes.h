/*
 * Declares the DeviceN attributes dictionary and the two dictionaries it refers to. The attributes
 * object reaches its process and mixing-hints parts through handles, and each class pairs a
 * reading constructor with a SaveSerialize override. The three share the same static hooks: a type
 * name, a factory flag and an Accepts test.
 */
#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/graphics/Function.h"
#include "folian/adp/values/Values.h"

// The attributes of a DeviceN space (its fifth array element), kept so that
// the space is written back whole. Nothing reads them further.

namespace Zorvane::Folian::ADP {

class Dictionary_CS_DeviceN_Process : public DictionaryBase {
public:
    Dictionary_CS_DeviceN_Process() = default;
    Dictionary_CS_DeviceN_Process(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_CS_DeviceN_Process"; }
    // As with the graphics-state class, which sets the same flag, a reference is shared without
    // running Accepts; a direct value is tested and gives no handle when refused.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    // The type is written ADP::ColorSpace because the member takes the same name; unqualified, the
    // name would mean two things within the class, which C++ does not allow.
    SwapablePtr<ADP::ColorSpace> ColorSpace;
    SwapablePtr<Array<SwapablePtr<Name>>> Components;
};

class Dictionary_CS_DeviceN_MixingHints : public DictionaryBase {
public:
    Dictionary_CS_DeviceN_MixingHints() = default;
    Dictionary_CS_DeviceN_MixingHints(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_CS_DeviceN_MixingHints"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    // Solidities and DotGain are looked up by key, while PrintingOrder is an array because the
    // sequence of its names carries the meaning.
    SwapablePtr<Dictionary<SwapablePtr<Number>>> Solidities;
    SwapablePtr<Array<SwapablePtr<Name>>> PrintingOrder;
    SwapablePtr<Dictionary<SwapablePtr<Function>>> DotGain;
};

class Dictionary_CS_DeviceN_Attributes : public DictionaryBase {
public:
    Dictionary_CS_DeviceN_Attributes() = default;
    Dictionary_CS_DeviceN_Attributes(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_CS_DeviceN_Attributes"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    SwapablePtr<Name> Subtype;
    SwapablePtr<Dictionary<SwapablePtr<ADP::ColorSpace>>> Colorants;
    SwapablePtr<Dictionary_CS_DeviceN_Process> Process;
    SwapablePtr<Dictionary_CS_DeviceN_MixingHints> MixingHints;
};

} // namespace Zorvane::Folian::ADP
