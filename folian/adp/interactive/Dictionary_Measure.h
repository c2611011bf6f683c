#pragma once

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/cos/Names.h"

// Fixed print and measure dictionaries: read and written back, applied to
// nothing.

namespace Zorvane::Folian::ADP {

// "Type" "FixedPrint" required.
class Dictionary_FixedPrint : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_FixedPrint)
    static constexpr bool kUncheckedFactory = true;
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    double H = 0;
    double V = 0;
};

// "Type" absent or "Measure"; the entries beside "Subtype" are kept as
// read, written after it.
class Dictionary_Measure : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Measure)
    static constexpr bool kUncheckedFactory = true;
    std::string Subtype = "RL";
    // Every entry as read; those beside "Type" and "Subtype" are written.
    Detail::KeptEntries others;
};

} // namespace Zorvane::Folian::ADP
