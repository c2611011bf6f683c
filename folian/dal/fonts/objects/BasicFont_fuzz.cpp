// libFuzzer entry point: a font program embedded in a font, its font object
// made and asked for every code. Built with PLOTMERE_FUZZ (see the README);
// the access layer's regression replay runs the same function.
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
    Zorvane::Folian::DAL::Testing::FuzzFontProgram(data, size);
    return 0;
}
