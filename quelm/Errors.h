#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane {

// The three upper vocabularies are declared here only so that IsLast can be
// overloaded on them; their name tables live with their own libraries, and
// only callers that test for one of their codes link that table.
namespace Folian {
enum ErrorCode : std::uint32_t;
const char* ErrorCodeName(std::uint32_t code);
} // namespace Folian
namespace Vexel {
enum ErrorCode : std::uint32_t;
const char* ErrorCodeName(std::uint32_t code);
} // namespace Vexel
namespace Tarsk {
enum class ErrorCode : std::uint32_t;
const char* ErrorCodeName(std::uint32_t code);
} // namespace Tarsk

namespace Quelm {

enum ErrorCode : std::uint32_t {
    wrongParam = 0,
    system = 1,
    notEnoughResources = 2,
    fileSystem = 3,
    notEnoughMemory = 4,
    wrongFormat = 5,
    itemNotFound = 6,
    itemAlreadyExists = 7,
    externalResourceNotFound = 8,
    inconsistency = 9,
    unknown = 10,
    notInitialized = 11,
    operationNotAvailable = 12,
    aborted = 13,
    javaScriptEngineFailure = 14,
};

// Never null: a number outside the vocabulary gives "".
const char* ErrorCodeName(std::uint32_t code);

// A code name with the data that came with it (from a converter).
struct ErrorData {
    ErrorData() = default;
    ErrorData(const char* code) : Code(code) {}
    ErrorData(std::string code) : Code(std::move(code)) {}
    ErrorData(ErrorCode code) : Code(ErrorCodeName(code)) {}

    std::string Code;
    WString Data1, Data2, Data3, Data4;
};

// One frame. Function always points at a string literal of the library.
struct Error {
    Error(const ErrorData& code, const char* function, int line,
          const WString& d1 = {}, const WString& d2 = {},
          const WString& d3 = {}, const WString& d4 = {});

    std::string Code;
    const char* Function = "";
    std::int32_t Line = 0;
    WString Data1, Data2, Data3, Data4;
};

// The exception of all own code, innermost frame first, outermost last.
class Errors : public std::vector<Error> {
public:
    Errors() = default;
    Errors(const ErrorData& code, const char* function, int line,
           const WString& d1 = {}, const WString& d2 = {},
           const WString& d3 = {}, const WString& d4 = {});

    Errors& Add(const ErrorData& code, const char* function, int line,
                const WString& d1 = {}, const WString& d2 = {},
                const WString& d3 = {}, const WString& d4 = {});

    bool HasErrors() const { return !empty(); }

    bool IsLast(ErrorCode code) const { return IsLastName(ErrorCodeName(code)); }
    bool IsLast(Folian::ErrorCode code) const { return IsLastName(Folian::ErrorCodeName(code)); }
    bool IsLast(Vexel::ErrorCode code) const { return IsLastName(Vexel::ErrorCodeName(code)); }
    bool IsLast(Tarsk::ErrorCode code) const { return IsLastName(Tarsk::ErrorCodeName(static_cast<std::uint32_t>(code))); }

    // Exact comparison of the last frame's code name.
    bool IsLastName(const char* name) const;
};

// The one raise helper: every failure of own code goes through here.
[[noreturn]] void Raise(const ErrorData& code, const char* function, int line,
                        const WString& d1 = {}, const WString& d2 = {},
                        const WString& d3 = {}, const WString& d4 = {});

// Rethrows a list (after Add) from a handler.
[[noreturn]] void Raise(const Errors& errors);

// Converters of outside errors. The errno numbering is the one the name
// table gives; a Linux errno is mapped onto it by ErrnoFromSystem.
ErrorData ErrnoToErrorData(int number);
const char* ErrnoName(int number);
int ErrnoFromSystem(int linuxErrno);
ErrorData StdExceptionToErrorData(const std::exception& e);
const char* StdExceptionTypeName(const std::exception& e);
ErrorData Win32ErrorToErrorData(std::uint32_t code);

} // namespace Quelm
} // namespace Zorvane
