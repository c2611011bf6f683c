/*
 * Checks the record arithmetic and the constructor checks against literal byte codes. Most tests
 * walk a table of cases, each with its input and expected result, and the forward mapping and CID
 * tests work single ranges through by hand. The failure tests compare the error code and the
 * function text in the raise, so changing either in the records breaks them.
 */
#include "folian/dal/cmaps/CMapRecords.h"

#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/cmaps/testing/CMapFixtures.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::B;

TEST(CMapRecords, BoxRule)
{
    // The box is 0x81 to 0x9F by 0x40 to 0xFC. As a number 0x82FD lies between the corners, but
    // its second byte 0xFD is above 0xFC, so an interval test would wrongly accept it.
    const CSRange range(B({0x81, 0x40}), B({0x9F, 0xFC}));
    const struct {
        const char* name;
        std::string code;
        bool inside;
    } cases[] = {
        {"low corner", B({0x81, 0x40}), true},
        {"high corner", B({0x9F, 0xFC}), true},
        {"inside the box, above the interval's low end", B({0x90, 0x80}), true},
        {"second byte below its column", B({0x81, 0x3F}), false},
        {"numerically inside, second byte beyond its column", B({0x82, 0xFD}), false},
        {"too short", B({0x81}), false},
        {"bytes after the range length do not count", B({0x81, 0x40, 0x00}), true},
        {"first byte beyond", B({0xA0, 0x40}), false},
    };
    for (const auto& c : cases) {
        // Adds the case name to a failure message; without it the shared line would not tell which
        // row failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(range.Contains(c.code), c.inside);
    }
}

TEST(CMapRecords, AdjustCarriesAndDropsHigherBytes)
{
    // The rows cover a lost carry (0xFFFF + 2 = 0x10001, kept as <0001>), a carry between bytes
    // (0x00FE + 3 = 0x0101) and the longest code allowed, eight bytes.
    const struct {
        std::string code;
        std::uint64_t amount;
        std::string expected;
    } cases[] = {
        {B({0xFF}), 1, B({0x00})},
        {B({0x00, 0xFF}), 1, B({0x01, 0x00})},
        {B({0x00, 0xFE}), 3, B({0x01, 0x01})},
        {B({0xFF, 0xFF}), 2, B({0x00, 0x01})},
        {B({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xFF}), 1, B({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDF, 0x00})},
    };
    for (const auto& c : cases) {
        std::string code = c.code;
        Adjust(code, c.amount);
        EXPECT_EQ(code, c.expected);
    }
    // Nine bytes are one more than Adjust takes. Their values do not matter, because the length is
    // checked before the arithmetic.
    std::string nine(9, '\0');
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { Adjust(nine, 1); }, "Folian::ERR_NOT_IMPLEMENTED",
                            "Zorvane::Folian::DAL::Helpers::`anonymous namespace'::Adjust", 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"9");
}

TEST(CMapRecords, DestinationUnits)
{
    EXPECT_EQ(DestinationUnits(B({0x00, 0x41, 0x00, 0x42})), u"AB");
    // The length is given explicitly because the second unit is zero and would otherwise end the
    // string. It comes from the lone third byte.
    EXPECT_EQ(DestinationUnits(B({0x00, 0x41, 0x00})), std::u16string(u"A\0", 2));
    EXPECT_EQ(DestinationUnits(B({0x41})), u"A");
    // A name used as a destination gives its letters as bytes.
    EXPECT_EQ(DestinationUnits("space"), std::u16string({0x7370, 0x6163, 0x0065}));
}

TEST(CMapRecords, BFRangeForwardHasNoCarryIntoEarlierUnits)
{
    // Code <02> is one above the low code, so 0xDE00 becomes 0xDE01 and the leading surrogate
    // stays.
    const BFRange pair(B({0x01}), B({0x02}), B({0xD8, 0x3D, 0xDE, 0x00}));
    std::u16string text;
    pair.CharCode2Unicode(B({0x02}), text);
    EXPECT_EQ(text, std::u16string({0xD83D, 0xDE01}));

    // The offset is 0x4E * 256 + 0x2D = 0x4E2D, added to a base of 0.
    const BFRange identity(B({0x00, 0x00}), B({0xFF, 0xFF}), B({0x00, 0x00}));
    identity.CharCode2Unicode(B({0x4E, 0x2D}), text);
    EXPECT_EQ(text, u"\u4E2D");

    // The 16-bit accumulator wraps the last unit alone.
    const BFRange wrap(B({0x00}), B({0xFF}), B({0x00, 0x41, 0xFF, 0xF0}));
    // 0xFFF0 + 0x20 is 0x10010, which leaves 0x0010; the carry does not turn 0x0041 into 0x0042.
    wrap.CharCode2Unicode(B({0x20}), text);
    EXPECT_EQ(text, std::u16string({0x0041, 0x0010}));
}

TEST(CMapRecords, BFRangeReverseLimits)
{
    // In the plain row 'A' is 0x21 above the base 0x20, within the span 0x5E, and gives code 0x20
    // + 0x21 = 0x41. For '#' the step is 3, past the span of 2.
    const struct {
        const char* name;
        BFRange range;
        std::u16string text;
        bool inside;
        std::string code;
    } cases[] = {
        {"plain", BFRange(B({0x20}), B({0x7E}), B({0x00, 0x20})), u"A", true, B({0x41})},
        {"more units after", BFRange(B({0x20}), B({0x7E}), B({0x00, 0x20})), u"AB", true, B({0x41})},
        {"full range, low byte only: high byte differs", BFRange(B({0, 0}), B({0xFF, 0xFF}), B({0, 0})), u"\u4E2D",
         false, ""},
        {"full range, high byte 0", BFRange(B({0, 0}), B({0xFF, 0xFF}), B({0, 0})), u"\u00E9", true, B({0x00, 0xE9})},
        {"beyond the last byte's span", BFRange(B({0x20}), B({0x22}), B({0x00, 0x20})), u"#", false, ""},
        {"earlier unit differs", BFRange(B({0x01}), B({0x05}), B({0x00, 0x66, 0x00, 0x66})), u"gf", false, ""},
        {"text too short", BFRange(B({0x01}), B({0x05}), B({0x00, 0x66, 0x00, 0x66})), u"f", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.range.ContainsUnicode(c.text), c.inside);
        std::string code;
        // Both methods must agree: text that ContainsUnicode refuses has to make Unicode2CharCode
        // raise. The expected code of such a row is not used.
        if (c.inside) {
            c.range.Unicode2CharCode(c.text, code);
            EXPECT_EQ(code, c.code);
        } else {
            EXPECT_TRUE(RaisesFrame([&] { c.range.Unicode2CharCode(c.text, code); }, "Folian::ERR_OUT_OF_RANGE",
                                    "Zorvane::Folian::DAL::Helpers::BFRange::Unicode2CharCode", 0));
        }
    }
}

TEST(CMapRecords, CIDRangeArithmetic)
{
    // The last CID is 633 + (0x7E - 0x40) = 633 + 62.
    const CIDRange range(B({0x81, 0x40}), B({0x81, 0x7E}), 633);
    EXPECT_EQ(range.GetLastCID(), 695u);
    std::uint32_t cid = 0;
    range.CharCode2CID(B({0x81, 0x41}), cid);
    EXPECT_EQ(cid, 634u);
    // A range may start at CID 0, unlike a CIDChar. Its last CID is 0x7E - 0x20 = 94.
    const CIDRange zero(B({0x20}), B({0x7E}), 0);
    EXPECT_EQ(zero.GetFirstCID(), 0u);
    EXPECT_EQ(zero.GetLastCID(), 94u);
}

TEST(CMapRecords, ConstructorChecks)
{
    const std::string kNS = "Zorvane::Folian::DAL::Helpers::";
    // Apart from the one argument under test the inputs are valid, so the expected check is the
    // one that raises.
    EXPECT_TRUE(RaisesFrame([] { CSChar(""); }, "Folian::ERR_WRONG_PARAM", kNS + "CSChar::CSChar", 0));
    EXPECT_TRUE(RaisesFrame([] { BFChar("a", ""); }, "Folian::ERR_WRONG_PARAM", kNS + "BFChar::BFChar", 0));
    // The raise names CSChar, as the base constructor rejects the empty code before the BFChar
    // body runs.
    EXPECT_TRUE(RaisesFrame([] { BFChar("", "a"); }, "Folian::ERR_WRONG_PARAM", kNS + "CSChar::CSChar", 0));
    EXPECT_TRUE(RaisesFrame([] { CIDChar(" ", 0); }, "Folian::ERR_WRONG_PARAM", kNS + "CIDChar::CIDChar", 0));
    EXPECT_TRUE(RaisesFrame([] { CSRange("a", "bc"); }, "Folian::ERR_WRONG_PARAM", kNS + "CSRange::CSRange", 0));
    EXPECT_TRUE(RaisesFrame([] { CSRange("", ""); }, "Folian::ERR_WRONG_PARAM", kNS + "CSRange::CSRange", 0));
    // The lengths agree, but the high byte 0x20 (space) is below the low byte 0x30 ('0'), so this
    // fails with the syntax error.
    EXPECT_TRUE(RaisesFrame([] { CSRange("0", " "); }, "Folian::ERR_PDF_SYNTAX", kNS + "CSRange::CSRange", 0));
    EXPECT_TRUE(RaisesFrame([] { BFRange("a", "b", ""); }, "Folian::ERR_WRONG_PARAM", kNS + "BFRange::BFRange", 0));
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
