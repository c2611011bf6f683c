/*
 * Checks the wide text of numbers and strings and the imbuing of streams, both in the normal
 * locale and under one with a decimal comma and grouping dots. The number cases come from one
 * shared table, so the same values are tested in both settings.
 */
#include "quelm/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>

#include "quelm/Module.h"
#include "quelm/testing/CommaLocale.h"

namespace Zorvane {
namespace {

using Quelm::WString;

struct NumberCase {
    const char* name;
    WString text;
    WString expected;
};

// A function and not a constant, because the conversions run while the table is built: each call
// shows the result under the locale in force at that moment.
std::vector<NumberCase> NumberCases()
{
    // The doubles cover both sides of the switch in notation: 1e15 needs an exponent at 15 digits,
    // 123456789012345 does not, and 0.00001 is small enough to get one.
    return {
        {"true", ToWString(true), u"1"},
        {"false", ToWString(false), u"0"},
        {"uint8 65 is a number", ToWString(static_cast<std::uint8_t>(65)), u"65"},
        {"uint8 255", ToWString(static_cast<std::uint8_t>(255)), u"255"},
        {"int8 -5", ToWString(static_cast<std::int8_t>(-5)), u"-5"},
        {"uint16 max", ToWString(static_cast<std::uint16_t>(65535)), u"65535"},
        {"int min", ToWString(std::numeric_limits<std::int32_t>::min()), u"-2147483648"},
        {"uint32 max", ToWString(std::numeric_limits<std::uint32_t>::max()), u"4294967295"},
        {"int64 1000000001", ToWString(static_cast<std::int64_t>(1000000001)), u"1000000001"},
        {"int64 -1000000001", ToWString(static_cast<std::int64_t>(-1000000001)), u"-1000000001"},
        {"int64 1e18+1", ToWString(static_cast<std::int64_t>(1000000000000000001LL)), u"1000000000000000001"},
        {"int64 min", ToWString(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808"},
        {"uint64 max", ToWString(std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615"},
        {"long long", ToWString(-7LL), u"-7"},
        {"0.1", ToWString(0.1), u"0.1"},
        {"1/3", ToWString(1.0 / 3.0), u"0.333333333333333"},
        {"1e20", ToWString(1e20), u"1e+20"},
        {"100", ToWString(100.0), u"100"},
        {"0.00001", ToWString(0.00001), u"1e-05"},
        {"12", ToWString(12.0), u"12"},
        {"0", ToWString(0.0), u"0"},
        {"-2.5", ToWString(-2.5), u"-2.5"},
        {"1e15", ToWString(1e15), u"1e+15"},
        {"123456789012345", ToWString(123456789012345.0), u"123456789012345"},
        {"1e-300", ToWString(1e-300), u"1e-300"},
    };
}

TEST(ToWString, NumbersInTheClassicForm)
{
    for (const NumberCase& c : NumberCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(ToWString, NumbersIgnoreTheProcessLocale)
{
    const std::vector<NumberCase> before = NumberCases();
    Quelm::Testing::CommaLocale comma;
    // Built while comma is alive, so these texts are made under its locale; they must still equal
    // the literals of the first table.
    const std::vector<NumberCase> after = NumberCases();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        EXPECT_EQ(after[i].text, before[i].expected);
    }
    // Would show both a grouping mark and a decimal comma if the locale leaked in.
    EXPECT_EQ(ToWString(1234567.5), u"1234567.5");
}

TEST(ToWString, Strings)
{
    EXPECT_EQ(ToWString(std::string("\xE9")), WString(1, u'\u00E9'));
    // The explicit length keeps the embedded NUL, which a plain literal would end at.
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(ToWString(withNul), WString(u"a\0b", 3));
    EXPECT_EQ(ToWString(std::string()), u"");
    // The cast picks the overload; a bare nullptr would fit both pointer types.
    EXPECT_EQ(ToWString(static_cast<const Quelm::WChar*>(nullptr)), u"");
    EXPECT_EQ(ToWString(u"wide"), u"wide");
    EXPECT_EQ(ToWString(WString(u"copy")), u"copy");
    EXPECT_EQ(ToWString("literal"), u"literal"); // not the bool overload
    EXPECT_EQ(ToWString(static_cast<const char*>(nullptr)), u"");
}

TEST(ImbueClassicLocale, StreamsFormatClassicallyUnderAnyGlobalLocale)
{
    Quelm::Testing::CommaLocale comma;
    // A stream takes the global locale when it is constructed, so this one serves as the control
    // that the comma locale really is active.
    std::ostringstream plain;
    plain << 1234.5;
    EXPECT_EQ(plain.str(), "1.234,5"); // the global locale is in force
    std::ostringstream classic;
    Quelm::ImbueClassicLocale(classic);
    classic << 1234.5 << ' ' << 1000000;
    EXPECT_EQ(classic.str(), "1234.5 1000000");
    EXPECT_EQ(GetProducerString(), "Zorvane Inc. PDF Library 3.0.18");
}

} // namespace
} // namespace Zorvane
