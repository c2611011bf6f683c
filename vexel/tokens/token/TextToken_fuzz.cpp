// libFuzzer entry point: glyph texts through the URL test and the link
// detection of text tokens. Built with PLOTMERE_FUZZ (see the README).
#include <cstddef>
#include <cstdint>

#include "vexel/tokens/testing/TokensFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zorvane::Vexel::Testing::FuzzTokenTexts(data, size);
    return 0;
}
