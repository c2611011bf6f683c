#pragma once

#include <cstdint>

#include "vexel/templates/RecordReading.h"

// Shared steps of the 8.0 and 9.0 readers.
namespace Zorvane::Vexel::Records {

// A numbered choice of the older layouts: a 32-bit integer that must lie in
// low..high, else "Vexel::inconsistency" from StrToProp with the text.
inline std::int32_t ReadCode(const Quelm::WString& text, std::int32_t low, std::int32_t high)
{
    std::int32_t v = 0;
    StrToProp(text, v);
    if (v < low || v > high)
        Raise(inconsistency, "Zorvane::Vexel::StrToProp", 470, text);
    return v;
}

// A page number of a "PageRange" part: a whole integer of at least 1.
std::uint32_t ReadPageNumber(const Quelm::WString& text, const char* function);

} // namespace Zorvane::Vexel::Records
