#pragma once

#include <cstdint>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Values.h"

// Rendition criteria with their software identifiers and minimum bit
// depth and screen size, and media players with their player information.
// Every factory shares a reference unseen and builds a direct dictionary
// whose "Type" is absent or the class's.

namespace Zorvane::Folian::ADP {

// "U" required; "L", "H" and "OS" are not kept.
class Dictionary_SoftwareIdentifier : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_SoftwareIdentifier)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    ASCIIString U;
    SwapablePtr<Boolean> LI;
    SwapablePtr<Boolean> HI;
    Detail::KeptEntries asRead;
};

class Dictionary_MinimumBitDepth : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_MinimumBitDepth)
    static constexpr bool kUncheckedFactory = true;
    std::uint32_t V = 0;
    std::int32_t M = 0;
};

class Dictionary_MinimumScreenSize : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_MinimumScreenSize)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Array<SwapablePtr<Integer>>> V;
    std::int32_t M = 0;
    Detail::KeptEntries asRead;
};

class Dictionary_Media_Criteria : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_Criteria)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Boolean> A;
    SwapablePtr<Boolean> C;
    SwapablePtr<Boolean> O;
    SwapablePtr<Boolean> S;
    SwapablePtr<Integer> R;
    SwapablePtr<Dictionary_MinimumBitDepth> D;
    SwapablePtr<Dictionary_MinimumScreenSize> Z;
    SwapablePtr<Array<SwapablePtr<Dictionary_SoftwareIdentifier>>> V;
    SwapablePtr<Array<SwapablePtr<Name>>> P;
    SwapablePtr<Array<SwapablePtr<TextString>>> L;
};

// "PID" required; "MH" and "BE" are kept untyped.
class Dictionary_Media_PlayerInfo : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_PlayerInfo)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Dictionary_SoftwareIdentifier> PID;
    SwapablePtr<Stub> MH;
    SwapablePtr<Stub> BE;
    Detail::KeptEntries asRead;
};

class Dictionary_Media_Players : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_Players)
    static constexpr bool kUncheckedFactory = true;
    using Players = Array<SwapablePtr<Dictionary_Media_PlayerInfo>>;
    SwapablePtr<Players> MU;
    SwapablePtr<Players> A;
    SwapablePtr<Players> NU;
};

} // namespace Zorvane::Folian::ADP
