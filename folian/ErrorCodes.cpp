/*
 * Turns the numeric codes of the PDF library into the names that error frames carry, and answers
 * questions about a list of frames by comparing those names. Both questions get their names from
 * ErrorCodeName, so its table is the one place where a number and its spelling meet.
 * LastErrorIsNot looks at the last frame alone, while IsDamagedInput goes through the whole list.
 */
#include "folian/ErrorCodes.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace Zorvane::Folian {

const char* ErrorCodeName(std::uint32_t code)
{
    // The code is the index, so the order must follow the ErrorCode enum exactly, and the empty
    // string holds place 0. ERR_PDF_SYNTAX is 19 and finds its name at kNames[19].
    static const char* const kNames[] = {
        "",
        "Folian::ERR_UNKNOWN",
        "Folian::ERR_NOT_IMPLEMENTED",
        "Folian::ERR_NOT_ENOUGH_MEMORY",
        "Folian::ERR_OUT_OF_RANGE",
        "Folian::ERR_INCONSISTENCY",
        "Folian::ERR_OBJECT_NOT_FOUND",
        "Folian::ERR_OBJECT_ALREADY_EXISTS",
        "Folian::ERR_WRONG_PARAM",
        "Folian::ERR_SMALL_BUFFER",
        "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
        "Folian::ERR_CANNOT_MAP_CHARACTER",
        "Folian::ERR_NOT_INITIALIZED",
        "Folian::ERR_NOT_ENOUGH_RESOURCES",
        "Folian::ERR_OBJECT_BUSY",
        "Folian::ERR_WRONG_FORMAT",
        "Folian::ERR_MISSING_RESOURCE",
        "Folian::ERR_RESOURCE_DAMAGED",
        "Folian::ERR_PDF_STRUCTURE",
        "Folian::ERR_PDF_SYNTAX",
        "Folian::ERR_PDF_OBJECT_DAMAGED",
        "Folian::ERR_PDF_RESOURCE_DAMAGED",
        "Folian::ERR_PDF_STREAM_CORRUPTED",
        "Folian::ERR_PDF_UNSUPPORTED_FEATURE",
        "Folian::ERR_PDF_CRT_TABLE_FULL",
        "Folian::ERR_PDF_INCOMPATIBLE_VERSION",
        "Folian::ERR_PDF_WRONG_PASSWORD",
        "Folian::ERR_PDF_NO_SEC_HANDLER",
        "Folian::ERR_PDF_INCOMPATIBLE_SEC_HANDLER",
        "Folian::ERR_PS_STRUCTURE",
        "Folian::ERR_PS_SYNTAX",
        "Folian::ERR_PS_STACK_UNDERFLOW",
        "Folian::ERR_PS_STACK_OVERFLOW",
        "Folian::ERR_PS_TYPE_CHECK",
        "Folian::ERR_PS_RANGE_CHECK",
        "Folian::ERR_PS_UNDEFINED_RESULT",
        "Folian::ERR_IMG_UNRECOGNIZED_FORMAT",
        "Folian::ERR_FILE_OPEN",
        "Folian::ERR_FILE_SAVE",
        "Folian::ERR_FILE_CREATE",
        "Folian::ERR_FILE_IO",
        "Folian::ERR_FILE_READ_ONLY",
        "Folian::ERR_FILE_NOT_OPEN",
        "Folian::ERR_MM_GENERAL_FAILURE",
        "Folian::ERR_MM_INCONSISTENCY",
        "Folian::ERR_FORM_NO_DATA",
    };
    // The table has 46 entries, so 45 is the last code with a name; the bound follows the table
    // when a name is appended.
    return code < std::size(kNames) ? kNames[code] : "";
}

bool LastErrorIsNot(const Quelm::Errors& errors, std::uint32_t code)
{
    // The empty test must come first, since back() needs at least one frame.
    return errors.empty() || errors.back().Code != ErrorCodeName(code);
}

bool IsDamagedInput(const Quelm::Errors& errors)
{
    // Names from both libraries are listed because one list of frames can mix them. A code that is
    // not here counts as damage, so a new code for a failure that is not the input's fault has to
    // be added. The array is built once, on the first call.
    static const std::string kNotDamage[] = {
        ErrorCodeName(ERR_NOT_ENOUGH_MEMORY),
        ErrorCodeName(ERR_NOT_ENOUGH_RESOURCES),
        ErrorCodeName(ERR_INCONSISTENCY),
        ErrorCodeName(ERR_MM_INCONSISTENCY),
        ErrorCodeName(ERR_MM_GENERAL_FAILURE),
        ErrorCodeName(ERR_NOT_INITIALIZED),
        ErrorCodeName(ERR_OBJECT_BUSY),
        ErrorCodeName(ERR_FILE_IO),
        Quelm::ErrorCodeName(Quelm::notEnoughMemory),
        Quelm::ErrorCodeName(Quelm::notEnoughResources),
        Quelm::ErrorCodeName(Quelm::inconsistency),
        Quelm::ErrorCodeName(Quelm::notInitialized),
        Quelm::ErrorCodeName(Quelm::system),
        Quelm::ErrorCodeName(Quelm::fileSystem),
        Quelm::ErrorCodeName(Quelm::aborted),
    };
    if (errors.empty())
        return false;
    // One listed frame settles the answer, wherever it stands: a memory failure below a syntax
    // frame still gives false.
    for (const Quelm::Error& frame : errors)
        if (std::find(std::begin(kNotDamage), std::end(kNotDamage), frame.Code) != std::end(kNotDamage))
            return false;
    return true;
}

} // namespace Zorvane::Folian
