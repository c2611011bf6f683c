#pragma once

#include <cstddef>
#include <cstdint>

#include "folian/testing/FuzzEntry.h"

// The census's fuzz entry as a plain function over bytes, in a table of its
// own (the census stands above the access layer, whose table cannot reach
// it): its libFuzzer executable (PLOTMERE_FUZZ) calls it, and the census's
// regression replay runs every stored input of folian/regressions/<name>/
// through it.
namespace Zorvane::Folian::Census::Testing {

using Folian::Testing::FuzzEntry;

// The typed document walk of the corpus probe (WalkCensus) over the input's
// bytes, under lowered limits. WalkCensus raises nothing of the library's
// own, so nothing is caught here: whatever escapes is a finding.
void FuzzTypedWalk(const std::uint8_t* data, std::size_t size);

const FuzzEntry* CensusFuzzEntriesBegin();
const FuzzEntry* CensusFuzzEntriesEnd();

} // namespace Zorvane::Folian::Census::Testing
