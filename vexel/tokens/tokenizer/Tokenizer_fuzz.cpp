// libFuzzer entry point: glyph streams into a page's tokenizer. Built with
// PLOTMERE_FUZZ (see the README).
#include <cstddef>
#include <cstdint>

#include "vexel/tokens/testing/TokensFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Zorvane::Vexel::Testing::FuzzGlyphStream(data, size);
    return 0;
}
