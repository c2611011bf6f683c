#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Values.h"

// Optional content, read and written back only: nothing here decides what
// is visible, and content in a group converts like any other.

namespace Zorvane::Folian::ADP {

class Dictionary_OC_Usage;
class Dictionary_OC_Configuration;
class Dictionary_UsageApplication;

// An intent list: a name, or an array read up to its first non-name. One
// name is written as that name ("View", the default, not at all), more as
// an array.
struct OC_Intent {
    std::vector<std::string> names;
};

// "Type" "OCG" required by the constructor and by the factory.
class Dictionary_OC_Group : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_OC_Group)
    Quelm::WString Name;
    OC_Intent Intent;
    SwapablePtr<Dictionary_OC_Usage> Usage;
};

using Array_OC_Groups = Array<SwapablePtr<Dictionary_OC_Group>>;

// "Type" "OCMD" required; the factory always tests a reference's target.
class Dictionary_OC_Membership : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_OC_Membership)
    static constexpr bool kCheckedFactory = true;
    enum Policy : std::int32_t { AllOn = 0, AnyOn = 1, AnyOff = 2, AllOff = 3 };
    // "OCGs" in its one form: a group or a list of groups.
    SwapablePtr<Dictionary_OC_Group> OCG;
    SwapablePtr<Array_OC_Groups> OCGs;
    Policy P = AnyOn;
    SwapablePtr<Stub> VE;
};

// The catalog's "OCProperties".
class Dictionary_OC_Properties : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_OC_Properties)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Array_OC_Groups> OCGs;
    SwapablePtr<Dictionary_OC_Configuration> D;
    SwapablePtr<Array<SwapablePtr<Dictionary_OC_Configuration>>> Configs;
};

// The presentation order: groups and nested lists of labels and groups;
// an array deeper than two levels is written as null.
using OC_OrderNested = Array2<SwapablePtr<TextString>, SwapablePtr<Dictionary_OC_Group>>;
using OC_Order = Array2<SwapablePtr<Dictionary_OC_Group>, SwapablePtr<OC_OrderNested>>;

// One configuration; no name is compared with a vocabulary, no default
// filled in.
class Dictionary_OC_Configuration : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_OC_Configuration)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<TextString> Name;
    SwapablePtr<TextString> Creator;
    SwapablePtr<ADP::Name> BaseState;
    SwapablePtr<Array_OC_Groups> ON;
    SwapablePtr<Array_OC_Groups> OFF;
    OC_Intent Intent;
    SwapablePtr<Array<SwapablePtr<Dictionary_UsageApplication>>> AS;
    SwapablePtr<OC_Order> Order;
    SwapablePtr<ADP::Name> ListMode;
    SwapablePtr<Array<SwapablePtr<Array_OC_Groups>>> RBGroups;
    SwapablePtr<Array_OC_Groups> Locked;
};

// A group's usage hints, by category; "CreatorInfo" is kept as read.
class Dictionary_OC_Usage : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_OC_Usage)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Stub> CreatorInfo;
    SwapablePtr<Dictionary2<SwapablePtr<TextString>, SwapablePtr<ADP::Name>>> Language;
    SwapablePtr<Dictionary<SwapablePtr<ADP::Name>>> Export;
    SwapablePtr<Dictionary<SwapablePtr<Number>>> Zoom;
    SwapablePtr<Dictionary<SwapablePtr<ADP::Name>>> Print;
    SwapablePtr<Dictionary<SwapablePtr<ADP::Name>>> View;
    SwapablePtr<Dictionary2<SwapablePtr<ADP::Name>, SwapablePtr<TextString>>> User;
    SwapablePtr<Dictionary<SwapablePtr<ADP::Name>>> PageElement;
};

// One usage application; "OCGs" and "Category" kept as read, after "Event".
class Dictionary_UsageApplication : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_UsageApplication)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<ADP::Name> Event;
    Detail::KeptEntries kept;
};

} // namespace Zorvane::Folian::ADP
