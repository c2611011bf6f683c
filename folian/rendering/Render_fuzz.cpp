// libFuzzer entry point: a page's content rendered on RGB and CMYK-with-
// alpha targets. Built with PLOTMERE_FUZZ (see the README); the renderer's
// regression replay runs the same function.
#include <cstddef>
#include <cstdint>

#include "folian/rendering/testing/RenderFuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Zorvane::Folian::DAL::Rendering::Testing::InitializeRenderForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zorvane::Folian::DAL::Rendering::Testing::FuzzRender(data, size);
    return 0;
}
