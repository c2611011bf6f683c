// libFuzzer entry point: CMap text read as an Encoding or a ToUnicode map,
// then looked up. Built with PLOTMERE_FUZZ (see the README); the access
// layer's regression replay runs the same function.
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
    Zorvane::Folian::DAL::Testing::FuzzCMap(data, size);
    return 0;
}
