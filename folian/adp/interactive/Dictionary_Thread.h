#pragma once

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/document/Dictionary_DocumentInformation.h"
#include "folian/adp/values/Values.h"

// Article threads and their beads. Beads form a cycle, so every link is a
// handle that shares the record and is loaded only when used: reading a
// thread or a bead follows no reference.

namespace Zorvane::Folian::ADP {

class Dictionary_Bead;
class Dictionary_Page;

// "Type" absent or "Thread" (the constructor raises otherwise); written
// always.
class Dictionary_Thread : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Thread)
    SwapablePtr<Dictionary_Bead> firstBead;
    SwapablePtr<Dictionary_DocumentInformation> threadInfo;
};

// "Type" absent or "Bead"; "R" is four numbers in array order, not
// normalised, written always.
class Dictionary_Bead : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_Bead)
    SwapablePtr<Dictionary_Thread> thread;
    SwapablePtr<Dictionary_Bead> next;
    SwapablePtr<Dictionary_Bead> previous;
    SwapablePtr<Dictionary_Page> page;
    double rect[4] = {0, 0, 0, 0};
};

} // namespace Zorvane::Folian::ADP
