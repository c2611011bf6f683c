#pragma once

#include <string>

namespace Zorvane::Quelm {

// Wide text is UTF-16 code units everywhere (surrogate pairs count as two);
// wchar_t is 4 bytes on Linux and never used.
using WChar = char16_t;
using WString = std::u16string;

} // namespace Zorvane::Quelm
