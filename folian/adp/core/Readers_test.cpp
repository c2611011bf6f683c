/*
 * Exercises the functions that turn PDF objects into C++ values and back: scalar, string, name and
 * array readers, dictionary type checks, and the Make functions together with SetObject. Inputs
 * are parsed from PDF text or looked up in a small document built by OpenWith, and results are
 * compared as values or as dumped text. Many readers take a strict flag: a lenient call reports
 * failure by returning false, a strict one raises Quelm::Errors. RaisesFrame is given the expected
 * code, function name and line number, so those numbers must agree with what the readers report.
 */
#include "folian/adp/core/Readers.h"

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/values/Values.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/testing/CommaLocale.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::OpenWith;
using Testing::Parse;
using Testing::Ref;

// Object 5 is a number, 6 a string, 7 a name, 8 an array of reals; 9 is
// named in the table but has no object.
std::unique_ptr<Document> ValuesFile()
{
    return OpenWith({{5, "7.9"}, {6, "(text)"}, {7, "/Nm"}, {8, "[1 2.5 3]"}, {10, "<< /Type /Page >>"}});
}

// Each case is read twice, lenient first and strict second, into the same targets. Fractions are
// cut toward zero before the range matters: 255.9 still fits a uint8 as 255, while 256 and -1 do
// not.
TEST(EntryReaders, ScalarReadersLenientAndStrict)
{
    auto doc = ValuesFile();
    Document* d = doc.get();
    struct Case {
        const char* name;
        // For the cases that succeed with a known value, the callback also compares that value, so
        // true means both that the read worked and that the result is right.
        std::function<bool(bool strict)> read;
        bool lenient;      // result when lenient
        const char* code;  // strict: raised code, or null when it returns `lenient`
        const char* function;
        int line;
    };
    std::int64_t i64 = -1;
    std::int32_t i32 = -1;
    std::uint8_t u8 = 9;
    std::uint32_t u32 = 9;
    double real = -1;
    // Starts false, so the "boolean true" case can pass only if the reader really stores its
    // result.
    bool flag = false;
    std::string bytes;
    COS::NameString name;
    const Case cases[] = {
        {"integer from 7.0", [&](bool s) { return GetInteger(d, Parse("7.0"), i64, s) && i64 == 7; }, true},
        {"integer truncates 7.9", [&](bool s) { return GetInteger(d, Parse("7.9"), i64, s) && i64 == 7; }, true},
        {"integer truncates -7.9", [&](bool s) { return GetInteger(d, Parse("-7.9"), i64, s) && i64 == -7; }, true},
        {"integer through a reference", [&](bool s) { return GetInteger(d, Ref(5), i64, s) && i64 == 7; }, true},
        {"integer from a string", [&](bool s) { return GetInteger(d, Parse("(7)"), i64, s); }, false,
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetInteger", 501},
        {"double from 7", [&](bool s) { return GetDouble(d, Parse("7"), real, s) && real == 7.0; }, true},
        {"double from a name", [&](bool s) { return GetDouble(d, Parse("/A"), real, s); }, false,
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetDouble", 551},
        {"boolean from a number", [&](bool s) { return GetBoolean(d, Parse("1"), flag, s); }, false,
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetBoolean", 419},
        {"boolean true", [&](bool s) { return GetBoolean(d, Parse("true"), flag, s) && flag; }, true},
        {"uint8 from -1", [&](bool s) { return GetUInt8(d, Parse("-1"), u8, s); }, false,
         "Folian::ERR_OUT_OF_RANGE", "Zorvane::Folian::ADP::GetIntegerT", 457},
        {"uint8 from 256", [&](bool s) { return GetUInt8(d, Parse("256"), u8, s); }, false,
         "Folian::ERR_OUT_OF_RANGE", "Zorvane::Folian::ADP::GetIntegerT", 457},
        {"uint8 from 255.9", [&](bool s) { return GetUInt8(d, Parse("255.9"), u8, s) && u8 == 255; }, true},
        {"uint8 from a string", [&](bool s) { return GetUInt8(d, Parse("(1)"), u8, s); }, false,
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetIntegerT", 445},
        {"uint32 from 4294967295",
         [&](bool s) { return GetUInt32(d, Parse("4294967295"), u32, s) && u32 == 4294967295u; }, true},
        {"uint32 from 4294967296", [&](bool s) { return GetUInt32(d, Parse("4294967296"), u32, s); }, false,
         "Folian::ERR_OUT_OF_RANGE", "Zorvane::Folian::ADP::GetIntegerT", 457},
        {"string through a reference", [&](bool s) { return GetString(d, Ref(6), bytes, s) && bytes == "text"; },
         true},
        {"string from a name", [&](bool s) { return GetString(d, Parse("/A"), bytes, s); }, false,
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetString", 615},
        {"name through a reference", [&](bool s) { return GetName(d, Ref(7), bytes, s) && bytes == "Nm"; }, true},
        {"name from a string", [&](bool s) { return GetName(d, Parse("(Nm)"), bytes, s); }, false,
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetName", 676},
        {"name string from a string", [&](bool s) { return GetName(d, Parse("(Nm)"), name, s); }, false,
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetName", 701},
        {"reference to a missing object", [&](bool s) { return GetInteger(d, Ref(9), i64, s); }, false,
         "Folian::ERR_OBJECT_NOT_FOUND", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(false), c.lenient);
        // The strict read has three possible outcomes. Without a code it must return the same as
        // the lenient read; with a function the exact frame is compared; with a code but no
        // function, as for the missing object, raising Quelm::Errors is enough.
        if (!c.code)
            EXPECT_EQ(c.read(true), c.lenient);
        else if (c.function)
            EXPECT_TRUE(RaisesFrame([&] { c.read(true); }, c.code, c.function, c.line));
        else
            EXPECT_THROW(c.read(true), Quelm::Errors);
    }
    // A failed read leaves the target alone.
    i64 = 42;
    EXPECT_FALSE(GetInteger(d, Parse("(x)"), i64, false));
    EXPECT_EQ(i64, 42);
    // The out-of-range frame names minimum, value and maximum.
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { GetUInt8(d, Parse("-1"), u8, true); }, "Folian::ERR_OUT_OF_RANGE",
                            "Zorvane::Folian::ADP::GetIntegerT", 457, &raised));
    // The limits are those of the target type, here 0 and 255 for a uint8, with the rejected value
    // between them.
    EXPECT_EQ(raised.back().Data1, u"0");
    EXPECT_EQ(raised.back().Data2, u"-1");
    EXPECT_EQ(raised.back().Data3, u"255");
    EXPECT_TRUE(RaisesFrame([&] { GetInteger(d, Parse("(7)"), i64, true); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::GetInteger", 501, &raised));
    EXPECT_EQ(raised.back().Data1, u"4");

    // The 32-bit reader is lenient about everything but the number text.
    EXPECT_FALSE(GetInt32(d, Parse("2147483648"), i32));
    // -2147483648 is the lowest value an int32 holds and is accepted, whereas 2147483648 above is
    // one past the highest and only yields false.
    EXPECT_TRUE(GetInt32(d, Parse("-2147483648"), i32));
    EXPECT_EQ(i32, std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(GetInt32(d, Parse("(1)"), i32));
    // No strict argument is passed here, yet this input raises instead of returning false, so a
    // caller of GetInt32 still has to expect Quelm::Errors.
    EXPECT_THROW(GetInt32(d, Parse(".5"), i32), Quelm::Errors);
    // The always-strict forms.
    std::uint16_t u16 = 0;
    // 65536 is one more than a uint16 can hold. The call has no strict flag, so a range failure
    // arrives as an exception.
    EXPECT_TRUE(RaisesFrame([&] { GetIntegerT(d, Parse("65536"), u16); }, "Folian::ERR_OUT_OF_RANGE",
                            "Zorvane::Folian::ADP::GetIntegerT", 457));
    // The value lies far outside the 32-bit range, so it comes back intact only if no step on the
    // way narrows it.
    EXPECT_TRUE(GetIntegerT(d, Parse("-12345678901"), i64));
    EXPECT_EQ(i64, -12345678901);
}

// Reading into an ASCIIString converts the bytes after the string has been read, so a failure can
// come from either step. The document may be null here because the objects are direct and nothing
// has to be looked up.
TEST(EntryReaders, AsciiStringErrorHasTwoFrames)
{
    ASCIIString ascii;
    EXPECT_TRUE(GetString(nullptr, Parse("(plain)"), ascii));
    EXPECT_EQ(ascii, ASCIIConvert("plain"));
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { GetString(nullptr, COS::MakeStringObject("caf\xC3\xA9"), ascii); },
                            "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetString", 653, &raised));
    // The conversion raises the first frame and GetString adds its own, so index 0 is the inner
    // cause and the caller's view comes after it.
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].Code, "Folian::ERR_WRONG_PARAM");
    EXPECT_STREQ(raised[0].Function, "Zorvane::Folian::ADP::ASCIIConvert");
    EXPECT_EQ(raised[0].Line, 161);
    // The first byte outside ASCII is 0xC3, which is 195 unsigned and 195 - 256 = -61 as a signed
    // char.
    EXPECT_EQ(raised[0].Data1, u"-61");
    // The text is widened through the system code page, byte by byte.
    EXPECT_EQ(raised[0].Data2, u"caf\u00c3\u00a9");
    // A name is refused by GetString itself, before any conversion, which is why the line differs
    // from the 653 of the non-ASCII text.
    EXPECT_TRUE(RaisesFrame([&] { GetString(nullptr, Parse("/A"), ascii); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::GetString", 640));
}

// Covers what is left in the target when an array read fails part way, which differs between
// readers, and which function's frame is raised for a bad element as opposed to a bad array.
TEST(EntryReaders, ArrayReaders)
{
    auto doc = ValuesFile();
    Document* d = doc.get();
    // Filled with 9 so that the zeros expected below are known to have been written by the reader.
    double buffer[4] = {9, 9, 9, 9};
    // Reading stops at the string in third place. The 1 and 2 stay, and the rest is zeroed,
    // including the last slot, although its 4 is a valid number.
    EXPECT_FALSE(GetArrayOfDoubleT2(d, Parse("[1 2 (x) 4]"), buffer, 4, false));
    EXPECT_EQ(std::vector<double>(buffer, buffer + 4), (std::vector<double>{1, 2, 0, 0}));
    // With three elements for four slots the fixed reader keeps nothing: all four slots become 0,
    // even though 1, 2 and 3 are readable.
    EXPECT_FALSE(GetFixedArrayOfDouble(d, Parse("[1 2 3]"), buffer, 4, false));
    EXPECT_EQ(std::vector<double>(buffer, buffer + 4), (std::vector<double>{0, 0, 0, 0}));
    // A wrong length and a value that is not an array share one error code and are told apart only
    // by the line, 1162 against 1154.
    EXPECT_TRUE(RaisesFrame([&] { GetArrayOfDoubleT2(d, Parse("[1 2 3]"), buffer, 4, true); },
                            "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetArrayOfDoubleT2", 1162));
    EXPECT_TRUE(RaisesFrame([&] { GetArrayOfDoubleT2(d, Parse("5"), buffer, 4, true); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::GetArrayOfDoubleT2", 1154));
    double three[3];
    // The array is reached through a reference to object 8, and its length matches the three slots
    // exactly.
    EXPECT_TRUE(GetArrayOfDoubleT2(d, Ref(8), three, 3, true));
    EXPECT_EQ(three[1], 2.5);

    std::vector<std::string> strings;
    // The second element is at fault, so the frame is that of the element reader GetString. When
    // the value as a whole is not an array, as in the next check, GetArrayOfString raises under
    // its own name.
    EXPECT_TRUE(RaisesFrame([&] { GetArrayOfString(d, Parse("[(a) 5]"), strings); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::GetString", 615));
    EXPECT_TRUE(RaisesFrame([&] { GetArrayOfString(d, Parse("(a)"), strings); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::GetArrayOfString", 739));
    // Elements may be references too: 6 0 R resolves to the string "text".
    EXPECT_TRUE(GetArrayOfString(d, Parse("[(a) 6 0 R]"), strings));
    EXPECT_EQ(strings, (std::vector<std::string>{"a", "text"}));

    // The old entry must vanish even though the read fails. The list is then filled up to the
    // first bad element, so only A remains and /C is not reached.
    std::vector<std::string> names{"old"};
    EXPECT_FALSE(GetArrayOfName(d, Parse("[/A (b) /C]"), names));
    EXPECT_EQ(names, std::vector<std::string>{"A"});
    std::vector<COS::NameString> nameStrings;
    // An empty array is a successful read with an empty result, not a failure.
    EXPECT_TRUE(GetArrayOfName(d, Parse("[]"), nameStrings));
    EXPECT_TRUE(nameStrings.empty());

    std::vector<std::int64_t> integers;
    // Elements follow the same rule as single integers and are cut toward zero, so -3.9 gives -3
    // and not -4.
    EXPECT_TRUE(GetArrayOfT(d, Parse("[1 2.9 -3.9]"), integers));
    EXPECT_EQ(integers, (std::vector<std::int64_t>{1, 2, -3}));
    std::vector<std::uint32_t> u32s;
    // -2 does not fit an unsigned target, so the lenient read returns false but keeps the 1 read
    // before it.
    EXPECT_FALSE(GetArrayOfInteger(d, Parse("[1 -2]"), u32s, false));
    EXPECT_EQ(u32s, std::vector<std::uint32_t>{1});
    // The frame carries the name GetArrayOfIntegerT1, not that of the function called here.
    EXPECT_TRUE(RaisesFrame([&] { GetArrayOfInteger(d, Parse("/A"), u32s, true); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::GetArrayOfIntegerT1", 934));
    std::vector<double> reals;
    EXPECT_TRUE(RaisesFrame([&] { GetArrayOfDouble(d, Parse("1"), reals, true); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::GetArrayOfDoubleT1", 1108));
    // A reference without an object is an ordinary failure in lenient mode and does not raise.
    EXPECT_FALSE(GetArrayOfDouble(d, Ref(9), reals, false));

    std::string a = "a0", b = "b0";
    // An array with a single string is refused as a pair, and its one readable element is not
    // stored in the first target.
    EXPECT_FALSE(GetStringPair(d, Parse("[(x)]"), a, b));
    EXPECT_EQ(a, "a0");
    EXPECT_TRUE(GetStringPair(d, Parse("[(x) (y)]"), a, b));
    EXPECT_EQ(a + b, "xy");
    // Both start as the opposite of the expected values, so each has to be overwritten for the
    // check to hold.
    bool p = false, q = true;
    EXPECT_TRUE(GetBooleanPair(d, Parse("[true false]"), p, q));
    EXPECT_TRUE(p && !q);

    // Neither the array nor its elements are resolved.
    double out[3] = {};
    // The length must match exactly: three numbers are refused when two are asked for. Ref(8)
    // fails as well, although GetArrayOfDoubleT2 above accepts that same reference.
    EXPECT_TRUE(IsArrayOfLength(Parse("[1 2 3]"), out, 3));
    EXPECT_FALSE(IsArrayOfLength(Parse("[1 2 3]"), out, 2));
    EXPECT_FALSE(IsArrayOfLength(Parse("[1 2 9 0 R]"), out, 3));
    EXPECT_FALSE(IsArrayOfLength(Ref(8), out, 3));
}

// Follows the type check from a single expected name, through a list of accepted names, to the
// DictionaryBase constructor, which raises the same frame as the list check for a wrong Type.
TEST(EntryReaders, NameChecksAndDictionaryBaseTypes)
{
    auto doc = OpenWith({{5, "/Page"}});
    Document* d = doc.get();
    struct Case {
        const char* dict;
        bool strict, optional, result;
        int line; // raised line when strict, 0 for none
    };
    // A missing Type passes only when it is optional, while a Type that is a string fails either
    // way. Type 5 0 R is resolved to /Page and passes. A reference without an object counts as a
    // missing Type in lenient mode, so it passes where the entry is optional.
    const Case cases[] = {
        {"<< /Type /Page >>", true, false, true, 0},  {"<< /Type (Page) >>", false, true, false, 0},
        {"<< /Type (Page) >>", true, true, false, 263}, {"<< >>", false, true, true, 0},
        {"<< >>", true, false, false, 246},            {"<< >>", false, false, false, 0},
        {"<< /Type 5 0 R >>", true, true, true, 0},    {"<< /Type 9 0 R >>", false, true, true, 0},
        {"<< /Type /Pages >>", false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dict);
        if (c.line)
            EXPECT_TRUE(RaisesFrame([&] { CheckDictionaryType(d, Parse(c.dict), "Page", c.strict, c.optional); },
                                    c.line == 246 ? "Folian::ERR_PDF_OBJECT_DAMAGED" : "Folian::ERR_PDF_SYNTAX",
                                    "Zorvane::Folian::ADP::CheckDictionaryNameValue", c.line));
        else
            EXPECT_EQ(CheckDictionaryType(d, Parse(c.dict), "Page", c.strict, c.optional), c.result);
    }
    const std::vector<COS::NameString> annot{COS::NameConvert("Annot")};
    // The list form takes a missing Type as valid even when strict. Only a Type that is present
    // and not in the list fails, such as Annots against Annot.
    EXPECT_TRUE(CheckDictionaryTypes(d, Parse("<< >>"), annot, true));
    EXPECT_FALSE(CheckDictionaryTypes(d, Parse("<< /Type /Annots >>"), annot, false));
    EXPECT_TRUE(RaisesFrame([&] { CheckDictionaryTypes(d, Parse("<< /Type /Annots >>"), annot, true); },
                            "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::CheckDictionaryNameValue", 312));
    Quelm::Errors raised;
    // An empty name in the list of accepted names is the caller's mistake, so it is reported as a
    // wrong parameter and not as a damaged file.
    EXPECT_TRUE(RaisesFrame([&] { CheckDictionaryTypes(d, Parse("<< >>"), {COS::NameString()}, true); },
                            "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::ADP::CheckDictionaryNameValue", 282, &raised));
    EXPECT_EQ(raised.back().Data1 + raised.back().Data2 + raised.back().Data3, u"000");
    // A null dictionary raises even though the call is lenient and the entry optional.
    EXPECT_TRUE(RaisesFrame([&] { CheckDictionaryType(d, nullptr, "Page", false, true); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::ADP::CheckDictionaryNameValue", 233));

    // The second base form: Type a or b accepted, the first written.
    const std::vector<COS::NameString> ab{COS::NameConvert("a"), COS::NameConvert("b")};
    EXPECT_NO_THROW(DictionaryBase(d, Parse("<< >>"), ab));
    EXPECT_NO_THROW(DictionaryBase(d, Parse("<< /Type /a >>"), ab));
    // Reading /b and saving again changes the entry to /a, because the first name of the list is
    // what gets written.
    EXPECT_EQ(Dump(DictionaryBase(d, Parse("<< /Type /b >>"), ab).SaveSerialize()), "<</Type /a>>");
    for (const char* bad : {"<< /Type /c >>", "<< /Type (a) >>"})
        EXPECT_TRUE(RaisesFrame([&] { DictionaryBase(d, Parse(bad), ab); }, "Folian::ERR_PDF_SYNTAX",
                                "Zorvane::Folian::ADP::CheckDictionaryNameValue", 312));
    // An array is refused by the constructor itself, before the names are checked, hence the
    // different function in the frame.
    EXPECT_TRUE(RaisesFrame([&] { DictionaryBase(d, Parse("[/a]"), ab); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::DictionaryBase::DictionaryBase", 42));
}

// The type is not simply taken from the Type entry; other entries can overrule it or stand in for
// it. The expected numbers are the return values of GetDictionaryType for the given family.
TEST(EntryReaders, DictionaryTypeRepairs)
{
    auto doc = OpenWith({{5, "/Pages"}});
    Document* d = doc.get();
    // In family 1, /Page with a filled Kids array gives 3, the same as a plain /Pages, and /Pages
    // with Contents gives 4, the same as a /Page without filled Kids. Kids 9 0 R also gives 4.
    // Types is looked at only when Type is absent, and counts only as a name next to Kids. Family
    // 0 gives 2 when there is no Subtype.
    const struct {
        const char* dict;
        int family, type;
    } cases[] = {
        {"<< /Type /Page /Kids [4 0 R] >>", 1, 3}, {"<< /Type /Page /Kids 9 0 R >>", 1, 4},
        {"<< /Type /Page /Kids [] >>", 1, 4},      {"<< /Type /Pages /Contents 7 0 R >>", 1, 4},
        {"<< /Type /Pages >>", 1, 3},              {"<< /Type 5 0 R >>", 1, 3},
        {"<< /Type (Page) >>", 1, 4},              {"<< /Type /Catalog >>", 1, 0},
        {"<< /Types /Pages /Kids [1 0 R] >>", 1, 3}, {"<< /Types (Pages) /Kids [1 0 R] >>", 1, 0},
        {"<< /Types /Pages >>", 1, 0},             {"<< /Type /Font /Types /Pages /Kids [] >>", 1, 0},
        {"<< >>", 1, 0},                           {"<< >>", 0, 2},
        {"<< /Subtype /Widget >>", 0, 2},          {"<< /Subtype /Link >>", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        EXPECT_EQ(GetDictionaryType(d, Parse(c.dict), c.family), c.type);
    }
    // Families 0 and 1 are accepted; 2 is refused as a wrong parameter before the dictionary can
    // matter.
    EXPECT_TRUE(RaisesFrame([&] { GetDictionaryType(d, Parse("<< >>"), 2); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::ADP::GetDictionaryType", 401));
    // References met here are resolved strictly.
    EXPECT_THROW(GetDictionaryType(d, Parse("<< /Type 9 0 R >>"), 1), Quelm::Errors);
}

TEST(EntryWriters, NumberTextIsFixedAndLocaleFree)
{
    // Text has at most ten decimals, with trailing zeros dropped: 2/3 rounds up to 0.6666666667
    // and 100 keeps its own zeros. -2.5e-11 rounds to zero but keeps its sign, so "-0" is
    // expected.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"}, {100.0, "100"}, {-2.5e-11, "-0"}, {-0.0, "-0"}, {1e-11, "0"}, {1.0 / 3, "0.3333333333"},
        {2.0 / 3, "0.6666666667"}, {612.0, "612"}, {-1234567.125, "-1234567.125"}, {0.1, "0.1"},
    };
    // Kept as a lambda because the same checks run twice, first in the locale the test starts with
    // and then under a decimal comma.
    const auto check = [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(MakeNumber(c.value)->Text, c.text);
            // A number can reach its text alone, as an array element or through a Number object,
            // and all three routes must agree.
            EXPECT_EQ(MakeArrayOfNumber({c.value})->Elements[0]->Text, c.text);
            Number n(c.value);
            EXPECT_EQ(n.SaveSerialize()->Text, c.text);
        }
        EXPECT_EQ(MakeInteger(std::int64_t(-5))->Text, "-5");
        // The highest uint32 would turn into -1 if it passed through a signed 32-bit integer.
        EXPECT_EQ(MakeInteger(std::uint32_t(4294967295u))->Text, "4294967295");
        EXPECT_EQ(Dump(MakeArrayOfInteger(std::vector<std::uint16_t>{65535, 0})), "[65535 0]");
        EXPECT_EQ(Dump(MakeArrayOfInteger(std::vector<std::int64_t>{-1000000})), "[-1000000]");
    };
    check();
    Quelm::Testing::CommaLocale comma;
    // Both locale checks stop the test on failure; otherwise the second run could pass without a
    // comma locale being active.
    ASSERT_TRUE(comma.HasCLocale()) << "the build compiles a de_DE locale for this test";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    check();
}

TEST(EntryWriters, NonFiniteNumbersAreRefused)
{
    // Neither NaN nor an infinity can be written as a PDF number, so the writer has to raise
    // instead of producing text.
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_TRUE(RaisesFrame([&] { MakeNumber(bad); }, "Folian::ERR_WRONG_PARAM",
                                "Zorvane::Folian::ADP::MakeNumber", 1225));
        EXPECT_TRUE(RaisesFrame([&] { Number(bad).SaveSerialize(); }, "Folian::ERR_WRONG_PARAM",
                                "Zorvane::Folian::ADP::MakeNumber", 1225));
        // The bad value sits in second place, so a valid first element must not let the array
        // through.
        const double pair[2] = {1, bad};
        EXPECT_THROW(MakeFixedArrayOfNumber(pair, 2), Quelm::Errors);
    }
}

TEST(EntryWriters, MakersAndSetObject)
{
    // The list makers return a null pointer for an empty list, not an empty array.
    // MakeFixedArrayOfNumber differs and gives "[]" for a count of zero.
    EXPECT_EQ(MakeArrayOfName({}), nullptr);
    EXPECT_EQ(MakeArrayOfString({}), nullptr);
    EXPECT_EQ(MakeArrayOfNumber({}), nullptr);
    EXPECT_EQ(MakeArrayOfInteger(std::vector<std::uint32_t>{}), nullptr);
    EXPECT_EQ(Dump(MakeFixedArrayOfNumber(nullptr, 0)), "[]");
    // An empty string keeps its place in the pair, so the array still has two elements.
    EXPECT_EQ(Dump(MakeStringPair("", "b")), "[\"\" \"b\"]");
    EXPECT_EQ(Dump(MakeBooleanPair(true, false)), "[true false]");
    EXPECT_EQ(Dump(MakeArrayOfName({"A", "B"})), "[/A /B]");
    EXPECT_EQ(Dump(MakeNull()), "null");
    EXPECT_EQ(Dump(MakeBoolean(false)), "false");
    EXPECT_EQ(Dump(MakeString(ASCIIConvert("x"))), "\"x\"");
    EXPECT_EQ(Dump(MakeName(COS::NameConvert("N"))), "/N");
    // The length is passed explicitly because the string would otherwise end at the embedded zero
    // byte and be the valid name "a".
    EXPECT_THROW(MakeName(std::string("a\0b", 3)), Quelm::Errors);

    auto doc = OpenWith({{5, "12"}});
    const COS::ObjectPtr dict = Parse("<< /K (old) /L 1 >>");
    // An empty handle leaves the dictionary as it is: the old K is neither removed nor set to
    // null.
    SetObject(dict, "K", SwapablePtr<Integer>());
    EXPECT_EQ(Dump(dict), "<</K \"old\" /L 1>>");
    // An indirect handle becomes a reference without loading its object.
    SwapablePtr<Integer> indirect(doc.get(), Ref(5), false);
    EXPECT_EQ(Dump(MakeObject(indirect)), "5 0 R");
    // The handle's object is still null after MakeObject, which shows that the reference was
    // written without reading object 5.
    EXPECT_EQ(indirect.GetRep()->Object, nullptr);
    SetObject(dict, "K", indirect);
    SetObject(dict, "M", SwapablePtr<Integer>(new Integer(3)));
    // K is replaced where it stands, while M, which is new, is added at the end.
    EXPECT_EQ(Dump(dict), "<</K 5 0 R /L 1 /M 3>>");
    // A stream can only be referenced.
    SwapablePtr<Stream> direct(new Stream());
    EXPECT_TRUE(RaisesFrame([&] { SetObject(dict, "S", direct); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Dictionary::Set", 0));
}

TEST(EntryReaders, ResolveObject)
{
    auto doc = OpenWith({{5, "12"}});
    EXPECT_EQ(ResolveObject(doc.get(), nullptr, true), nullptr);
    const COS::ObjectPtr direct = Parse("3");
    // Compares pointers: a direct object comes back as the very same object, not as a copy.
    EXPECT_EQ(ResolveObject(doc.get(), direct, true), direct);
    EXPECT_EQ(Dump(ResolveObject(doc.get(), Ref(5), true)), "12");
    // The flag matters only for a reference without an object: null when lenient, an exception
    // when strict. A null input above stays null even in strict mode.
    EXPECT_EQ(ResolveObject(doc.get(), Ref(9), false), nullptr);
    EXPECT_THROW(ResolveObject(doc.get(), Ref(9), true), Quelm::Errors);
}

} // namespace
} // namespace Zorvane::Folian::ADP
