// libFuzzer entry point: an options file read into a property tree and
// loaded as a template. Built with PLOTMERE_FUZZ (see the README); the
// options tests replay the stored inputs through the same function.
#include <cstddef>
#include <cstdint>

#include "vexel/options/testing/OptionsFuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Zorvane::Vexel::Testing::InitializeOptionsForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zorvane::Vexel::Testing::FuzzOptionsXml(data, size);
    return 0;
}
