// libFuzzer entry point: the object reader. Built with PLOTMERE_FUZZ (see the
// README); the regression replay test runs the same function.
#include <cstddef>
#include <cstdint>

#include "folian/cos/testing/CosFuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Zorvane::Folian::COS::Testing::InitializeCosForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zorvane::Folian::COS::Testing::FuzzObjectReader(data, size);
    return 0;
}
