#pragma once

#include <cstdint>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/media/Dictionary_MediaClip.h"
#include "folian/adp/media/Dictionary_Media_Criteria.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Values.h"

// Renditions with their play and screen parameters, durations and
// floating windows. Nothing is played or shown. Every factory shares a
// reference unseen and builds a direct dictionary whose "Type" is absent
// or the class's; the "MH"/"BE" pair classes take any dictionary.

namespace Zorvane::Folian::ADP {

// "S" "I", "F" or "T"; only "T" reads (and then requires) "T".
class Dictionary_Media_Duration : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_Duration)
    static constexpr bool kUncheckedFactory = true;
    enum Kind : std::int32_t { Intrinsic, Forever, TimeSpan };
    Kind kind = Intrinsic;
    SwapablePtr<Dictionary_Timespan> T;
    Detail::KeptEntries asRead;
};

class Dictionary_Media_PlayParameters_MH_BE : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_PlayParameters_MH_BE)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Integer> V;
    SwapablePtr<Boolean> C;
    SwapablePtr<Integer> F;
    SwapablePtr<Dictionary_Media_Duration> D;
    SwapablePtr<Boolean> A;
    SwapablePtr<Number> RC;
};

class Dictionary_Media_PlayParameters : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_PlayParameters)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Dictionary_Media_Players> PL;
    SwapablePtr<Dictionary_Media_PlayParameters_MH_BE> MH;
    SwapablePtr<Dictionary_Media_PlayParameters_MH_BE> BE;
};

class Dictionary_FloatingWindowParameters : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_FloatingWindowParameters)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Array<SwapablePtr<Integer>>> D;
    SwapablePtr<Integer> RT;
    SwapablePtr<Integer> P;
    SwapablePtr<Integer> O;
    SwapablePtr<Boolean> T;
    SwapablePtr<Boolean> UC;
    SwapablePtr<Integer> R;
    SwapablePtr<MultiLanguageText> TT;
};

class Dictionary_Media_ScreenParameters_MH_BE : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_ScreenParameters_MH_BE)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Integer> W;
    SwapablePtr<Array<SwapablePtr<Number>>> B;
    SwapablePtr<Number> O;
    SwapablePtr<Integer> M;
    SwapablePtr<Dictionary_FloatingWindowParameters> F;
};

class Dictionary_Media_ScreenParameters : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_ScreenParameters)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Dictionary_Media_ScreenParameters_MH_BE> MH;
    SwapablePtr<Dictionary_Media_ScreenParameters_MH_BE> BE;
};

class Dictionary_Rendition_MH_BE : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Rendition_MH_BE)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Dictionary_Media_Criteria> C;
};

// A media ("MR") or selector ("SR") rendition; each reads only its own
// keys, and a direct selector's "R" continues the chain within the
// nesting limit.
class Dictionary_Rendition : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Rendition)
    static constexpr bool kUncheckedFactory = true;
    enum Subtype : std::int32_t { Media, Selector };
    Subtype subtype = Media;
    SwapablePtr<TextString> N;
    SwapablePtr<Dictionary_Rendition_MH_BE> MH;
    SwapablePtr<Dictionary_Rendition_MH_BE> BE;
    SwapablePtr<Dictionary_MediaClip> C;
    SwapablePtr<Dictionary_Media_PlayParameters> P;
    SwapablePtr<Dictionary_Media_ScreenParameters> SP;
    SwapablePtr<Array<SwapablePtr<Dictionary_Rendition>>> R;
    Detail::KeptEntries asRead;
};

} // namespace Zorvane::Folian::ADP
