#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/values/Values.h"

// The separation a page is, in a set of pre-separated pages: its pages,
// colorant and colour space. Kept and written back whole.

namespace Zorvane::Folian::ADP {

class ColorSpace;
class Dictionary_Page;

class Dictionary_Separation : public DictionaryBase {
public:
    Dictionary_Separation(Document* document, const COS::ObjectPtr& object);
    ~Dictionary_Separation() override;
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Separation"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Array<SwapablePtr<Dictionary_Page>>> Pages;
    // "DeviceColorant" as a name or as a string; at most one is set.
    SwapablePtr<Name> DeviceColorantName;
    SwapablePtr<String> DeviceColorantString;
    SwapablePtr<ADP::ColorSpace> ColorSpace;
};

} // namespace Zorvane::Folian::ADP
