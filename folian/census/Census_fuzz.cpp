// libFuzzer entry point: the census's typed document walk over a file's
// bytes. Built with PLOTMERE_FUZZ (see the README); the census's regression
// replay runs the same function.
#include <cstddef>
#include <cstdint>

#include "folian/census/testing/CensusFuzzEntries.h"
#include "folian/dal/module/testing/DalFuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The census walks the layers that the access layer's entries start.
    Zorvane::Folian::DAL::Testing::InitializeDalForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zorvane::Folian::Census::Testing::FuzzTypedWalk(data, size);
    return 0;
}
