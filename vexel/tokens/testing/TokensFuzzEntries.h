#pragma once

#include <cstddef>
#include <cstdint>

#include "folian/testing/FuzzEntry.h"

// The tokens' fuzz entry as a plain function over bytes: its libFuzzer
// executable (PLOTMERE_FUZZ) calls it and the tokens tests replay the stored
// inputs of folian/regressions/token_texts/ through it.
namespace Zorvane::Vexel::Testing {

using Folian::Testing::FuzzEntry;

// Glyph texts (the input as UTF-16 code units, two bytes each, little end
// first) as the drawers hand them on: each glyph's text (one unit, or a
// surrogate pair) through the Unicode clean-up under both settings of its
// options, the letter groups and accent composition of neighbouring units,
// the classification and quote remapping of every unit; then the raw and
// the cleaned texts through the URL test and the link detection of a text
// token, with the text's first half as the next token's. Never raises.
void FuzzTokenTexts(const std::uint8_t* data, std::size_t size);

const FuzzEntry* TokensFuzzEntriesBegin();
const FuzzEntry* TokensFuzzEntriesEnd();

} // namespace Zorvane::Vexel::Testing
