#pragma once

#include <cstddef>
#include <cstdint>

#include "folian/testing/FuzzEntry.h"

// The renderer's fuzz entry as a plain function over bytes: its libFuzzer
// executable (PLOTMERE_FUZZ) calls it, and the folder's regression replay
// runs every stored input of folian/regressions/render/ through it.
namespace Zorvane::Folian::DAL::Rendering::Testing {

// Once per process: the access layer as the library has it in use.
void InitializeRenderForFuzzing();
// The input (at most 64 KB) as the content of a page with a font, a
// graphics state, a tiling pattern and a form, rendered on 64 x 64 RGB and
// CMYK-with-alpha targets; the library's own errors are caught.
void FuzzRender(const std::uint8_t* data, std::size_t size);

const Folian::Testing::FuzzEntry* RenderFuzzEntriesBegin();
const Folian::Testing::FuzzEntry* RenderFuzzEntriesEnd();

} // namespace Zorvane::Folian::DAL::Rendering::Testing
