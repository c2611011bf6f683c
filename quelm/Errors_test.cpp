/*
 * Pins down how failures turn into named frames: the code-name lookup, the order in which data
 * items fill a frame, how an Errors list grows and is rethrown, and the converters from errno,
 * standard exceptions and Win32 codes. Expected names and numbers are mostly written out as
 * literals, so a renamed or renumbered code fails here. The list tests look at the newest frame,
 * because IsLast compares that frame's name alone.
 */
#include "quelm/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <ios>
#include <memory>
#include <new>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "quelm/testing/ErrorAssert.h"

namespace Zorvane::Quelm {
namespace {

// Codes 0 to 14 have names and 15 is the first without one. The cast of -1 gives 4294967295, so
// the lookup has to hold for the largest possible number too.
TEST(ErrorCodeName, NamesEveryCodeAndNothingElse)
{
    EXPECT_STREQ(ErrorCodeName(0), "Quelm::wrongParam");
    EXPECT_STREQ(ErrorCodeName(8), "Quelm::externalResourceNotFound");
    EXPECT_STREQ(ErrorCodeName(14), "Quelm::javaScriptEngineFailure");
    EXPECT_STREQ(ErrorCodeName(15), "");
    EXPECT_STREQ(ErrorCodeName(static_cast<std::uint32_t>(-1)), "");
    // With position 0, rfind can match only at the start, so a result of 0 means the name begins
    // with the prefix.
    for (std::uint32_t c = 0; c <= 14; ++c)
        EXPECT_EQ(std::string(ErrorCodeName(c)).rfind("Quelm::", 0), 0u) << c;
}

TEST(Error, DataItemsFillTheFirstEmptyFields)
{
    // Empty items are skipped rather than kept as gaps: "", two, three, "" must land as Data1 =
    // two and Data2 = three.
    const Error f(ErrorData("Quelm::wrongParam"), "Zorvane::Quelm::X", 7, u"", u"two", u"three", u"");
    EXPECT_EQ(f.Code, "Quelm::wrongParam");
    EXPECT_STREQ(f.Function, "Zorvane::Quelm::X");
    EXPECT_EQ(f.Line, 7);
    EXPECT_EQ(f.Data1, u"two");
    EXPECT_EQ(f.Data2, u"three");
    EXPECT_TRUE(f.Data3.empty());
    EXPECT_TRUE(f.Data4.empty());
}

TEST(Error, ConverterDataComesFirstAndAFifthItemIsDropped)
{
    // The text of code 5 takes Data1 and pushes a, b and c down one field, which leaves no room
    // for d. Without that text a would land in Data1, so the test stops at once if it is missing.
    const ErrorData code = Win32ErrorToErrorData(5);
    ASSERT_FALSE(code.Data1.empty());
    const Error f(code, "Zorvane::Quelm::X", 1, u"a", u"b", u"c", u"d");
    EXPECT_EQ(f.Data1, code.Data1);
    EXPECT_EQ(f.Data2, u"a");
    EXPECT_EQ(f.Data3, u"b");
    EXPECT_EQ(f.Data4, u"c");

    ErrorData full("Quelm::unknown");
    full.Data1 = u"1";
    full.Data2 = u"2";
    full.Data3 = u"3";
    full.Data4 = u"4";
    // The converter data already hold all four fields, so x to w are dropped and nothing is
    // overwritten.
    const Error g(full, "F", 2, u"x", u"y", u"z", u"w");
    EXPECT_EQ(g.Data4, u"4");
}

TEST(Errors, AddAppendsTheOutermostFrameThatIsLastTests)
{
    Errors e(wrongParam, "Zorvane::Quelm::Inner", 10);
    EXPECT_TRUE(e.HasErrors());
    EXPECT_TRUE(e.IsLast(wrongParam));
    Errors& same = e.Add(fileSystem, "Zorvane::Quelm::Outer", 20, u"path");
    EXPECT_EQ(&same, &e);
    // This must stop the test on failure, since e[1] is indexed below.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(e.IsLast(fileSystem));
    EXPECT_FALSE(e.IsLast(wrongParam));
    EXPECT_EQ(e[1].Data1, u"path");

    const Errors copy = e;
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0].Code, "Quelm::wrongParam");
}

TEST(Errors, EmptyListMatchesNothing)
{
    const Errors e;
    EXPECT_FALSE(e.HasErrors());
    // The loop runs one past the vocabulary. Code 15 has the name "", and an empty list must not
    // match even that.
    for (std::uint32_t c = 0; c <= 15; ++c)
        EXPECT_FALSE(e.IsLast(static_cast<ErrorCode>(c)));
}

TEST(Errors, ACodeOutsideTheVocabularyMatchesOnlyAnEmptyName)
{
    // Code 99 has the name "", equal to this frame's empty code, so the exact comparison succeeds.
    // The second list has a real name and must not match.
    Errors e(ErrorData(""), "F", 1);
    EXPECT_TRUE(e.IsLast(static_cast<ErrorCode>(99)));
    Errors f(ErrorData("STD::2:ENOENT"), "F", 1);
    EXPECT_FALSE(f.IsLast(static_cast<ErrorCode>(99)));
}

TEST(Raise, ThrowsOneFrameAndRethrowKeepsTheList)
{
    const Errors e = Testing::CatchErrors([] { Raise(wrongFormat, "Zorvane::Quelm::Str2Int", 22, u"d1"); });
    ASSERT_EQ(e.size(), 1u);
    EXPECT_TRUE(Testing::IsFrame(e, "Quelm::wrongFormat", "Zorvane::Quelm::Str2Int", 22));
    EXPECT_EQ(e.back().Data1, u"d1");

    const Errors wrapped = Testing::CatchErrors([] {
        try {
            Raise(wrongFormat, "Inner", 1);
        } catch (Errors& inner) {
            // The handler catches by non-const reference so that Add can extend the caught list
            // before it is raised again.
            inner.Add(aborted, "Outer", 2);
            Raise(inner);
        }
    });
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_TRUE(wrapped.IsLast(aborted));
}

TEST(ErrnoToErrorData, BuildsTheNameAndTheSystemText)
{
    // Numbers are the table's, not Linux's. Those without a name, such as 11 and 129, give the
    // bare number with no trailing colon, and a negative one keeps its sign.
    struct Case {
        int number;
        const char* code;
    } cases[] = {
        {2, "STD::2:ENOENT"}, {11, "STD::11"}, {129, "STD::129"}, {38, "STD::38:ENAMETOOLONG"},
        {140, "STD::140:EWOULDBLOCK"}, {-4, "STD::-4"}, {80, "STD::80:STRUNCATE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const ErrorData d = ErrnoToErrorData(c.number);
        EXPECT_EQ(d.Code, c.code);
        EXPECT_TRUE(d.Data2.empty());
    }
    const ErrorData enoent = ErrnoToErrorData(2);
    // Building the UTF-16 string from the byte range widens each byte on its own, which is correct
    // only for ASCII messages.
    const std::string expected = std::strerror(ENOENT);
    EXPECT_EQ(enoent.Data1, std::u16string(expected.begin(), expected.end()));
    // The table's 38 is Linux's ENAMETOOLONG (36): the text follows the name.
    const std::string tooLong = std::strerror(ENAMETOOLONG);
    EXPECT_EQ(ErrnoToErrorData(38).Data1, std::u16string(tooLong.begin(), tooLong.end()));
}

TEST(ErrnoFromSystem, MapsLinuxNumbersOntoTheTable)
{
    EXPECT_EQ(ErrnoFromSystem(ENOENT), 2);
    EXPECT_EQ(ErrnoFromSystem(EACCES), 13);
    EXPECT_EQ(ErrnoFromSystem(ENAMETOOLONG), 38);
    // Linux gives EAGAIN and EWOULDBLOCK the same number, 11, and the table has that error as 140.
    // Passing 11 through unchanged would yield a code without a name.
    EXPECT_EQ(ErrnoFromSystem(EAGAIN), 140);
    EXPECT_EQ(ErrnoFromSystem(ELOOP), 114);
    EXPECT_EQ(ErrnoFromSystem(ETXTBSY), 139);
    // These two go through both functions and compare names, so the check does not depend on the
    // table's number.
    EXPECT_STREQ(ErrnoName(ErrnoFromSystem(EDEADLK)), "EDEADLK");
    EXPECT_STREQ(ErrnoName(ErrnoFromSystem(ENOTEMPTY)), "ENOTEMPTY");
}

// Derives from a listed type without being listed itself, which shows that a base class is not
// accepted as a match.
struct OwnError : std::runtime_error {
    OwnError() : std::runtime_error("own failure") {}
};

TEST(StdExceptionToErrorData, NamesTheExactDynamicType)
{
    struct Case {
        // Each case really throws, and the handler below catches by reference; catching by value
        // would slice the object and lose its dynamic type.
        std::function<void()> raise;
        const char* name;
    } cases[] = {
        {[] { throw std::exception(); }, "std::exception"},
        {[] { throw std::logic_error("x"); }, "std::logic_error"},
        {[] { throw std::invalid_argument("x"); }, "std::invalid_argument"},
        {[] { throw std::domain_error("x"); }, "std::domain_error"},
        {[] { throw std::length_error("x"); }, "std::length_error"},
        {[] { throw std::out_of_range("x"); }, "std::out_of_range"},
        {[] { throw std::runtime_error("x"); }, "std::runtime_error"},
        {[] { throw std::range_error("x"); }, "std::range_error"},
        {[] { throw std::overflow_error("x"); }, "std::overflow_error"},
        {[] { throw std::underflow_error("x"); }, "std::underflow_error"},
        {[] { throw std::regex_error(std::regex_constants::error_brack); }, "std::regex_error"},
        {[] { throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory)); },
         "std::system_error"},
        {[] { throw std::ios_base::failure("x"); }, "std::ios_base::failure"},
        {[] { throw std::bad_typeid(); }, "std::bad_typeid"},
        {[] { throw std::bad_cast(); }, "std::bad_cast"},
        {[] { throw std::bad_weak_ptr(); }, "std::bad_weak_ptr"},
        {[] { throw std::bad_function_call(); }, "std::bad_function_call"},
        {[] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {[] { throw std::bad_array_new_length(); }, "std::bad_array_new_length"},
        {[] { throw std::bad_exception(); }, "std::bad_exception"},
        {[] { throw OwnError(); }, "std::unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            // Reached only if nothing was thrown; otherwise such a case would pass unnoticed.
            ADD_FAILURE();
        } catch (const std::exception& e) {
            EXPECT_EQ(StdExceptionToErrorData(e).Code, c.name);
        }
    }
}

TEST(StdExceptionToErrorData, CarriesDetailsAndMessage)
{
    const OwnError own;
    ErrorData d = StdExceptionToErrorData(own);
    // An unlisted type has an empty type name here, while the converter reports it as std::unknown
    // and still keeps the message in Data2.
    EXPECT_STREQ(StdExceptionTypeName(own), "");
    EXPECT_TRUE(d.Data1.empty());
    EXPECT_EQ(d.Data2, u"own failure");

    const std::regex_error brack(std::regex_constants::error_brack);
    EXPECT_EQ(StdExceptionToErrorData(brack).Data1, u"4:error_brack");

    const std::system_error sys(std::error_code(2, std::generic_category()));
    // Taking the text from the category keeps the test independent of its wording; only the "2: "
    // prefix is fixed.
    const std::string message = std::generic_category().message(2);
    d = StdExceptionToErrorData(sys);
    EXPECT_EQ(d.Data1, u"2: " + std::u16string(message.begin(), message.end()));
    EXPECT_FALSE(d.Data2.empty());

    const std::exception plain;
    EXPECT_EQ(StdExceptionToErrorData(plain).Data2, u"std::exception");
}

TEST(Win32ErrorToErrorData, EightLowerCaseHexDigits)
{
    EXPECT_EQ(Win32ErrorToErrorData(5).Code, "W::00000005");
    EXPECT_EQ(Win32ErrorToErrorData(2).Code, "W::00000002");
    EXPECT_EQ(Win32ErrorToErrorData(0xDEADBEEF).Code, "W::deadbeef");
    // A number without a system text still gets its code; only Data1 stays empty.
    EXPECT_TRUE(Win32ErrorToErrorData(0xDEADBEEF).Data1.empty());
    EXPECT_EQ(Win32ErrorToErrorData(2).Data1, u"The system cannot find the file specified.");
    // Converter codes belong to no vocabulary.
    const Errors e(Win32ErrorToErrorData(2), "F", 1);
    EXPECT_FALSE(e.IsLast(wrongParam));
}

} // namespace
} // namespace Zorvane::Quelm
