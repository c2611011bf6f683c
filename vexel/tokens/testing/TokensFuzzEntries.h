#pragma once

#include <cstddef>
#include <cstdint>

namespace Zorvane::Vexel::Testing {

// Glyph texts (the input as UTF-16 code units, two bytes each, little end
// first) through the URL test and the link detection of a text token, with
// the input's first half as the next token's text. Never raises.
void FuzzTokenTexts(const std::uint8_t* data, std::size_t size);

} // namespace Zorvane::Vexel::Testing
