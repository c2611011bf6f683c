#pragma once

#include <cstdint>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Values.h"

// Media clips (data or sections of another clip), their pairs and
// temporary-file permissions, media offsets and time spans. Every factory
// shares a reference unseen and builds a direct dictionary whose "Type" is
// absent or the class's; a direct clip section's "D" continues the chain
// within the nesting limit.

namespace Zorvane::Folian::ADP {

class Dictionary_FileSpecification;
class Stream_XObject_Form;
class Dictionary_Media_Players;

// "S" must be the name "S"; "V" is required.
class Dictionary_Timespan : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Timespan)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Number> V;
    Detail::KeptEntries asRead;
};

// A time ("T"), frame ("F") or marker ("M") offset, the subtype's key
// required; the other subtypes' keys are not read.
class Dictionary_MediaOffset : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_MediaOffset)
    static constexpr bool kUncheckedFactory = true;
    enum Subtype : std::int32_t { Time, Frame, Marker };
    Subtype subtype = Time;
    SwapablePtr<Dictionary_Timespan> T;
    SwapablePtr<Integer> F;
    SwapablePtr<TextString> M;
    Detail::KeptEntries asRead;
};

// "TF" always written, as a string.
class Dictionary_Media_Permissions : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_Permissions)
    static constexpr bool kUncheckedFactory = true;
    enum TempFile : std::int32_t { TEMPNEVER, TEMPEXTRACT, TEMPACCESS, TEMPALWAYS };
    TempFile TF = TEMPNEVER;
};

class Dictionary_Media_ClipData_MH_BE : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_ClipData_MH_BE)
    static constexpr bool kUncheckedFactory = true;
    ASCIIString BU;
};

class Dictionary_Media_ClipSection_MH_BE : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Media_ClipSection_MH_BE)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Dictionary_MediaOffset> B;
    SwapablePtr<Dictionary_MediaOffset> E;
};

// Pairs of a language and a text.
using MultiLanguageText = FixedArray2<SwapablePtr<String>, SwapablePtr<ByteString>>;

class Dictionary_MediaClip : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_MediaClip)
    static constexpr bool kUncheckedFactory = true;
    enum Subtype : std::int32_t { Data, Section };
    Subtype subtype = Data;
    SwapablePtr<TextString> N;
    // Clip data; only the subtype's members are filled.
    SwapablePtr<Dictionary_FileSpecification> dataFile;
    SwapablePtr<Stream_XObject_Form> dataForm;
    ASCIIString CT;
    SwapablePtr<Dictionary_Media_Permissions> P;
    SwapablePtr<MultiLanguageText> dataAlt;
    SwapablePtr<Dictionary_Media_Players> PL;
    SwapablePtr<Dictionary_Media_ClipData_MH_BE> dataMH;
    SwapablePtr<Dictionary_Media_ClipData_MH_BE> dataBE;
    // A clip section.
    SwapablePtr<Dictionary_MediaClip> sectionD;
    SwapablePtr<MultiLanguageText> sectionAlt;
    SwapablePtr<Dictionary_Media_ClipSection_MH_BE> sectionMH;
    SwapablePtr<Dictionary_Media_ClipSection_MH_BE> sectionBE;
    Detail::KeptEntries asRead;
};

} // namespace Zorvane::Folian::ADP
