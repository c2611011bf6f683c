/*
 * Checks the conversions of quelm/Text.h in both directions, then two tests of name endings,
 * EndsWithNoCaseAscii and IsFontFile. Where an error is expected, CatchErrors collects the raised
 * list and IsFrame compares its last frame with a code, a function text and a line number, so
 * those numbers must follow the implementation. The two code page tests compute their expected
 * values in a python3 child process through ReadCommand. Output strings often start as "old" or
 * are reused between calls, which shows that a conversion replaces what was there.
 */
#include "quelm/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "quelm/FontFaces.h"
#include "quelm/testing/ErrorAssert.h"

namespace Zorvane::Quelm {
namespace {

using Testing::CatchErrors;
using Testing::IsFrame;

// An incomplete last sequence vanishes without an error: "ab" and then E2 82 gives "ab". The
// four-byte row works out as U+1F600 minus 0x10000 = 0xF600, whose upper ten bits give D83D and
// lower ten DE00. E0 A0 80 and F0 90 80 80 are the smallest values of their lengths, so an
// overlong check that is one step too strict fails here.
TEST(U8ToU16, DecodesStrictUtf8)
{
    struct Case {
        const char* name;
        // A std::string with its own length, so that the last row keeps the byte after its NUL.
        std::string in;
        WString out;
    } cases[] = {
        {"ascii", "abc", u"abc"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"max", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"truncated two", "\xC3", u""},
        {"truncated after text", "ab\xE2\x82", u"ab"},
        {"truncated four", "x\xF0\x9F\x98", u"x"},
        {"E0 lowest", "\xE0\xA0\x80", u"\u0800"},
        {"F0 lowest", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
        {"embedded nul", std::string("a\0b", 3), WString(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WString out = u"old";
        U8ToU16(c.in, out);
        EXPECT_EQ(out, c.out);
        // The output still holds the first result here, so this call too must start by emptying
        // it.
        U8SysToU16(c.in, out);
        EXPECT_EQ(out, c.out);
    }
}

// Just outside the limits of the test above: E0 9F BF would be U+07FF, which fits in two bytes,
// and F4 90 80 80 would be U+110000.
TEST(U8ToU16, RefusesInvalidSequences)
{
    const char* cases[] = {
        "\xC0\x80",         // overlong NUL
        "\xC1\xBF",         // overlong
        "\xE0\x9F\xBF",     // overlong three-byte
        "\xED\xA0\x80",     // encoded surrogate
        "\xF0\x8F\xBF\xBF", // overlong four-byte
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF5\x80\x80\x80", // lead above F4
        "\x80",             // lone continuation byte
        "a\xBF",            // continuation byte after ASCII
        "\xC3\x41",         // bad continuation
        "\xF8\x88\x80\x80\x80", // five-byte form
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        WString out;
        EXPECT_TRUE(IsFrame(CatchErrors([&] { U8ToU16(c, out); }), "Quelm::wrongFormat", "Zorvane::Quelm::U8ToU16", 262));
        // The system variant must put its own name and line in the last frame, even though the
        // input and the code are the same.
        EXPECT_TRUE(IsFrame(CatchErrors([&] { U8SysToU16(c, out); }), "Quelm::wrongFormat",
                            "Zorvane::Quelm::U8SysToU16", 360));
    }
}

// Refused are a low surrogate with no high one before it, and a high one followed by anything but
// a low one.
TEST(U16ToU8, EncodesAndRefusesUnpairedSurrogates)
{
    std::string out;
    U16ToU8(u"\xD83D\xDE00", out);
    EXPECT_EQ(out, "\xF0\x9F\x98\x80");
    U16ToU8(u"a\u00E9\u20AC", out);
    EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(U16ToU8Sys(WString(u"x\0y", 3)), std::string("x\0y", 3));

    EXPECT_TRUE(IsFrame(CatchErrors([&] { U16ToU8(u"\xDC00", out); }), "Quelm::wrongFormat", "Zorvane::Quelm::U16ToU8", 452));
    EXPECT_TRUE(IsFrame(CatchErrors([&] { U16ToU8(u"\xD800\x0041", out); }), "Quelm::wrongFormat",
                        "Zorvane::Quelm::U16ToU8", 452));
    // The first unit is refused because another unit follows it; only a high surrogate in the very
    // last place gets the replacement.
    EXPECT_TRUE(IsFrame(CatchErrors([&] { U16ToU8Sys(u"\xD800\xD800", out); }), "Quelm::wrongFormat",
                        "Zorvane::Quelm::U16ToU8Sys", 485));
}

TEST(U16ToU8, ALoneTrailingHighSurrogateBecomesAReplacementThatReadsBack)
{
    std::string out;
    U16ToU8(u"ab\xD800", out);
    // EF BF BD is U+FFFD in UTF-8. The strict decoder would refuse an encoded surrogate, so the
    // replacement is what lets the text read back.
    EXPECT_EQ(out, "ab\xEF\xBF\xBD");
    WString back;
    U8ToU16(out, back);
    EXPECT_EQ(back, u"ab\uFFFD");
}

TEST(U32ToU16, SurrogatePairsAndRefusals)
{
    WString out;
    U32ToU16(U"\U0001F600A", out);
    // The literal is split because a hex escape takes every hex digit after it, and A is one.
    EXPECT_EQ(out, u"\xD83D\xDE00" u"A");
    // Both bad values are built from numbers, since a \U escape may name neither a surrogate nor
    // anything above 10FFFF.
    EXPECT_TRUE(IsFrame(CatchErrors([&] { U32ToU16(std::u32string(1, char32_t(0x110000)), out); }),
                        "Quelm::wrongFormat", "Zorvane::Quelm::U32ToU16", 640));
    EXPECT_TRUE(IsFrame(CatchErrors([&] { U32ToU16(std::u32string(1, char32_t(0xD800)), out); }),
                        "Quelm::wrongFormat", "Zorvane::Quelm::U32ToU16", 640));
}

TEST(StrToWStr, EachByteIsOneUnit)
{
    EXPECT_EQ(StrToWStr(std::string("A\0B", 3)), WString(u"A\0B", 3));
    EXPECT_EQ(StrToWStr(std::string("\xE9\xFF")), u"\u00E9\u00FF");
    WString out = u"old";
    StrToWStr(std::string(), out, u'?');
    EXPECT_TRUE(out.empty());
}

TEST(WStrToStr, LatinOneOrReplacement)
{
    std::string out;
    WStrToStr(u"a\u00E9", out);
    EXPECT_EQ(out, "a\xE9");
    WStrToStr(u"\u20AC", out, '?');
    EXPECT_EQ(out, "?");
    // Without a replacement argument the default 0 applies, which means raise. Data1 then holds
    // the refused unit in decimal: 0x20AC is 8364.
    const Errors e = CatchErrors([&] { WStrToStr(u"x\u20AC", out); });
    EXPECT_TRUE(IsFrame(e, "Quelm::wrongFormat", "Zorvane::Quelm::WStrToStr", 140));
    EXPECT_EQ(e.back().Data1, u"8364");
}

TEST(ToASCII, RefusesHighBytes)
{
    EXPECT_EQ(ToASCII("plain text 123"), "plain text 123");
    const Errors e = CatchErrors([] { ToASCII("caf\xE9"); });
    EXPECT_TRUE(IsFrame(e, "Quelm::wrongParam", "Zorvane::Quelm::ToASCII", 943));
    // The refused byte is reported as a signed char: 0xE9 is 233, and 233 - 256 = -23. Data2
    // carries the whole input, widened byte by byte.
    EXPECT_EQ(e.back().Data1, u"-23");
    EXPECT_EQ(e.back().Data2, u"caf\u00E9");
    EXPECT_EQ(CatchErrors([] { ToASCII("\xC3"); }).back().Data1, u"-61");
}

// What a shell command prints; empty when it fails.
std::string ReadCommand(const char* command)
{
    FILE* pipe = ::popen(command, "r");
    if (!pipe)
        return {};
    std::string text;
    char buffer[4096];
    // Appending by count keeps NUL bytes, which the encoder test needs because its expected bytes
    // begin with 0.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    // Output from a command that ended badly is dropped, so a partial text can't pass for an
    // expected value.
    return ::pclose(pipe) == 0 ? text : std::string();
}

TEST(Cp1252ToU16, EveryByteAsPythonDecodesIt)
{
    // Python's cp1252 codec refuses the five unassigned bytes; Windows
    // passes them through as C1 controls, and so does the oracle here.
    const std::string text = ReadCommand("python3 -c \"import sys\n"
                                         "t = ''.join(bytes([b]).decode('cp1252', 'ignore') or chr(b) for b in range(256))\n"
                                         "print(' '.join('%04X' % ord(c) for c in t))\"");
    // Stops the test when python3 is absent or fails, before an empty text is taken for the
    // expected table.
    ASSERT_FALSE(text.empty());
    std::istringstream codes(text);
    WString expected;
    std::string code;
    while (codes >> code)
        expected += static_cast<WChar>(std::stoul(code, nullptr, 16));
    ASSERT_EQ(expected.size(), 256u);

    std::string all;
    // The counter is an int because an 8-bit one could never reach 256 and end the loop.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    WString out = u"old";
    Cp1252ToU16(all, out);
    EXPECT_EQ(out, expected);
    // These fixed points hold whatever Python printed: one remapped byte, two unassigned ones and
    // one that keeps its value.
    EXPECT_EQ(out[0x80], u'\u20AC');
    EXPECT_EQ(out[0x81], u'\u0081');
    EXPECT_EQ(out[0x9D], u'\u009D');
    EXPECT_EQ(out[0xE9], u'\u00E9');

    Cp1252ToU16("", out);
    EXPECT_TRUE(out.empty());
}

TEST(U16ToCp1252, EveryUnitAsPythonEncodesIt)
{
    // Python's encoder with "replace" against every BMP unit; the five bytes
    // the code page leaves unassigned come back from their C1 controls, as
    // the decoder above makes them.
    std::string expected = ReadCommand("python3 -c \"import sys\n"
                                       "b = ''.join(chr(u) for u in range(0xD800)).encode('cp1252', 'replace')\n"
                                       "sys.stdout.buffer.write(b)\"");
    // One byte for each unit from 0 to D7FF, so the position in the string is the unit itself; the
    // patch below relies on that.
    ASSERT_EQ(expected.size(), 0xD800u);
    for (unsigned unassigned : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du})
        expected[unassigned] = static_cast<char>(unassigned);

    WString all;
    for (unsigned u = 0; u < 0xD800; ++u)
        all += static_cast<WChar>(u);
    std::string out = "old";
    U16ToCp1252(all, out, '?');
    EXPECT_EQ(out, expected);

    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    WString wide;
    Cp1252ToU16(bytes, wide);
    // All 256 bytes must survive the round trip. U+1F600 is two units, and each is replaced by
    // itself, hence two # signs.
    U16ToCp1252(wide + u"\U0001F600", out, '#');
    EXPECT_EQ(out, bytes + "##");
}

TEST(CopyWide, CopiesAndToleratesSelf)
{
    WString a = u"text", b;
    CopyWide(a, b);
    EXPECT_EQ(b, u"text");
    // With source and target the same object, emptying the target first would lose the text.
    CopyWide(a, a);
    EXPECT_EQ(a, u"text");
    CopyWide(WString(), b);
    EXPECT_TRUE(b.empty());
}

} // namespace
} // namespace Zorvane::Quelm

namespace Zorvane::Quelm {
namespace {

// A tail longer than the text gives false and an empty tail matches everything. Only the text is
// folded, so a tail in capitals doesn't match even small letters.
TEST(EndsWithNoCaseAscii, AsciiCapitalsOnly)
{
    struct Case {
        const char16_t* text;
        const char16_t* tail;
        bool ends;
    };
    const Case cases[] = {
        {u"Arial.TTF", u".ttf", true},  {u"arial.ttf", u".ttf", true},   {u"a.Ttf", u".ttf", true},
        {u".ttf", u".ttf", true},       {u"ttf", u".ttf", false},        {u"a.ttf.bak", u".ttf", false},
        {u"", u"", true},               {u"x", u"", true},
        // Only A-Z fold: the tail is small letters, other units compare as they are.
        {u"a.\u0130TF", u".itf", false}, {u"a.\u00C9", u".\u00E9", false}, {u"a.\u00E9", u".\u00E9", true},
        {u"a.ttf", u".TTF", false},
    };
    for (const Case& c : cases) {
        // Narrowing the units to char may garble the accented rows, but this only labels a
        // failure.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(EndsWithNoCaseAscii(c.text, c.tail), c.ends);
    }
}

TEST(IsFontFile, OutlineFontsThatOpenAlone)
{
    for (const char16_t* path : {u"/f/a.ttf", u"/f/a.OTF", u"/f/a.Pfb", u"/f/a.t1", u"A.T1"})
        EXPECT_TRUE(IsFontFile(path));
    // The dot is part of the ending, so a file named just "ttf" is refused, and so is a path with
    // a slash after the ending.
    for (const char16_t* path : {u"/f/a.ttc", u"/f/a.pcf.gz", u"/f/a.afm", u"/f/ttf", u"", u"/f/a.ttf/"})
        EXPECT_FALSE(IsFontFile(path));
}

} // namespace
} // namespace Zorvane::Quelm
