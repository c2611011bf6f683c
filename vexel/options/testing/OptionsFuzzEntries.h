#pragma once

#include <cstddef>
#include <cstdint>

#include "folian/testing/FuzzEntry.h"

// The options reader's fuzz entry as a plain function over bytes: its
// libFuzzer executable (PLOTMERE_FUZZ) calls it and the options tests replay
// the stored inputs of folian/regressions/options_xml/ through it. Only the
// library's own errors are caught.
namespace Zorvane::Vexel::Testing {

using Folian::Testing::FuzzEntry;

// Once per process: the base module as the library has it in use.
void InitializeOptionsForFuzzing();

// The input as an options file (a template), read into a property tree and
// loaded by its root element.
void FuzzOptionsXml(const std::uint8_t* data, std::size_t size);

const FuzzEntry* OptionsFuzzEntriesBegin();
const FuzzEntry* OptionsFuzzEntriesEnd();

} // namespace Zorvane::Vexel::Testing
