// libFuzzer entry point: a calculator function's program evaluated on a few
// tuples. Built with PLOTMERE_FUZZ (see the README); the access layer's
// regression replay runs the same function.
#include <cstddef>
#include <cstdint>

#include "folian/dal/module/testing/DalFuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Zorvane::Folian::DAL::Testing::InitializeDalForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zorvane::Folian::DAL::Testing::FuzzCalculator(data, size);
    return 0;
}
