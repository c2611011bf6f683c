#pragma once

#include <cstdint>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/values/Values.h"

// Sounds, movies and their activation, and an annotation's rectangle
// differences. Nothing is played.

namespace Zorvane::Folian::ADP {

class Dictionary_FileSpecification;

// A sound stream: "Type" absent or "Sound", "R" required; "CP" is kept as
// read.
class Stream_Sound : public StreamBase {
    PLOTMERE_TABLE_CLASS(Stream_Sound)
    static constexpr bool kUncheckedFactory = true;
    enum Encoding : std::int32_t { Raw, Signed, muLaw, ALaw };
    SwapablePtr<Number> R;
    SwapablePtr<Integer> C;
    SwapablePtr<Integer> B;
    Encoding E = Raw;
    SwapablePtr<Name> CO;
    Detail::KeptEntries kept;
    Detail::KeptEntries asRead;
};

// How a movie plays. Its handle takes a reference only when it resolves
// to a dictionary. "Start", "Duration", "FWScale" and "FWPosition" are
// kept as read.
class Dictionary_MovieActivation : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_MovieActivation)
    static constexpr bool kCheckedFactory = true;
    enum Mode : std::int32_t { Once, Open, Repeat, Palindrome };
    SwapablePtr<Number> Rate;
    SwapablePtr<Number> Volume;
    SwapablePtr<Boolean> ShowControls;
    Mode mode = Once;
    SwapablePtr<Boolean> Synchronous;
    Detail::KeptEntries kept;
};

// A movie; "Aspect" and other keys are dropped.
class Dictionary_Movie : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Movie)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Dictionary_FileSpecification> F;
    SwapablePtr<Integer> Rotate;
    // "Poster" is a boolean or a stream; at most one is set.
    SwapablePtr<Boolean> PosterShown;
    SwapablePtr<Stream> PosterImage;
};

// "RD": four numbers in array order, each below zero replaced by the
// integer 0. Its handle takes a direct array of exactly four elements.
class RectangleDiff : public ArrayBase {
public:
    RectangleDiff(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::RectangleDiff"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    Number values[4];
};

} // namespace Zorvane::Folian::ADP
