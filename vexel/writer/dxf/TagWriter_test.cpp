#include "vexel/writer/dxf/TagWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "quelm/Limits.h"
#include "quelm/testing/CommaLocale.h"
#include "quelm/testing/ErrorAssert.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::Testing::CatchErrors;
using Quelm::Testing::IsFrame;

std::string Fixed(double value, int decimals)
{
    std::string out;
    AppendFixed(out, value, decimals);
    return out;
}

TEST(TagWriter, FixedNotationAsTheCLibraryPrintsIt)
{
    const struct {
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {25.4, 1, "25.4"},        {239.88888888888905, 1, "239.9"}, {0.0, 3, "0.000"},
        {-0.0, 3, "-0.000"},      {-0.0004, 3, "-0.000"},          {0.0005, 3, "0.001"},
        {2.5, 0, "2"},            {0.125, 2, "0.12"},              {0.352777777777778, 3, "0.353"},
        {1e12, 3, "1000000000000.000"}, {0.0625, 3, "0.062"},   {1.0625, 3, "1.062"},
        {0.1875, 3, "0.188"},     {-2.25, 1, "-2.2"},               {1e15, 3, "1000000000000000.000"},
        {123456.5, 0, "123456"},  {0.3, 6, "0.300000"},
        // Below the last decimal, negative zero and values that round to it.
        {1e-7, 6, "0.000000"},    {-1e-7, 3, "-0.000"},            {5e-7, 6, "0.000000"},
        {5.000000000000001e-7, 6, "0.000001"}, {4.9406564584124654e-324, 3, "0.000"},
        {-4.9406564584124654e-324, 0, "-0"}, {2.2250738585072014e-308, 6, "0.000000"},
        // Ties of the binary value go to the even digit; a value an ulp off
        // a tie goes its own way.
        {0.5, 0, "0"},            {1.5, 0, "2"},                    {-3.5, 0, "-4"},
        {1.0000005, 6, "1.000001"}, {0.0005000000000000001, 3, "0.001"}, {0.0004999999999999999, 3, "0.000"},
        {2.675, 2, "2.67"},       {1.005, 2, "1.00"},               {999.9995, 3, "1000.000"},
        {9.9999995, 6, "9.999999"}, {99999.95, 1, "99999.9"},       {0.95, 1, "0.9"},
        // Carries into a new digit.
        {9.9996, 3, "10.000"},    {-99.99951, 3, "-100.000"},       {999999.9999996, 6, "1000000.000000"},
        // Around where the fast formatting hands over (1e15 scaled) and far
        // beyond it.
        {999999999999.9995, 3, "1000000000000.000"}, {999999999.9999995, 6, "1000000000.000000"},
        {4503599627370495.5, 0, "4503599627370496"}, {9007199254740993.0, 1, "9007199254740992.0"},
        {1e300, 0, "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},
        {-1.7976931348623157e308, 0, "-179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Fixed(c.value, c.decimals), c.expected);
    }
    // The same bytes as printf in the "C" locale, over values of every size,
    // and under a comma-decimal locale of the C library and of C++.
    std::mt19937_64 random(40);
    std::uniform_real_distribution<double> exponent(-8, 15);
    Quelm::Testing::CommaLocale comma;
    PageBody body;
    for (int i = 0; i < 20000; ++i) {
        // Random values of every size, and exact ties of each decimal count
        // (k + 1/2 in the last place, k odd and even, as binary fractions).
        double value = (random() & 1 ? -1 : 1) * std::pow(10.0, exponent(random));
        if (i % 4 == 1)
            value = std::ldexp(static_cast<double>(random() % 2000001) - 1000000, -static_cast<int>(random() % 12));
        for (int decimals = 0; decimals <= 6; ++decimals) {
            char expected[400];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            for (char& c : expected)
                c = c == ',' ? '.' : c;
            ASSERT_EQ(Fixed(value, decimals), expected) << value;
            // A page body writes the same text straight into its block.
            body.Clear();
            body.Real(40, value, decimals);
            ASSERT_EQ(body.Text(), std::string(" 40\n") + expected + "\n") << value;
        }
    }
}

TEST(TagWriter, RefusesWhatIsNoNumber)
{
    for (double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(value);
        Quelm::Errors e = CatchErrors([&] { Fixed(value, 3); });
        EXPECT_TRUE(IsFrame(e, "Vexel::outOfRange", "Zorvane::Vexel::AppendFixed", 52));
        Testing::TagCollector out;
        e = CatchErrors([&] { out.Real(20, value, 3); });
        EXPECT_TRUE(IsFrame(e, "Vexel::outOfRange", "Zorvane::Vexel::TagWriter::Real", 86));
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.back().Data1, u"20");
        EXPECT_TRUE(out.tags.empty());
    }
}

TEST(PageBody, CodeLinesExactlyAsWritten)
{
    const struct {
        int code;
        const char* line;
    } cases[] = {{0, "  0"}, {5, "  5"}, {10, " 10"}, {62, " 62"}, {93, " 93"}, {100, " 100"},
                 {210, "210"}, {230, "230"}, {420, " 420"}};
    PageBody body;
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(FindCodeLine(c.code), c.line);
        body.Tag(c.code, "v");
        expected += std::string(c.line) + "\nv\n";
    }
    EXPECT_EQ(body.Text(), expected);
    body.Int(90, -7);
    body.Real(40, 3.14159, 1);
    EXPECT_EQ(body.Text(), expected + " 90\n-7\n 40\n3.1\n");

    for (int code : {3, 9, 42, 330, 999, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FindCodeLine(code), nullptr);
        const Quelm::Errors e = CatchErrors([&] { body.Tag(code, "x"); });
        EXPECT_TRUE(IsFrame(e, "Vexel::inconsistency", "Zorvane::Vexel::PageBody::Tag", 95));
    }
    body.Clear();
    EXPECT_TRUE(body.Empty());
}

TEST(PageBody, StaysWithinItsLimit)
{
    Quelm::Limits limits = Quelm::GetLimits();
    limits.dxfPageBytes = 24;
    Quelm::ScopedLimits scoped(limits);
    PageBody body;
    body.Tag(0, "LWPOLYLINE"); // 3 + 1 + 10 + 1 = 15 bytes
    body.Tag(8, "P");          // 21
    EXPECT_EQ(body.Text().size(), 21u);
    const Quelm::Errors e = CatchErrors([&] { body.Tag(8, "P"); });
    EXPECT_TRUE(IsFrame(e, "Vexel::notEnoughResources", "Zorvane::Vexel::PageBody::Tag", 101));
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.back().Data1, u"24");
    EXPECT_EQ(body.Text().size(), 21u);
    EXPECT_EQ(Quelm::Limits().dxfPageBytes, std::uint64_t(2) << 30);
}

// Pages of several sizes written into one body in turn, each cleared for
// the next: groups of every kind and length fall across the blocks'
// borders, the blocks are reused and more are added, and the text is the
// groups' exact bytes each time.
TEST(PageBody, GroupsAcrossBlocksKeepTheirBytes)
{
    PageBody body;
    std::mt19937_64 random(7);
    std::string letters;
    for (int i = 0; i < 300; ++i)
        letters += static_cast<char>('a' + i % 26);
    for (const std::size_t bytes : {std::size_t(700), std::size_t(5) << 20, std::size_t(3) << 20,
                                    std::size_t(9) << 20}) {
        SCOPED_TRACE(bytes);
        body.Clear();
        std::string expected;
        while (expected.size() < bytes) {
            const int code = random() % 2 ? 10 : 100;
            expected += std::string(FindCodeLine(code)) + "\n";
            switch (random() % 4) {
            case 0: {
                const double value = std::ldexp(static_cast<double>(random() % 100000000), -12);
                const int decimals = static_cast<int>(random() % 7);
                body.Real(code, value, decimals);
                AppendFixed(expected, value, decimals);
                break;
            }
            case 1: {
                const auto value = static_cast<std::int64_t>(random()) >> (random() % 64);
                body.Int(code, value);
                AppendInt(expected, value);
                break;
            }
            default: {
                // Empty, short and long values.
                const std::string value = letters.substr(0, random() % 3 ? random() % 20 : random() % 300);
                body.Tag(code, value);
                expected += value;
            }
            }
            expected += '\n';
        }
        ASSERT_EQ(body.Size(), expected.size());
        std::string joined;
        for (const std::string_view part : body.Parts()) {
            ASSERT_FALSE(part.empty());
            joined.append(part);
        }
        // Not ASSERT_EQ: megabytes of text would be printed.
        ASSERT_TRUE(joined == expected) << "first difference at "
                                        << std::mismatch(joined.begin(), joined.end(), expected.begin(), expected.end()).first -
                                               joined.begin();
        EXPECT_TRUE(body.Text() == expected);
    }
}

} // namespace
} // namespace Zorvane::Vexel
