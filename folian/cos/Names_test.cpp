/*
 * Checks the name conversion, the name comparisons and the byte classes that the name header
 * brings in. The comparisons run from a table that asks each one twice, with and without
 * abbreviations, while the byte classes are tested over all 256 values and a few beyond.
 */
#include "folian/cos/Names.h"

#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;

TEST(NamesTest, NameConvertRefusesAZeroByte)
{
    EXPECT_EQ(NameConvert("Type"), NameString(reinterpret_cast<const NameChar*>("Type"), 4));
    EXPECT_EQ(NameConvert(""), NameString());
    Quelm::Errors errors;
    // The explicit length of 3 keeps the bytes after the zero; built from the literal alone, the
    // string would be just "A" and nothing would be raised.
    EXPECT_TRUE(RaisesFrame([] { NameConvert(std::string("A\0B", 3)); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::NameConvert", 697, &errors));
    EXPECT_EQ(errors[0].Data1, Quelm::WString(u"A\0B", 3));
}

TEST(NamesTest, PredicatesCompareWholeNames)
{
    using Predicate = bool (*)(const std::string&, bool);
    // An abbreviation expects true and then false; a full name expects true both times, and a
    // wrong one false both times.
    struct Case {
        const char* name;
        Predicate predicate;
        std::string text;
        bool withAbbreviations, without;
    } const cases[] = {
        {"gray", IsDeviceGrayName, "DeviceGray", true, true},
        {"gray abbreviated", IsDeviceGrayName, "G", true, false},
        {"rgb", IsDeviceRGBName, "DeviceRGB", true, true},
        {"rgb abbreviated", IsDeviceRGBName, "RGB", true, false},
        {"cmyk", IsDeviceCMYKName, "DeviceCMYK", true, true},
        {"CalCMYK counts as CMYK", IsDeviceCMYKName, "CalCMYK", true, true},
        {"cmyk abbreviated", IsDeviceCMYKName, "CMYK", true, false},
        {"hex", IsASCIIHexDecodeName, "ASCIIHexDecode", true, true},
        {"hex abbreviated", IsASCIIHexDecodeName, "AHx", true, false},
        {"a85", IsASCII85DecodeName, "ASCII85Decode", true, true},
        {"a85 abbreviated", IsASCII85DecodeName, "A85", true, false},
        {"run length", IsRunLengthDecodeName, "RunLengthDecode", true, true},
        {"run length abbreviated", IsRunLengthDecodeName, "RL", true, false},
        {"case matters", IsDeviceRGBName, "devicergb", false, false},
        {"prefix is not the name", IsDeviceGrayName, "DeviceGrayX", false, false},
        {"empty", IsRunLengthDecodeName, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.predicate(c.text, true), c.withAbbreviations);
        EXPECT_EQ(c.predicate(c.text, false), c.without);
    }
    EXPECT_TRUE(IsIndexedName("I"));
    EXPECT_TRUE(IsIndexedName("Indexed"));
    EXPECT_FALSE(IsIndexedName("Index"));
    for (const char* name : {"DeviceGray", "CalRGB", "Lab", "ICCBased", "Separation", "DeviceN", "G", "CMYK", "I", "CalCMYK"})
        EXPECT_TRUE(IsColorSpaceName(name)) << name;
    for (const char* name : {"Pattern", "DeviceRGBA", "", "Cal"})
        EXPECT_FALSE(IsColorSpaceName(name)) << name;
}

TEST(NamesTest, ByteClasses)
{
    std::string whitespace, delimiters;
    // Bytes are collected in ascending order, so the expected strings below must be sorted by
    // value.
    for (int c = 0; c < 256; ++c) {
        if (IsWhitespace(c))
            whitespace.push_back(static_cast<char>(c));
        if (IsDelimiter(c))
            delimiters.push_back(static_cast<char>(c));
        EXPECT_EQ(IsRegular(c), !IsWhitespace(c) && !IsDelimiter(c));
        EXPECT_EQ(IsTerminator(c), IsWhitespace(c) || IsDelimiter(c));
        // Where char is signed, values from 128 up turn negative, 200 becoming -56, and the answer
        // must stay the same.
        EXPECT_EQ(IsDelimiter(static_cast<char>(c)), IsDelimiter(c));
    }
    // The length is needed because the literal begins with a zero byte.
    EXPECT_EQ(whitespace, std::string("\0\t\n\f\r ", 6));
    EXPECT_EQ(delimiters, "%()/<>[]{}");
    // -1 is no byte value, so it belongs to no class and does not count as a terminator.
    EXPECT_FALSE(IsWhitespace(-1));
    EXPECT_FALSE(IsTerminator(-1));
    // 256 + 40 is 296, whose low byte is '('; cutting the argument down to a byte would wrongly
    // match.
    EXPECT_FALSE(IsDelimiter(256 + '('));
}

} // namespace
} // namespace Zorvane::Folian::COS
