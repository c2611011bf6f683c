// libFuzzer entry point: DCT. Built with PLOTMERE_FUZZ (see the
// README); the regression replay test runs the same function.
#include <cstddef>
#include <cstdint>

#include "folian/filters/testing/FuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Zorvane::Folian::COS::Filter::Testing::InitializeForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zorvane::Folian::COS::Filter::Testing::FuzzDCT(data, size);
    return 0;
}
