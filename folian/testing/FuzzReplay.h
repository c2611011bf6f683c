#pragma once

#include "folian/testing/FuzzEntry.h"

// The replay of the stored crasher and hangs of folian/regressions/<entry>/
// through the function of each entry, each input in a child process of its
// own with a bound on its CPU time, so that a crash or a hang names its
// file. Each layer's tests replay the entries of its own table; the
// layout: <name>.bin or <name>.pdf, beside <name>.txt, one line saying what
// it caught.
namespace Zorvane::Folian::Testing {

// Replays every folder named by an entry of [begin, end) (as GoogleTest
// failures) and returns how many inputs it replayed.
int ReplayStoredInputs(const FuzzEntry* begin, const FuzzEntry* end);

// The same for a table of the layers above the low-level ones, each of
// whose entries must be named in kUpperLayerFuzzEntries (so that the
// low-level layers' check of the folders knows it).
int ReplayUpperLayerInputs(const FuzzEntry* begin, const FuzzEntry* end);

} // namespace Zorvane::Folian::Testing
