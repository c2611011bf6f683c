#pragma once

#include <cstdint>
#include <vector>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Values.h"
#include "quelm/Geometry.h"

// Appearance dictionaries and appearance characteristics: what a viewer
// draws for an annotation or a widget. Both factories share a reference
// unseen and build a direct dictionary.

namespace Zorvane::Folian::ADP {

class Stream_XObject_Form;
class Dictionary_IconFit;

// "N", "R" and "D", each one form XObject or a sub-dictionary of them by
// appearance state; at most one of a key's pair is set.
class Dictionary_Appearance : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Appearance)
    static constexpr bool kUncheckedFactory = true;
    using States = Dictionary<SwapablePtr<Stream_XObject_Form>>;
    SwapablePtr<Stream_XObject_Form> N;
    SwapablePtr<States> NStates;
    SwapablePtr<Stream_XObject_Form> R;
    SwapablePtr<States> RStates;
    SwapablePtr<Stream_XObject_Form> D;
    SwapablePtr<States> DStates;

    // The normal appearance a widget in state `state` shows: the "N"
    // stream, else the entry of "N" named by the state; empty when neither
    // is there. Loads the state sub-dictionary when it is indirect.
    SwapablePtr<Stream_XObject_Form> Normal(const std::string& state) const;
};

class Dictionary_AppearanceCharacteristics : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_AppearanceCharacteristics)
    static constexpr bool kUncheckedFactory = true;
    // Held in the turning sense opposite to "R": "R" 90 is held as 270.
    Quelm::RightAngles<Quelm::RightAnglesDegsCS> rotation;
    bool hasBorderColor = false;
    std::vector<double> borderColor;
    bool hasBackgroundColor = false;
    std::vector<double> backgroundColor;
    SwapablePtr<TextString> CA;
    SwapablePtr<TextString> RC;
    SwapablePtr<TextString> AC;
    SwapablePtr<Stream_XObject_Form> I;
    SwapablePtr<Stream_XObject_Form> RI;
    SwapablePtr<Stream_XObject_Form> IX;
    SwapablePtr<Dictionary_IconFit> IF;
    // 0 to 6: caption only, icon only, and the five placements.
    std::int32_t captionPosition = 0;

    // "R" as the page turns it, 0, 90, 180 or 270.
    std::uint16_t Rotation() const { return static_cast<std::uint16_t>((360 - rotation.angle) % 360); }
};

} // namespace Zorvane::Folian::ADP
