#pragma once

#include <cstddef>
#include <cstdint>

#include "folian/testing/FuzzEntry.h"

// The tokens layer's fuzz entries as plain functions over bytes, in one
// table: the libFuzzer executables (PLOTMERE_FUZZ) call one each and the
// tokens tests replay the stored inputs of folian/regressions/<name>/
// through them. Only the library's own errors are caught.
namespace Zorvane::Vexel::Testing {

using Folian::Testing::FuzzEntry;

// Glyph texts (the input as UTF-16 code units, two bytes each, little end
// first) through the URL test and the link detection of a text token, with
// the input's first half as the next token's text. Never raises.
void FuzzTokenTexts(const std::uint8_t* data, std::size_t size);

// A page's glyph stream into a tokenizer: the first two bytes choose the
// switches and options, then every 12 bytes are one step (a glyph, a
// finished non-text token, a vertical line, the end of the page, the
// page's deletion, an overlap target or a region marking). Coordinates and
// sizes come from tables that hold NaN, the infinities and 1e-6 to 1e9
// beside ordinary values. Aborts when the chain is left broken.
void FuzzGlyphStream(const std::uint8_t* data, std::size_t size);

const FuzzEntry* TokensFuzzEntriesBegin();
const FuzzEntry* TokensFuzzEntriesEnd();

} // namespace Zorvane::Vexel::Testing
