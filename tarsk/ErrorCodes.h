#pragma once

#include <cstdint>

#include "quelm/Errors.h"

namespace Zorvane::Tarsk {

// The front end's error vocabulary (3 is not used).
enum class ErrorCode : std::uint32_t {
    unknown = 0,
    wrongParam = 1,
    wrongFormat = 2,
    unrecognizedFileType = 4,
    itemNotFound = 5,
    notInitialized = 6,
    inconsistency = 7,
    busy = 8,
};

// Never null: a number outside the vocabulary gives "".
const char* ErrorCodeName(std::uint32_t code);

inline Quelm::ErrorData MakeErrorData(ErrorCode code)
{
    return Quelm::ErrorData(ErrorCodeName(static_cast<std::uint32_t>(code)));
}

[[noreturn]] inline void Raise(ErrorCode code, const char* function, int line,
                               const Quelm::WString& d1 = {}, const Quelm::WString& d2 = {},
                               const Quelm::WString& d3 = {}, const Quelm::WString& d4 = {})
{
    Quelm::Raise(MakeErrorData(code), function, line, d1, d2, d3, d4);
}

} // namespace Zorvane::Tarsk
