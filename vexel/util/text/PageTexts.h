#pragma once

#include <cstdint>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

// Where a link begins at or after start: the first "www.", else the first
// "http:", else the first "https:", else -1 (a start outside the text
// too). Callers pass lower-cased text. Never throws.
std::int32_t FindURLStart(const Quelm::WString& text, std::int32_t start);

// 0 for equal texts; for texts that differ only in their runs of digits
// '0'..'9' (the same number of runs at the same places), the number of runs
// that differ; -1 for anything else. The two ints are not used (the header
// and footer pass gives -1 and -1). Never throws.
std::int32_t ComparePageNumberTexts(const Quelm::WString& a, const Quelm::WString& b, std::int32_t, std::int32_t);

} // namespace Zorvane::Vexel
