/*
 * Turns an error number of the front end into its name by using the number as a table index.
 */
#include "tarsk/ErrorCodes.h"

#include <iterator>

namespace Zorvane::Tarsk {

const char* ErrorCodeName(std::uint32_t code)
{
    // The empty entry holds place 3, so that 4 to 8 still match their enum values.
    static const char* const kNames[] = {
        "Tarsk::ErrorCode::unknown",
        "Tarsk::ErrorCode::wrongParam",
        "Tarsk::ErrorCode::wrongFormat",
        "",
        "Tarsk::ErrorCode::unrecognizedFileType",
        "Tarsk::ErrorCode::itemNotFound",
        "Tarsk::ErrorCode::notInitialized",
        "Tarsk::ErrorCode::inconsistency",
        "Tarsk::ErrorCode::busy",
    };
    return code < std::size(kNames) ? kNames[code] : "";
}

} // namespace Zorvane::Tarsk
