/*
 * Builds the error lists that the library throws and turns foreign errors into the same form. An
 * Errors object is a list of frames, each with a code text, a place and up to four data strings;
 * Raise throws it by value and Add appends further frames. C run-time numbers, standard exceptions
 * and Windows system codes each have a converter that returns an ErrorData, which can then be
 * raised like the library's own codes. The C run-time part works in its own numbering, so Linux
 * errno values must pass through ErrnoFromSystem first.
 */
#include "quelm/Errors.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <ios>
#include <iterator>
#include <memory>
#include <new>
#include <regex>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <typeinfo>

#include "quelm/Format.h"

namespace Zorvane::Quelm {

// The position in the table is the code: 0 gives "Quelm::wrongParam" and 14 the last name, while
// 15 and above give an empty string. Inserting a name in the middle would shift the meaning of all
// codes after it.
const char* ErrorCodeName(std::uint32_t code)
{
    static const char* const kNames[] = {
        "Quelm::wrongParam",
        "Quelm::system",
        "Quelm::notEnoughResources",
        "Quelm::fileSystem",
        "Quelm::notEnoughMemory",
        "Quelm::wrongFormat",
        "Quelm::itemNotFound",
        "Quelm::itemAlreadyExists",
        "Quelm::externalResourceNotFound",
        "Quelm::inconsistency",
        "Quelm::unknown",
        "Quelm::notInitialized",
        "Quelm::operationNotAvailable",
        "Quelm::aborted",
        "Quelm::javaScriptEngineFailure",
    };
    return code < std::size(kNames) ? kNames[code] : "";
}

namespace {

// Puts the item into the first free data field. If the code already brought Data1, the first item
// lands in Data2. Empty items take no field, so later ones move up, and an item that finds all
// four fields taken is dropped.
void Place(Error& frame, const WString& item)
{
    if (item.empty())
        return;
    for (WString* field : {&frame.Data1, &frame.Data2, &frame.Data3, &frame.Data4}) {
        if (field->empty()) {
            *field = item;
            return;
        }
    }
}

} // namespace

// The data carried by the code comes first and the caller's items fill what is left, in order. A
// null function is stored as an empty string.
Error::Error(const ErrorData& code, const char* function, int line, const WString& d1, const WString& d2,
             const WString& d3, const WString& d4)
    : Code(code.Code),
      Function(function ? function : ""),
      Line(line),
      Data1(code.Data1),
      Data2(code.Data2),
      Data3(code.Data3),
      Data4(code.Data4)
{
    Place(*this, d1);
    Place(*this, d2);
    Place(*this, d3);
    Place(*this, d4);
}

Errors::Errors(const ErrorData& code, const char* function, int line, const WString& d1, const WString& d2,
               const WString& d3, const WString& d4)
{
    emplace_back(code, function, line, d1, d2, d3, d4);
}

// Appends a frame at the end, so the newest one is what IsLastName sees. Returning the list allows
// calls to be chained.
Errors& Errors::Add(const ErrorData& code, const char* function, int line, const WString& d1, const WString& d2,
                    const WString& d3, const WString& d4)
{
    emplace_back(code, function, line, d1, d2, d3, d4);
    return *this;
}

// False for an empty list, which is tested first because back() needs an element. A null name is
// read as an empty one, as a string_view must not be built from null.
bool Errors::IsLastName(const char* name) const
{
    return !empty() && back().Code == std::string_view(name ? name : "");
}

void Raise(const ErrorData& code, const char* function, int line, const WString& d1, const WString& d2,
           const WString& d3, const WString& d4)
{
    throw Errors(code, function, line, d1, d2, d3, d4);
}

// Throws a copy, so the caller's list is left as it was.
void Raise(const Errors& errors) { throw errors; }

// ---- C run-time error numbers ----

namespace {

struct ErrnoEntry {
    int number;
    const char* name;
};

// The numbering of the error names is the one stored texts and callers know;
// Linux numbers are mapped onto it in ErrnoFromSystem.
constexpr ErrnoEntry kErrnoNames[] = {
    {1, "EPERM"},           {2, "ENOENT"},         {3, "ESRCH"},          {4, "EINTR"},
    {5, "EIO"},             {6, "ENXIO"},          {7, "E2BIG"},          {8, "ENOEXEC"},
    {9, "EBADF"},           {10, "ECHILD"},        {12, "ENOMEM"},        {13, "EACCES"},
    {14, "EFAULT"},         {16, "EBUSY"},         {17, "EEXIST"},        {18, "EXDEV"},
    {19, "ENODEV"},         {20, "ENOTDIR"},       {21, "EISDIR"},        {22, "EINVAL"},
    {23, "ENFILE"},         {24, "EMFILE"},        {25, "ENOTTY"},        {27, "EFBIG"},
    {28, "ENOSPC"},         {29, "ESPIPE"},        {30, "EROFS"},         {31, "EMLINK"},
    {32, "EPIPE"},          {33, "EDOM"},          {34, "ERANGE"},        {36, "EDEADLK"},
    {38, "ENAMETOOLONG"},   {39, "ENOLCK"},        {40, "ENOSYS"},        {41, "ENOTEMPTY"},
    {42, "EILSEQ"},         {80, "STRUNCATE"},     {100, "EADDRINUSE"},   {101, "EADDRNOTAVAIL"},
    {102, "EAFNOSUPPORT"},  {103, "EALREADY"},     {104, "EBADMSG"},      {105, "ECANCELED"},
    {106, "ECONNABORTED"},  {107, "ECONNREFUSED"}, {108, "ECONNRESET"},   {109, "EDESTADDRREQ"},
    {110, "EHOSTUNREACH"},  {111, "EIDRM"},        {112, "EINPROGRESS"},  {113, "EISCONN"},
    {114, "ELOOP"},         {115, "EMSGSIZE"},     {116, "ENETDOWN"},     {117, "ENETRESET"},
    {118, "ENETUNREACH"},   {119, "ENOBUFS"},      {120, "ENODATA"},      {121, "ENOLINK"},
    {122, "ENOMSG"},        {123, "ENOPROTOOPT"},  {124, "ENOSR"},        {125, "ENOSTR"},
    {126, "ENOTCONN"},      {127, "ENOTRECOVERABLE"}, {128, "ENOTSOCK"},  {130, "EOPNOTSUPP"},
    {131, "EOTHER"},        {132, "EOVERFLOW"},    {133, "EOWNERDEAD"},   {134, "EPROTO"},
    {135, "EPROTONOSUPPORT"}, {136, "EPROTOTYPE"}, {137, "ETIME"},        {138, "ETIMEDOUT"},
    {139, "ETXTBSY"},       {140, "EWOULDBLOCK"},
};

// One pair, read in both directions: ErrnoFromSystem goes from Linux to the table's number,
// ErrnoMessage back again.
struct ErrnoMapping {
    int linuxNumber;
    int number;
};

// Linux numbers whose value differs from the table's numbering.
constexpr ErrnoMapping kFromLinux[] = {
    {EDEADLK, 36},       {ENAMETOOLONG, 38},  {ENOLCK, 39},         {ENOSYS, 40},
    {ENOTEMPTY, 41},     {EILSEQ, 42},        {EADDRINUSE, 100},    {EADDRNOTAVAIL, 101},
    {EAFNOSUPPORT, 102}, {EALREADY, 103},     {EBADMSG, 104},       {ECANCELED, 105},
    {ECONNABORTED, 106}, {ECONNREFUSED, 107}, {ECONNRESET, 108},    {EDESTADDRREQ, 109},
    {EHOSTUNREACH, 110}, {EIDRM, 111},        {EINPROGRESS, 112},   {EISCONN, 113},
    {ELOOP, 114},        {EMSGSIZE, 115},     {ENETDOWN, 116},      {ENETRESET, 117},
    {ENETUNREACH, 118},  {ENOBUFS, 119},      {ENODATA, 120},       {ENOLINK, 121},
    {ENOMSG, 122},       {ENOPROTOOPT, 123},  {ENOSR, 124},         {ENOSTR, 125},
    {ENOTCONN, 126},     {ENOTRECOVERABLE, 127}, {ENOTSOCK, 128},   {EOPNOTSUPP, 130},
    {EOVERFLOW, 132},    {EOWNERDEAD, 133},   {EPROTO, 134},        {EPROTONOSUPPORT, 135},
    {EPROTOTYPE, 136},   {ETIME, 137},        {ETIMEDOUT, 138},     {ETXTBSY, 139},
};

// The system message of a number in the table's numbering.
std::string ErrnoMessage(int number)
{
    // A number without a mapping is taken to be the same on Linux, as 2 (ENOENT) is.
    int linuxNumber = number;
    for (const ErrnoMapping& m : kFromLinux) {
        if (m.number == number) {
            linuxNumber = m.linuxNumber;
            break;
        }
    }
    // 80, 131 and 140 have no pair in kFromLinux. Linux uses 80 and 131 for other errors, so
    // asking the system would give an unrelated text; 140 is sent on as EWOULDBLOCK.
    if (number == 80)
        return "String was truncated";
    if (number == 131)
        return "Other error";
    if (number == 140)
        linuxNumber = EWOULDBLOCK;
    char buffer[256];
    // GNU strerror_r returns the text, possibly not in the buffer.
    const char* text = strerror_r(linuxNumber, buffer, sizeof buffer);
    // The text is copied into the returned string before buffer goes out of scope.
    return text ? text : "";
}

} // namespace

// Expects the table's numbering. Gaps such as 11 give an empty string, never null, so callers may
// test the first character.
const char* ErrnoName(int number)
{
    for (const ErrnoEntry& e : kErrnoNames) {
        if (e.number == number)
            return e.name;
    }
    return "";
}

// Needed because the same number can mean different errors: Linux 38 is ENOSYS, but 38 in the
// table is ENAMETOOLONG, so ENOSYS becomes 40. EAGAIN, equal to EWOULDBLOCK on Linux, has no pair
// and is handled first. Numbers without a pair are returned unchanged.
int ErrnoFromSystem(int linuxErrno)
{
    // Linux numbers 1 to 34 (but 11, EAGAIN, and 26) are the table's own.
    if (linuxErrno == EAGAIN)
        return 140;
    for (const ErrnoMapping& m : kFromLinux) {
        if (m.linuxNumber == linuxErrno)
            return m.number;
    }
    return linuxErrno;
}

// Takes a number in the table's numbering, so errno must be converted first. The code text is
// "STD::" and the number, followed by a name if there is one: 2 gets ":ENOENT", 11 gets nothing.
// The message goes into Data1.
ErrorData ErrnoToErrorData(int number)
{
    ErrorData data("STD::" + ToNarrowString(static_cast<long long>(number)));
    const char* name = ErrnoName(number);
    if (*name) {
        data.Code += ':';
        data.Code += name;
    }
    data.Data1 = ToWString(ErrnoMessage(number));
    return data;
}

// ---- standard exceptions ----

const char* StdExceptionTypeName(const std::exception& e)
{
    // On a reference to a polymorphic class, typeid gives the type of the object actually thrown.
    // The comparison is exact, so the order of the table does not matter, and a class derived from
    // a listed one but not listed itself gives an empty string.
    const std::type_info& t = typeid(e);
    struct Entry {
        const std::type_info& type;
        const char* name;
    };
    static const Entry kTypes[] = {
        {typeid(std::exception), "std::exception"},
        {typeid(std::logic_error), "std::logic_error"},
        {typeid(std::invalid_argument), "std::invalid_argument"},
        {typeid(std::domain_error), "std::domain_error"},
        {typeid(std::length_error), "std::length_error"},
        {typeid(std::out_of_range), "std::out_of_range"},
        {typeid(std::runtime_error), "std::runtime_error"},
        {typeid(std::range_error), "std::range_error"},
        {typeid(std::overflow_error), "std::overflow_error"},
        {typeid(std::underflow_error), "std::underflow_error"},
        {typeid(std::regex_error), "std::regex_error"},
        {typeid(std::system_error), "std::system_error"},
        {typeid(std::ios_base::failure), "std::ios_base::failure"},
        {typeid(std::bad_typeid), "std::bad_typeid"},
        {typeid(std::bad_cast), "std::bad_cast"},
        {typeid(std::bad_weak_ptr), "std::bad_weak_ptr"},
        {typeid(std::bad_function_call), "std::bad_function_call"},
        {typeid(std::bad_alloc), "std::bad_alloc"},
        {typeid(std::bad_array_new_length), "std::bad_array_new_length"},
        {typeid(std::bad_exception), "std::bad_exception"},
    };
    for (const Entry& entry : kTypes) {
        if (entry.type == t)
            return entry.name;
    }
    return "";
}

// The code is the type name, or "std::unknown" for a type not listed. Data1 holds details for
// regex_error and system_error only, and Data2 holds the what() text.
ErrorData StdExceptionToErrorData(const std::exception& e)
{
    const char* name = StdExceptionTypeName(e);
    ErrorData data(*name ? name : "std::unknown");
    const std::type_info& t = typeid(e);
    // Exact types again: std::ios_base::failure derives from std::system_error but does not enter
    // that branch, so it gets no Data1.
    if (t == typeid(std::regex_error)) {
        static const char* const kRegexNames[] = {
            "error_collate", "error_ctype",   "error_escape",     "error_backref", "error_brack",
            "error_paren",   "error_brace",   "error_badbrace",   "error_range",   "error_space",
            "error_badrepeat", "error_complexity", "error_stack", "error_parse",   "error_syntax",
        };
        // The downcast is valid because the type was just compared. The value indexes kRegexNames,
        // so 4 adds ":error_brack"; a value outside the table is reported as a number alone.
        const int code = static_cast<int>(static_cast<const std::regex_error&>(e).code());
        std::string text = ToNarrowString(static_cast<long long>(code));
        if (code >= 0 && code < static_cast<int>(std::size(kRegexNames))) {
            text += ':';
            text += kRegexNames[code];
        }
        data.Data1 = ToWString(text);
    } else if (t == typeid(std::system_error)) {
        const std::error_code& code = static_cast<const std::system_error&>(e).code();
        data.Data1 = ToWString(ToNarrowString(static_cast<long long>(code.value())) + ": " + code.message());
    }
    const char* what = e.what();
    // A null or empty text leaves Data2 as it is; building a std::string from null would be
    // undefined.
    if (what && *what)
        data.Data2 = ToWString(std::string(what));
    return data;
}

// ---- Windows system error codes ----

namespace {

// The few system codes the platform stand-ins report, with the texts the
// system gives them.
const char* Win32Message(std::uint32_t code)
{
    // Codes not listed get an empty text, which leaves the hex code as the only information in the
    // result.
    switch (code) {
    case 2: return "The system cannot find the file specified.";
    case 3: return "The system cannot find the path specified.";
    case 5: return "Access is denied.";
    case 6: return "The handle is invalid.";
    case 8: return "Not enough memory resources are available to process this command.";
    case 87: return "The parameter is incorrect.";
    case 122: return "The data area passed to a system call is too small.";
    case 126: return "The specified module could not be found.";
    case 161: return "The specified path is invalid.";
    case 234: return "More data is available.";
    case 259: return "No more data is available.";
    default: return "";
    }
}

} // namespace

// Always writes eight lower-case digits, so codes have a fixed width: 5 gives "W::00000005" and
// 122 gives "W::0000007a".
ErrorData Win32ErrorToErrorData(std::uint32_t code)
{
    static const char kHex[] = "0123456789abcdef";
    std::string name = "W::00000000";
    // The digits start at index 3, after "W::". The first pass shifts by 28 for the top four bits
    // and the last by 0.
    for (int i = 0; i < 8; ++i)
        name[3 + i] = kHex[(code >> (28 - 4 * i)) & 0xF];
    ErrorData data(std::move(name));
    data.Data1 = ToWString(std::string(Win32Message(code)));
    return data;
}

} // namespace Zorvane::Quelm
