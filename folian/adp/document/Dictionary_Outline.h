#pragma once

#include <cstdint>
#include <vector>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/document/DocumentActions.h"
#include "folian/adp/values/Values.h"

// Outline items and page labels. Every outline link is a handle that shares
// its record: reading an item follows no reference, so loops in the links
// cost nothing here; whoever walks the outline keeps its own visited set.

namespace Zorvane::Folian::ADP {

// The outline root and every item (one class: the root uses a subset of the
// keys). "Type" is a plain member, never checked; "SE" is dropped; "C" is
// strict; "Count" is kept as read.
class Dictionary_Outline : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Outline)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Dictionary_Outline> First;
    SwapablePtr<Dictionary_Outline> Last;
    SwapablePtr<Integer> Count;
    SwapablePtr<TextString> Title;
    SwapablePtr<Dictionary_Outline> Parent;
    SwapablePtr<Dictionary_Outline> Prev;
    SwapablePtr<Dictionary_Outline> Next;
    // "Dest" in the one form its value has: an explicit destination, a
    // name or a string.
    SwapablePtr<Destination> Dest;
    SwapablePtr<Name> DestName;
    SwapablePtr<ByteString> DestString;
    SwapablePtr<Dictionary_Action> A;
    std::vector<double> C;
    std::uint32_t F = 0;
};

// One page-label range: style, prefix and first number. "Type" absent or
// "PageLabel" (the constructor raises on another); written always.
class Dictionary_PageLabel : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_PageLabel)
    static constexpr bool kUncheckedFactory = true;
    enum Style : std::int32_t { None = 0, Decimal = 1, UpperRoman = 2, LowerRoman = 3, UpperLetters = 4, LowerLetters = 5 };
    Style S = None;
    SwapablePtr<TextString> P;
    std::uint32_t St = 1;
};

} // namespace Zorvane::Folian::ADP
