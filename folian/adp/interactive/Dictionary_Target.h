#pragma once

#include <cstdint>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/values/Values.h"

// Launch parameters, go-to targets and icon fit. Launch parameters and
// file names are data only: nothing is run or opened.

namespace Zorvane::Folian::ADP {

// Windows launch parameters: "O" is "open" (0) or "print" (1), only
// "print" written.
class Dictionary_WindowsLaunchParameter : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_WindowsLaunchParameter)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<ByteString> F;
    SwapablePtr<ByteString> D;
    std::int32_t operation = 0;
    SwapablePtr<ByteString> P;
};

// The target of an embedded go-to: "R" parent (0) or child (1), written
// always; a direct "T" continues the chain, within the nesting limit.
class Dictionary_Target : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Target)
    static constexpr bool kUncheckedFactory = true;
    std::int32_t relationship = 0;
    SwapablePtr<ByteString> N;
    // "P" and "A" are each a number or a string; at most one of a pair is set.
    SwapablePtr<Integer> PageNumber;
    SwapablePtr<ByteString> PageName;
    SwapablePtr<Integer> AnnotationIndex;
    SwapablePtr<TextString> AnnotationName;
    SwapablePtr<Dictionary_Target> T;
};

// Icon fit: plain values with defaults; an out-of-range position becomes
// 0.5 0.5. Only what differs from the defaults is written.
class Dictionary_IconFit : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_IconFit)
    static constexpr bool kUncheckedFactory = true;
    std::int32_t scaleWhen = 0;
    std::int32_t scaleType = 1;
    double position[2] = {0.5, 0.5};
    bool fitBounds = false;
};

} // namespace Zorvane::Folian::ADP
