/*
 * Runs the number parsers over tables of texts, then checks their failures, their independence
 * from the process locale and the resolution types. A parser guards a copy of the text, converts
 * it and compares the stop position with the text's length, so a failed parse still leaves the
 * converted prefix in the result. The tables therefore state a value for failing rows too. The
 * throwing forms sit on top of the testing forms, which decides which error frame a caller sees.
 */
#include "quelm/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "quelm/testing/CommaLocale.h"
#include "quelm/testing/ErrorAssert.h"

namespace Zorvane::Quelm {
namespace {

using Testing::CatchErrors;
using Testing::IsFrame;

// The parsers fetch their locale on each conversion and raise while the library is not
// initialised, so tests that parse run on this fixture.
class Numbers : public Testing::QuelmInit {};

struct IntCase {
    const char* text;
    int base;
    bool ok;
    std::int32_t value;
};

// For a failing row, value is what was read before the stop: "4x" stops after one of two
// characters and leaves 4. "99999999999" fits a 64-bit long and is then held at the 32-bit limit,
// while the 25-digit text already saturates inside strtol. Both count as success, because every
// character was consumed. "@" is the guard character itself and must still fail: nothing is
// converted, so the stop is at 0, not 1.
const IntCase kIntCases[] = {
    {"42", 10, true, 42},
    {"-7", 10, true, -7},
    {"+8", 10, true, 8},
    {" 42", 10, true, 42},
    {"\t\n\v\f\r 5", 10, true, 5},
    {"42 ", 10, false, 42},
    {"4 2", 10, false, 4},
    {"4x", 10, false, 4},
    {"ff", 16, true, 255},
    {"0xFF", 16, true, 255},
    {"0x", 16, false, 0},
    {"99999999999", 10, true, 2147483647},
    {"-99999999999", 10, true, -2147483647 - 1},
    {"9999999999999999999999999", 10, true, 2147483647},
    {"2147483648", 10, true, 2147483647},
    {"-2147483648", 10, true, -2147483647 - 1},
    {"010", 0, true, 8},
    {"0x10", 0, true, 16},
    {"-", 10, false, 0},
    {" ", 10, false, 0},
    {"@", 10, false, 0},
};

TEST_F(Numbers, Str2IntNarrowTable)
{
    for (const IntCase& c : kIntCases) {
        SCOPED_TRACE(c.text);
        // No row expects -1, so a parser that left the result untouched on failure would be
        // noticed.
        std::int32_t value = -1;
        EXPECT_EQ(Str2Int(std::string(c.text), nullptr, c.base, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(Numbers, Str2IntWideIsBaseTen)
{
    // The wide form ignores its base argument. Base 16 is passed on purpose: if it were used, "42"
    // would give 66. Rows for other bases have no wide counterpart and are skipped.
    for (const IntCase& c : kIntCases) {
        if (c.base != 10)
            continue;
        SCOPED_TRACE(c.text);
        const std::string narrow = c.text;
        std::int32_t value = -1;
        EXPECT_EQ(Str2Int(WString(narrow.begin(), narrow.end()), nullptr, 16, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    std::int32_t value;
    EXPECT_FALSE(Str2Int(WString(u"ff"), nullptr, 16, value));
    // A character outside ASCII never reads as a digit.
    EXPECT_FALSE(Str2Int(WString(u"1\u0661"), nullptr, 10, value));
}

TEST_F(Numbers, EmbeddedNulFailsTheTest)
{
    std::int32_t i;
    // The explicit length keeps the NUL inside the string, and the split literal stops "\0" and
    // "2" from merging into one octal escape. The guarded copy is "1@2@", so conversion stops at 1
    // instead of 3.
    EXPECT_FALSE(Str2Int(std::string("1\0" "2", 3), nullptr, 10, i));
    EXPECT_FALSE(Str2Int(WString(u"1\0" u"2", 3), nullptr, 10, i));
    double d;
    EXPECT_FALSE(Str2Double(std::string("1\0" "2", 3), nullptr, d));
}

TEST_F(Numbers, EmptyTextRaisesInEveryForm)
{
    std::int32_t i;
    double d;
    EXPECT_TRUE(IsFrame(CatchErrors([&] { Str2Int(std::string(), nullptr, 10, i); }), "Quelm::wrongParam",
                        "Zorvane::Quelm::Str2Int", 46));
    EXPECT_TRUE(IsFrame(CatchErrors([&] { Str2Int(WString(), nullptr, 10, i); }), "Quelm::wrongParam",
                        "Zorvane::Quelm::Str2Int", 84));
    // The throwing form has no empty check of its own. The error comes from the testing form it
    // calls, hence the frame number 46 and not its own 22.
    EXPECT_TRUE(IsFrame(CatchErrors([&] { Str2Int(std::string(), nullptr, 10); }), "Quelm::wrongParam",
                        "Zorvane::Quelm::Str2Int", 46));
    EXPECT_TRUE(IsFrame(CatchErrors([&] { Str2Int(WString()); }), "Quelm::wrongParam", "Zorvane::Quelm::Str2Int", 84));
    EXPECT_TRUE(IsFrame(CatchErrors([&] { Str2Double(std::string(), nullptr, d); }), "Quelm::wrongParam",
                        "Zorvane::Quelm::Str2Double", 148));
    EXPECT_TRUE(IsFrame(CatchErrors([&] { Str2Double(WString(), nullptr, d); }), "Quelm::wrongParam",
                        "Zorvane::Quelm::Str2Double", 186));
    EXPECT_TRUE(IsFrame(CatchErrors([&] { Str2Double(WString()); }), "Quelm::wrongParam",
                        "Zorvane::Quelm::Str2Double", 186));
}

TEST_F(Numbers, ThrowingFormsRaiseWrongFormat)
{
    EXPECT_EQ(Str2Int(std::string("123"), nullptr, 10), 123);
    EXPECT_EQ(Str2Int(WString(u"-123")), -123);
    EXPECT_EQ(Str2Double(WString(u"2.5")), 2.5);
    EXPECT_TRUE(IsFrame(CatchErrors([] { Str2Int(std::string("12a"), nullptr, 10); }), "Quelm::wrongFormat",
                        "Zorvane::Quelm::Str2Int", 22));
    EXPECT_TRUE(IsFrame(CatchErrors([] { Str2Int(WString(u"12 ")); }), "Quelm::wrongFormat",
                        "Zorvane::Quelm::Str2Int", 35));
    // An exponent without digits is not part of the number: strtod takes "1" and stops at the "e",
    // one character short.
    EXPECT_TRUE(IsFrame(CatchErrors([] { Str2Double(WString(u"1e")); }), "Quelm::wrongFormat",
                        "Zorvane::Quelm::Str2Double", 137));
}

TEST_F(Numbers, Str2DoubleTable)
{
    // Overflow is not a failure here: "1e999" is consumed whole and yields infinity. Hexadecimal
    // text is accepted because strtod accepts it, and the comma in "1,5" ends the number after 1.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},   {"-0.25", true, -0.25}, {"1e3", true, 1000}, {"1E-2", true, 0.01},
        {".5", true, 0.5},    {"5.", true, 5},        {"1,5", false, 1},   {"1e", false, 1},
        {" 2", true, 2},      {"2 ", false, 2},       {"0x10", true, 16},  {"1e999", true, HUGE_VAL},
        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -1;
        EXPECT_EQ(Str2Double(std::string(c.text), nullptr, value), c.ok);
        EXPECT_EQ(value, c.value);
        const std::string narrow = c.text;
        EXPECT_EQ(Str2Double(WString(narrow.begin(), narrow.end()), nullptr, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    // NaN is unequal to itself, so the table's equality check could not cover it.
    double value;
    EXPECT_TRUE(Str2Double(std::string("nan"), nullptr, value));
    EXPECT_TRUE(std::isnan(value));
    EXPECT_TRUE(Str2Double(std::string("-inf"), nullptr, value));
    EXPECT_EQ(value, -HUGE_VAL);
}

TEST_F(Numbers, ParsingIgnoresTheProcessLocale)
{
    // The locale must really be in force before the parsers are tried, otherwise the checks below
    // would pass without proving anything; the two assertions make sure of that.
    Testing::CommaLocale comma;
    // The build compiles it with the locales package of scripts/install-deps.
    ASSERT_TRUE(comma.HasCLocale()) << "no de_DE locale could be compiled (is locales installed?)";
    // Under de_DE the C library's own strtod would take the comma.
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5);
    double value;
    EXPECT_TRUE(Str2Double(std::string("1.5"), nullptr, value));
    EXPECT_EQ(value, 1.5);
    EXPECT_FALSE(Str2Double(std::string("1,5"), nullptr, value));
    std::int32_t i;
    // The dot groups thousands in de_DE, but the integer parser stops at it after one of five
    // characters.
    EXPECT_FALSE(Str2Int(std::string("1.000"), nullptr, 10, i));
}

// A plain TEST without the fixture, so the library is not initialised. The text is valid and not
// empty, so the parser gets as far as asking for the locale, and the frame names GetStdLocale.
TEST(NumbersUninitialised, ParsersNeedTheLibrary)
{
    std::int32_t i;
    EXPECT_TRUE(IsFrame(CatchErrors([&] { Str2Int(std::string("1"), nullptr, 10, i); }), "Quelm::notInitialized",
                        "Zorvane::Quelm::GetStdLocale", 178));
}

TEST(Resolution, SpiAndSppChecks)
{
    const Errors spi = CatchErrors([] { SPI(0); });
    EXPECT_TRUE(IsFrame(spi, "Quelm::wrongParam", "Zorvane::Quelm::SPI::SPI", 17));
    // The refused value travels with the error as text.
    EXPECT_EQ(spi.back().Data1, u"0");
    EXPECT_EQ(SPI(300).Value(), 300u);

    EXPECT_TRUE(IsFrame(CatchErrors([] { SPP(0.0); }), "Quelm::wrongParam", "Zorvane::Quelm::SPP::SPP", 69));
    const Errors neg = CatchErrors([] { SPP(-1.0); });
    EXPECT_EQ(neg.back().Data1, u"-1");
    // A NaN passes because the constructor tests value <= 0, which is false for NaN.
    EXPECT_NO_THROW(static_cast<void>(SPP(std::numeric_limits<double>::quiet_NaN())));

    // The conversion constant is a little above 1/72, so 72 samples per inch give slightly more
    // than 1 sample per point. Over 612 points the excess is below 1e-12 and rounding removes it.
    const SPP at72 = SPP::FromSPI(SPI(72));
    EXPECT_GT(at72.Value(), 1.0);
    EXPECT_DOUBLE_EQ(at72.Value(), 1.0000000000000009);
    EXPECT_EQ(at72.ToSamples(612), 612);
    const SPP half(0.5);
    EXPECT_EQ(half.ToSamples(3), 2);   // 1.5 rounds away from zero
    EXPECT_EQ(half.ToSamples(-3), -2); // -1.5 too
    // 5e299 cannot be held in 64 bits, so the result stays at the upper limit.
    EXPECT_EQ(half.ToSamples(1e300), std::numeric_limits<std::int64_t>::max());
}

} // namespace
} // namespace Zorvane::Quelm
