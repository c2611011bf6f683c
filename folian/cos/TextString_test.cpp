/*
 * Checks decoding and encoding of PDF text strings with tables of bytes and UTF-16 units.
 * Well-formed input is decoded in strict mode; broken input goes through both modes, first for the
 * false return, then for the raised error. The encoding cases are also decoded back, so their two
 * columns must be inverse to each other. The last test takes its expectations from the table of
 * GetPDFDocEncoding instead of from literals.
 */
#include "folian/cos/TextString.h"

#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;

// Takes ints so that values such as 0xFE need no cast, and appends them one by one so that zero
// bytes stay in the string; a plain literal converted to std::string would end at the first zero.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

TEST(TextStringTest, Decodes)
{
    struct Case {
        const char* name;
        std::string bytes;
        Quelm::WString expected;
    } const cases[] = {
        {"UTF-16BE", Bytes({0xFE, 0xFF, 0x00, 0x41}), u"A"},
        {"byte-order mark alone", Bytes({0xFE, 0xFF}), u""},
        {"surrogates pass through", Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), u"\xD83D\xDE00"},
        {"language and country marker", Bytes({0xFE, 0xFF, 0x00, 0x1B, 0x65, 0x6E, 0x55, 0x53, 0x00, 0x1B, 0x00, 0x41}),
         u"A"},
        {"language marker without country", Bytes({0xFE, 0xFF, 0x00, 0x1B, 0x64, 0x65, 0x00, 0x1B, 0x00, 0x42, 0x00, 0x43}),
         u"BC"},
        {"marker in the middle", Bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x1B, 0x66, 0x72, 0x00, 0x1B, 0x00, 0x42}), u"AB"},
        {"a single 0xFE is no byte-order mark", Bytes({0xFE}), u"\u00FE"},
        {"FF FE is no byte-order mark", Bytes({0xFF, 0xFE}), u"\u00FF\u00FE"},
        {"undefined codes become spaces", Bytes({0x7F, 0x00, 0x9F, 0xAD, 0x0B}), u"     "},
        {"tab, line feed and return stay", Bytes({0x09, 0x0A, 0x0D}), u"\t\n\r"},
        {"spacing accents", Bytes({0x18, 0x1F}), u"\u02D8\u02DC"},
        {"bullet, zcaron, euro", Bytes({0x80, 0x9E, 0xA0}), u"\u2022\u017E\u20AC"},
        {"Latin-1 above 0xA0", Bytes({0xA1, 0xE9, 0xFF}), u"\u00A1\u00E9\u00FF"},
        {"empty", "", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with old content, so a decoder that appended instead of replacing would give
        // "oldA" in the first case.
        Quelm::WString text = u"old";
        EXPECT_TRUE(TextStringDecode(c.bytes, text, true));
        EXPECT_EQ(text, c.expected);
    }
}

TEST(TextStringTest, BrokenUTF16FailsOrRaises)
{
    struct Case {
        const char* name;
        std::string bytes;
        // The number the strict error must carry: 1049 for an odd byte count, 1067 for an
        // unfinished marker. The second case has both faults, five bytes and an open marker, and
        // expects 1049, so the byte count has to be judged first.
        int line;
    } const cases[] = {
        {"odd byte count", Bytes({0xFE, 0xFF, 0x00}), 1049},
        {"odd with a marker", Bytes({0xFE, 0xFF, 0x00, 0x1B, 0x65}), 1049},
        {"marker cut short", Bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x1B, 0x65, 0x6E, 0x55, 0x53}), 1067},
        {"marker without its closing escape", Bytes({0xFE, 0xFF, 0x00, 0x1B, 0x65, 0x6E}), 1067},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content must be gone after a failure too, not just after a success.
        Quelm::WString text = u"old";
        EXPECT_FALSE(TextStringDecode(c.bytes, text, false));
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(RaisesFrame([&] { TextStringDecode(c.bytes, text, true); }, "Folian::ERR_PDF_SYNTAX",
                                "Zorvane::Folian::COS::TextStringDecode", c.line));
    }
}

TEST(TextStringTest, Encodes)
{
    struct Case {
        const char* name;
        Quelm::WString text;
        std::string expected;
    } const cases[] = {
        {"empty gives no byte-order mark", u"", ""},
        {"ASCII", u"Page 1", "Page 1"},
        {"euro has a PDFDocEncoding byte", u"A\u20AC", Bytes({0x41, 0xA0})},
        {"punctuation", u"\u2022\u2014\uFB01", Bytes({0x80, 0x84, 0x93})},
        {"a character outside goes UTF-16", u"A\u4E2D", Bytes({0xFE, 0xFF, 0x00, 0x41, 0x4E, 0x2D})},
        {"NUL goes UTF-16", Quelm::WString(u"a\0", 2), Bytes({0xFE, 0xFF, 0x00, 0x61, 0x00, 0x00})},
        {"undefined control codes go UTF-16", u"\u0001", Bytes({0xFE, 0xFF, 0x00, 0x01})},
        {"soft hyphen has no byte", u"\u00AD", Bytes({0xFE, 0xFF, 0x00, 0xAD})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextStringEncode(c.text), c.expected);
        Quelm::WString back;
        // Decodes the expected bytes, not the encoder's result, so a wrong encoder cannot hide a
        // decoder fault or the other way round.
        EXPECT_TRUE(TextStringDecode(c.expected, back, true));
        EXPECT_EQ(back, c.text);
    }
}

TEST(TextStringTest, TheTableRoundTripsEveryDefinedByte)
{
    const Quelm::WChar* table = GetPDFDocEncoding();
    int defined = 0;
    for (int b = 0; b < 256; ++b) {
        // A zero entry stands for a byte without a character, so there is no unit to encode. Byte
        // 0 itself falls under this too, as NUL is written as UTF-16.
        if (table[b] == 0)
            continue;
        ++defined;
        // The encoder takes the lowest byte for a unit, so this also requires that no unit is in
        // the table twice: the higher of two such bytes would come back as the lower one.
        EXPECT_EQ(TextStringEncode(Quelm::WString(1, table[b])), std::string(1, static_cast<char>(b))) << b;
    }
    // 256 minus the 24 codes the standard leaves undefined.
    EXPECT_EQ(defined, 256 - 24);
}

} // namespace
} // namespace Zorvane::Folian::COS
