#pragma once

#include "quelm/Errors.h"

namespace Zorvane::Tarsk {

// The result code of a caught list: 0 when empty, else the code of the last
// frame's name in the first vocabulary that has it (front end 1-9, base
// library 1001-1015, engine 3001-3039, PDF library 4001-4045), 5001 for a
// name of none (standard exceptions, system errors, the empty name).
// Changes nothing and never throws.
int ToErrorCode(const Quelm::Errors& errors) noexcept;

} // namespace Zorvane::Tarsk
