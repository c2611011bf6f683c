#pragma once

#include <exception>

#include "quelm/Errors.h"
#include "tarsk/ErrorCodes.h"
#include "tarsk/codes/ToErrorCode.h"

namespace Zorvane::Tarsk {

// The one boundary of every export: runs `work` and answers its result
// code. A Quelm::Errors maps by its last frame; a standard exception
// becomes one frame of its type name under `function` (5001); anything
// else "Tarsk::ErrorCode::unknown" (1). Nothing leaves it, not even a
// failure to build the frame when memory has run out.
template <class Work>
int Trap(const char* function, Work&& work) noexcept
{
    try {
        work();
        return 0;
    } catch (const Quelm::Errors& errors) {
        return ToErrorCode(errors);
    } catch (const std::exception& e) {
        try {
            return ToErrorCode(Quelm::Errors(Quelm::StdExceptionToErrorData(e), function, 2));
        } catch (...) {
            return 5001;
        }
    } catch (...) {
        try {
            return ToErrorCode(Quelm::Errors(MakeErrorData(ErrorCode::unknown), function, 3));
        } catch (...) {
            return 1;
        }
    }
}

} // namespace Zorvane::Tarsk
