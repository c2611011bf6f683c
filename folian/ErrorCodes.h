#pragma once

#include <cstdint>

#include "quelm/Errors.h"

namespace Zorvane::Folian {

// The PDF library's error vocabulary; every raise site of the PDF library
// takes its frame's code name from ErrorCodeName.
enum ErrorCode : std::uint32_t {
    ERR_UNKNOWN = 1,
    ERR_NOT_IMPLEMENTED = 2,
    ERR_NOT_ENOUGH_MEMORY = 3,
    ERR_OUT_OF_RANGE = 4,
    ERR_INCONSISTENCY = 5,
    ERR_OBJECT_NOT_FOUND = 6,
    ERR_OBJECT_ALREADY_EXISTS = 7,
    ERR_WRONG_PARAM = 8,
    ERR_SMALL_BUFFER = 9,
    ERR_OBJ_NOT_SUPPORTED_OPERATION = 10,
    ERR_CANNOT_MAP_CHARACTER = 11,
    ERR_NOT_INITIALIZED = 12,
    ERR_NOT_ENOUGH_RESOURCES = 13,
    ERR_OBJECT_BUSY = 14,
    ERR_WRONG_FORMAT = 15,
    ERR_MISSING_RESOURCE = 16,
    ERR_RESOURCE_DAMAGED = 17,
    ERR_PDF_STRUCTURE = 18,
    ERR_PDF_SYNTAX = 19,
    ERR_PDF_OBJECT_DAMAGED = 20,
    ERR_PDF_RESOURCE_DAMAGED = 21,
    ERR_PDF_STREAM_CORRUPTED = 22,
    ERR_PDF_UNSUPPORTED_FEATURE = 23,
    ERR_PDF_CRT_TABLE_FULL = 24,
    ERR_PDF_INCOMPATIBLE_VERSION = 25,
    ERR_PDF_WRONG_PASSWORD = 26,
    ERR_PDF_NO_SEC_HANDLER = 27,
    ERR_PDF_INCOMPATIBLE_SEC_HANDLER = 28,
    ERR_PS_STRUCTURE = 29,
    ERR_PS_SYNTAX = 30,
    ERR_PS_STACK_UNDERFLOW = 31,
    ERR_PS_STACK_OVERFLOW = 32,
    ERR_PS_TYPE_CHECK = 33,
    ERR_PS_RANGE_CHECK = 34,
    ERR_PS_UNDEFINED_RESULT = 35,
    ERR_IMG_UNRECOGNIZED_FORMAT = 36,
    ERR_FILE_OPEN = 37,
    ERR_FILE_SAVE = 38,
    ERR_FILE_CREATE = 39,
    ERR_FILE_IO = 40,
    ERR_FILE_READ_ONLY = 41,
    ERR_FILE_NOT_OPEN = 42,
    ERR_MM_GENERAL_FAILURE = 43,
    ERR_MM_INCONSISTENCY = 44,
    ERR_FORM_NO_DATA = 45,
};

// Never null: 0 and every number above 45 give "".
const char* ErrorCodeName(std::uint32_t code);

// True when the list is empty or its last (outermost) frame is not the
// code: catch handlers swallow one expected code and rethrow the rest.
bool LastErrorIsNot(const Quelm::Errors& errors, std::uint32_t code);

inline Quelm::ErrorData MakeErrorData(ErrorCode code) { return Quelm::ErrorData(ErrorCodeName(code)); }

// True when a failure says that the input is damaged, the only failures a
// reader may be lenient about (take a default, search instead of trust,
// fall back to another decoder). Damage shows under many codes (syntax,
// structure, a read past the end as a wrong parameter, a codec kit's
// unknown status); what is never damage is a short list: running out of
// memory or another resource, an inconsistency of our own state, a module
// not initialised, and an I/O failure. A list holding any of those in any
// frame is not damage, and neither is an empty one.
bool IsDamagedInput(const Quelm::Errors& errors);

// Raises one frame of this vocabulary through the base library's helper.
[[noreturn]] inline void Raise(ErrorCode code, const char* function, int line,
                               const Quelm::WString& d1 = {}, const Quelm::WString& d2 = {},
                               const Quelm::WString& d3 = {}, const Quelm::WString& d4 = {})
{
    Quelm::Raise(MakeErrorData(code), function, line, d1, d2, d3, d4);
}

} // namespace Zorvane::Folian
