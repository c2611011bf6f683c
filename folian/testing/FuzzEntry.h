#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// One fuzz entry point as a plain function over bytes, named by its folder
// under folian/regressions. Each layer keeps a table of its own entries;
// the libFuzzer executables call one each and the layer's tests replay the
// stored inputs through them (FuzzReplay.h).
namespace Zorvane::Folian::Testing {

using FuzzFunction = void (*)(const std::uint8_t* data, std::size_t size);

struct FuzzEntry {
    const char* Name; // the folder name under folian/regressions
    FuzzFunction Run;
};

// The entries above the low-level layers, which their own tables hold and
// their own tests replay: the typed document walk, the CMap reader, font
// objects from a font program, the calculator functions, the options
// reader, the glyph texts of the tokens, the tokenizer's glyph streams, the
// DWG module's DXF reading and the page renderer.
inline constexpr std::string_view kUpperLayerFuzzEntries[] = {"typed_walk",  "cmap",        "font_program", "ps_calculator",
                                                              "options_xml", "token_texts", "glyph_stream", "dxf_to_dwg",
                                                              "render"};
inline bool IsFuzzEntryOfAnUpperLayer(std::string_view name)
{
    for (std::string_view entry : kUpperLayerFuzzEntries)
        if (entry == name)
            return true;
    return false;
}

} // namespace Zorvane::Folian::Testing
