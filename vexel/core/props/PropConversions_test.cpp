/*
 * Checks the text conversions in both directions, mostly with tables of accepted and refused
 * texts. Targets are preset to a known value in many cases, which shows whether a call wrote to
 * them. Formatting and parsing of doubles is compared with Python over 100000 values, first in the
 * normal locale and then in one with a decimal comma. That comparison needs /usr/bin/python3, and
 * the locale parts are skipped where no such locale can be made.
 */
#include "vexel/core/props/PropConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quelm/testing/CommaLocale.h"
#include "quelm/testing/ErrorAssert.h"
#include "quelm/testing/ScratchFolder.h"
#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

using Testing::HasFrames;
using Testing::Raised;

class PropConversions : public Quelm::Testing::QuelmInit {};

// Widens byte by byte, which is right for ASCII only. That is enough for the numbers Python
// prints.
Quelm::WString W(const std::string& s) { return Quelm::WString(s.begin(), s.end()); }

template <class T>
std::vector<Testing::Frame> Refusal(const Quelm::WString& text)
{
    T value{};
    const Quelm::Errors e = Raised([&] { StrToProp(text, value); });
    std::vector<Testing::Frame> out;
    for (const Quelm::Error& f : e)
        out.push_back({f.Code, f.Function, f.Data1, f.Data2, f.Data3, f.Data4});
    return out;
}

TEST_F(PropConversions, Booleans)
{
    for (const auto& [text, value] : std::vector<std::pair<Quelm::WString, bool>>{
             {u"true", true}, {u"TRUE", true}, {u"True", true}, {u"tRuE", true}, {u"1", true},
             {u"false", false}, {u"FALSE", false}, {u"False", false}, {u"0", false}}) {
        // Starts as the opposite of the expected result, so a call that writes nothing is caught.
        bool b = !value;
        StrToProp(text, b);
        EXPECT_EQ(b, value);
    }
    // Near misses: blanks are not trimmed, other numbers are not truth values, and both a longer
    // and a shorter word than "true" fail.
    for (const char16_t* text : {u"yes", u" true", u"true ", u"", u"2", u"01", u"truex", u"tru", u"-0"}) {
        bool b = true;
        EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(text, b); }),
                              {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", text}}));
        EXPECT_TRUE(b);
    }
}

TEST_F(PropConversions, Integers)
{
    struct Case {
        const char16_t* text;
        // Whether the text is accepted for uint8, uint16, uint32 and int32, in this order. `value`
        // is the result for each accepting target.
        bool ok8, ok16, ok32, okSigned;
        std::int64_t value;
    };
    // The large numbers show the order of steps: "4294967295" is first held at 2147483647 and then
    // passes as unsigned, while "-99999999999" becomes -2147483648 and is refused there. A leading
    // blank or plus sign is accepted, a trailing blank is not.
    const Case cases[] = {
        {u"0", true, true, true, true, 0},
        {u"255", true, true, true, true, 255},
        {u"256", false, true, true, true, 256},
        {u"65535", false, true, true, true, 65535},
        {u"65536", false, false, true, true, 65536},
        {u"-1", false, false, false, true, -1},
        {u"2147483647", false, false, true, true, 2147483647},
        {u"4294967295", false, false, true, true, 2147483647},
        {u"99999999999999999999", false, false, true, true, 2147483647},
        {u"-99999999999", false, false, false, true, -2147483648LL},
        {u" 42", true, true, true, true, 42},
        {u"+42", true, true, true, true, 42},
        {u"42 ", false, false, false, false, 0},
        {u"4 2", false, false, false, false, 0},
        {u"0x10", false, false, false, false, 0},
        {u"1.0", false, false, false, false, 0},
        {u"TRUE", false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        const Quelm::WString text = c.text;
        SCOPED_TRACE(Testing::Narrow(text));
        const std::vector<Testing::Frame> refused = {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", text}};
        // 7 is not the value of any row, so it tells an untouched target from a written one.
        std::uint8_t u8 = 7;
        std::uint16_t u16 = 7;
        std::uint32_t u32 = 7;
        std::int32_t i32 = 7;
        if (c.ok8) {
            StrToProp(text, u8);
            EXPECT_EQ(u8, c.value);
        } else {
            EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(text, u8); }), refused));
            EXPECT_EQ(u8, 7);
        }
        if (c.ok16) {
            StrToProp(text, u16);
            EXPECT_EQ(u16, c.value);
        } else {
            EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(text, u16); }), refused));
        }
        if (c.ok32) {
            StrToProp(text, u32);
            EXPECT_EQ(u32, c.value);
        } else {
            EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(text, u32); }), refused));
        }
        if (c.okSigned) {
            StrToProp(text, i32);
            EXPECT_EQ(i32, c.value);
        } else {
            EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(text, i32); }), refused));
        }
    }
    std::uint32_t u = 0;
    double d = 0;
    // A NUL inside the text ends the C conversion early: refused.
    const Quelm::WString withNul(u"4\0" u"2", 3);
    EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(withNul, u); }),
                          {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", withNul}}));
    // The base library refuses an empty text itself, so the frame names its function and not
    // StrToProp.
    EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(u"", u); }), {{"Quelm::wrongParam", "Zorvane::Quelm::Str2Int"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(u"", d); }), {{"Quelm::wrongParam", "Zorvane::Quelm::Str2Double"}}));
}

TEST_F(PropConversions, Keywords)
{
    // Starts away from Auto, so the first read must really write. The refused words that follow
    // must then leave Auto in place.
    OCRMode mode = OCRMode::Disabled;
    StrToProp(u"auto", mode);
    EXPECT_EQ(mode, OCRMode::Auto);
    for (const char16_t* text : {u"Auto", u"AUTO", u" auto", u"", u"0"}) {
        EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(text, mode); }),
                              {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", text}}));
        EXPECT_EQ(mode, OCRMode::Auto);
    }
    TextFileEncoding encoding{};
    StrToProp(u"utf16BE", encoding);
    EXPECT_EQ(encoding, TextFileEncoding::UTF16BE);
    // Keywords are case-sensitive, unlike the words for booleans: "utf16BE" is known, "utf16be" is
    // not.
    EXPECT_FALSE(Raised([&] { StrToProp(u"utf16be", encoding); }).empty());
    // `read` hides the enum type behind a plain function pointer, which lets one table cover many
    // overloads.
    struct Case {
        const char16_t* text;
        std::uint32_t value;
        std::uint32_t (*read)(const Quelm::WString&);
    };
// The lambda captures nothing, so it converts to the function pointer in Case. It returns the enum
// as a number for comparison with the keyword's position.
#define READ(T) [](const Quelm::WString& t) { T v{}; StrToProp(t, v); return static_cast<std::uint32_t>(v); }
    const Case cases[] = {
        {u"disabled", 2, READ(R2VMode)},          {u"enabled", 1, READ(VGTablesMode)},
        {u"std", 1, READ(DecompositionMode)},     {u"accurate", 2, READ(RecognitionMode)},
        {u"asControl", 1, READ(FormConversionMethod)}, {u"useCustom", 2, READ(PageMarginsMode)},
        {u"height", 2, READ(ImageSizeMainParam)}, {u"min", 2, READ(LineFeedsMode)},
        {u"asciiExtended", 1, READ(TextFileEncoding)}, {u"crLF", 2, READ(TextNewLineFormat)},
        {u"iso8601", 3, READ(DateFormat)},        {u"png", 2, READ(ResImageFormat)},
        {u"fontAny", 2, READ(GlyphMetricsSource)}, {u"appleRGB", 4, READ(ColorModelSpace)},
        {u"gsGamma_1_8", 0, READ(ColorModelSpace)},
    };
#undef READ
    for (const Case& c : cases) {
        SCOPED_TRACE(Testing::Narrow(c.text));
        EXPECT_EQ(c.read(c.text), c.value);
    }
}

TEST_F(PropConversions, Languages)
{
    // The old entry 1 must be gone after the first read, which shows that the set is replaced and
    // not added to.
    LanguageSet set = {1};
    StrToProp(u"eng,fre", set);
    EXPECT_EQ(set, (LanguageSet{8, 11}));
    // A repeated language is no error; the set keeps it once.
    StrToProp(u"eng,eng", set);
    EXPECT_EQ(set, LanguageSet{8});
    StrToProp(u"", set);
    EXPECT_TRUE(set.empty());
    StrToProp(u"bul,ukr,ger,mac,lit", set);
    EXPECT_EQ(set, (LanguageSet{1, 37, 13, 21, 19}));
    // Each pair is a list and the item the error must report, which is the failing piece and not
    // the whole text. For "eng," and ",eng" that piece is empty.
    for (const auto& [text, item] : std::vector<std::pair<Quelm::WString, Quelm::WString>>{
             {u"eng, fre", u" fre"}, {u"eng,", u""}, {u"ENG", u"ENG"}, {u",eng", u""}, {u"xxx", u"xxx"}}) {
        EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(text, set); }),
                              {{"Vexel::wrongParam", "Zorvane::Vexel::StrToProp", item}}));
    }
}

TEST_F(PropConversions, NamesAndUnits)
{
    EXPECT_TRUE(IsValidName(u"a b/c:d"));
    // A no-break space is fine inside a name. U+3000 is fine even at the end, because the rule
    // knows just two blanks, U+0020 and U+00A0.
    EXPECT_TRUE(IsValidName(u"x\u00a0y\u3000"));
    // Covers each reason for refusal: empty, a blank or no-break space at either end, and units
    // below U+0020, of which 0x1f is the highest.
    for (const char16_t* name : {u"", u" a", u"a ", u"\u00a0a", u"a\u00a0", u"a\tb", u"\u00a0 \u00a0", u"a\x1f"})
        EXPECT_FALSE(IsValidName(name)) << Testing::Narrow(name);
    EXPECT_EQ(TwipsToPoints(31680), 1584.0);
    EXPECT_EQ(TwipsToPoints(1), 0.05);
    // The %.15g form drops a fraction of zero, so a whole number reads like an integer.
    EXPECT_EQ(ToPropStr(12.0), u"12");
    EXPECT_EQ(ToPropStr(0.1), u"0.1");
    EXPECT_EQ(ToPropStr(std::int32_t(-5)), u"-5");
    EXPECT_EQ(ToPropStr(std::uint32_t(4294967295u)), u"4294967295");
    EXPECT_EQ(ToPropStr(1234567.0), u"1234567");
}

// Python's '%.15g' and float() as the oracle, over random bit patterns and
// a few hand-picked values, also under a comma-decimal process locale.
TEST_F(PropConversions, DoublesAgreeWithPython)
{
    Quelm::Testing::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(20261215);
    // Edge cases first: both zeros, subnormal numbers down to the smallest, the largest double,
    // and values around the points where %.15g changes to an exponent. 0.0001 is written plainly,
    // 1e-5 as "1e-05" and 1e15 as "1e+15".
    std::vector<double> values = {0.0, -0.0, 0.5, 12.0, 0.1, 1e-320, 5e-324, 1.7976931348623157e308, 1e15, 1e16,
                                  123456789012345678.0, 1e-5, 0.0001};
    while (values.size() < 100000) {
        std::uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Infinities and NaNs are left out. The two kinds of value alternate: raw bit patterns,
        // spread over the whole exponent range, and 53-bit integers scaled by 2^-40, which lie
        // below 2^13 = 8192 and resemble everyday numbers.
        if (std::isfinite(d))
            values.push_back(values.size() % 2 ? d : std::ldexp(static_cast<double>(bits >> 11), -40));
    }
    {
        // The enclosing braces close the file, so it is complete before Python opens it.
        std::ofstream out(scratch.Path("in.txt"));
        for (double d : values) {
            char hex[40];
            // Hexadecimal floats carry the exact bits, so Python starts from the same double and
            // no decimal rounding creeps in.
            std::snprintf(hex, sizeof hex, "%a", d);
            out << hex << "\n";
        }
    }
    // Prints two words per value: the 15-digit text and the exact double that this text reads back
    // as. Fifteen digits do not always restore the original, so our reading is held against the
    // second word and not against the input.
    const std::string script =
        "import sys\n"
        "for line in open(sys.argv[1]):\n"
        "    x = float.fromhex(line.strip())\n"
        "    t = '%.15g' % x\n"
        "    print(t, float(t).hex())\n";
    {
        std::ofstream(scratch.Path("oracle.py")) << script;
    }
    const std::string command =
        "/usr/bin/python3 " + scratch.Path("oracle.py") + " " + scratch.Path("in.txt") + " > " + scratch.Path("out.txt");
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(scratch.Path("out.txt"));
    std::vector<std::pair<std::string, std::string>> oracle;
    std::string text, hex;
    while (in >> text >> hex)
        oracle.push_back({text, hex});
    // Results are paired by index below, so a missing line would shift all that follow.
    ASSERT_EQ(oracle.size(), values.size());
    // Read before any locale changes: strtod's radix follows the locale.
    std::vector<double> pyBack;
    for (const auto& [t, h] : oracle)
        pyBack.push_back(std::strtod(h.c_str(), nullptr));

    // Pass 0 runs in the locale as it is, pass 1 with the decimal comma. `locale` lives inside the
    // loop body, so it lasts for the whole pass.
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<Quelm::Testing::CommaLocale> locale;
        if (pass == 1) {
            locale = std::make_unique<Quelm::Testing::CommaLocale>();
            if (!locale->HasCLocale())
                GTEST_SKIP() << "no de_DE locale could be made";
        }
        int failures = 0;
        // Stops after ten mismatches, since a real error would otherwise print thousands.
        for (std::size_t i = 0; i < values.size() && failures < 10; ++i) {
            const Quelm::WString written = ToPropStr(values[i]);
            if (written != W(oracle[i].first)) {
                ADD_FAILURE() << "pass " << pass << ": " << oracle[i].first << " vs " << Testing::Narrow(written);
                ++failures;
                // A text that is already wrong is not read back, which avoids a second report for
                // the same value.
                continue;
            }
            double back = 0;
            StrToProp(written, back);
            char hexBack[40];
            std::snprintf(hexBack, sizeof hexBack, "%a", back);
            // Compares bits because == treats -0.0 and 0.0 as equal, and the sign of zero must
            // survive the round trip.
            if (std::memcmp(&back, &pyBack[i], sizeof back) != 0) {
                ADD_FAILURE() << "pass " << pass << ": " << oracle[i].first << " read as " << hexBack << " vs "
                              << oracle[i].second;
                ++failures;
            }
        }
    }
}

// Fixed examples for the same rule: a decimal comma is refused even when the process locale uses
// it.
TEST_F(PropConversions, NumbersIgnoreTheProcessLocale)
{
    Quelm::Testing::CommaLocale locale;
    if (!locale.HasCLocale())
        GTEST_SKIP() << "no de_DE locale could be made";
    double d = 0;
    StrToProp(u"1.5", d);
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(HasFrames(Raised([&] { StrToProp(u"1,5", d); }),
                          {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"1,5"}}));
    std::int32_t n = 0;
    // With German digit grouping "1.000" could pass for one thousand; here it is no integer at
    // all.
    EXPECT_FALSE(Raised([&] { StrToProp(u"1.000", n); }).empty());
    // The point stays the decimal sign and no grouping marks are added, for doubles and integers
    // alike.
    EXPECT_EQ(ToPropStr(1234567.25), u"1234567.25");
    EXPECT_EQ(ToPropStr(std::int32_t(-1234567)), u"-1234567");
}

} // namespace
} // namespace Zorvane::Vexel
