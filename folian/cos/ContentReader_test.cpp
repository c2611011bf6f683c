#include "folian/cos/ContentReader.h"

#include <bit>
#include <random>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "folian/cos/ShortNumber.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/CpuTime.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/cos/testing/RecordingConsumer.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Content {
namespace {

using Folian::Testing::RaisesFrame;
using COS::Testing::Dump;
using Testing::RecordingConsumer;

// Each operator as "operands|keyword", joined by "; ".
std::string Describe(const std::vector<Operator>& ops)
{
    std::string out;
    for (const Operator& op : ops) {
        if (!out.empty())
            out += "; ";
        out += Dump(op.Operands) + "|" + op.Keyword;
    }
    return out;
}

std::string Tokenize(const std::string& content, std::size_t stopAfter = 0)
{
    Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false);
    RecordingConsumer consumer(stopAfter);
    reader.Enumerate(consumer);
    return Describe(consumer.Operators());
}

const char* kEnumerate = "Zorvane::Folian::COS::Content::Reader::Enumerate";

TEST(ContentReaderTest, Operators)
{
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"operands without keyword are dropped", "1 2 3", ""},
        {"grouping", "q 1 0 0 1 5 5 cm Q", "|q; 1 0 0 1 5 5|cm; |Q"},
        {"any word is an operator", "ID EI foo", "|ID; |EI; |foo"},
        {"operands of every kind", "/F1 12 Tf [(a) -20 (b)] TJ << /MCID 0 >> BDC",
         "/F1 12|Tf; [\"a\" -20 \"b\"]|TJ; <</MCID 0>>|BDC"},
        {"references are not made at top level", "1 0 R", "1 0|R"},
        {"comments between tokens", "1 %c\n2 m", "1 2|m"},
        {"quotes", "(x) ' 1 2 (y) \"", "\"x\"|'; 1 2 \"y\"|\""},
        {"true false null as operands", "true false null x", "true false null|x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokenize(c.content), c.expected);
    }
}

TEST(ContentReaderTest, StopsWhenTheConsumerSaysSo)
{
    EXPECT_EQ(Tokenize("q Q q Q", 1), "|q");
    // Enumerate starts again from the beginning.
    const std::string content = "1 w 2 w";
    Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false);
    RecordingConsumer first(1);
    reader.Enumerate(first);
    RecordingConsumer second;
    reader.Enumerate(second);
    EXPECT_EQ(Describe(first.Operators()), "1|w");
    EXPECT_EQ(Describe(second.Operators()), "1|w; 2|w");
}

TEST(ContentReaderTest, InlineImages)
{
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    const Case cases[] = {
        {"gray 2x2", "BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04\nEI Q",
         "<</W 2 /H 2 /BPC 8 /CS /G>> \"\\x01\\x02\\x03\\x04\"|BI ID EI; |Q"},
        // The expected length (6) runs past an inner "EI" between whitespace,
        // which is therefore image data.
        {"inner EI before the expected end", "BI /W 6 /H 1 /BPC 8 /CS /G ID ab EI \nEI Q",
         "<</W 6 /H 1 /BPC 8 /CS /G>> \"ab\\x20EI\\x20\"|BI ID EI; |Q"},
        {"long keys", "BI /Width 6 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray ID ab EI \nEI Q",
         "<</Width 6 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray>> \"ab\\x20EI\\x20\"|BI ID EI; |Q"},
        {"long mask key", "BI /ImageMask true /Width 40 /Height 1 ID x EI \nEI Q",
         "<</ImageMask true /Width 40 /Height 1>> \"x\\x20EI\\x20\"|BI ID EI; |Q"},
        {"EI right after the data", "BI /W 2 /H 1 /BPC 8 /CS /G ID xyEI Q",
         "<</W 2 /H 1 /BPC 8 /CS /G>> \"xy\"|BI ID EI; |Q"},
        // No EI near the expected end: the length is wrong, and the first
        // EI that passes the whitespace rules ends the data.
        {"expected end without EI", "BI /W 4 /H 1 /BPC 8 /CS /G ID ab\nEI " + std::string(60, 'x') + " EI Q",
         "<</W 4 /H 1 /BPC 8 /CS /G>> \"ab\"|BI ID EI; |" + std::string(60, 'x') + "; |EI; |Q"},
        {"no expected length: whitespace rules", "BI /W 6 /H 1 /BPC 8 /CS /CalRGB ID ab EI \nEI Q",
         "<</W 6 /H 1 /BPC 8 /CS /CalRGB>> \"ab\"|BI ID EI; |EI; |Q"},
        {"expected length too large: the earlier candidate", "BI /W 99 /H 1 /BPC 8 /CS /G ID ab\nEI Q",
         "<</W 99 /H 1 /BPC 8 /CS /G>> \"ab\"|BI ID EI; |Q"},
        {"image mask", "BI /IM true /W 9 /H 2 ID \xff\xff\xff\xff\nEI",
         "<</IM true /W 9 /H 2>> \"\\xff\\xff\\xff\\xff\"|BI ID EI"},
        {"indexed", "BI /W 3 /H 1 /BPC 8 /CS [/I /RGB 1 <000000ffffff>] ID EIa\nEI",
         "<</W 3 /H 1 /BPC 8 /CS [/I /RGB 1 \"\\x00\\x00\\x00\\xff\\xff\\xff\"]>> \"EIa\"|BI ID EI"},
        {"rgb and cmyk", "BI /W 1 /H 1 /BPC 8 /CS /RGB ID abc\nEI BI /W 1 /H 1 /BPC 8 /CS /CMYK ID abcd\nEI",
         "<</W 1 /H 1 /BPC 8 /CS /RGB>> \"abc\"|BI ID EI; <</W 1 /H 1 /BPC 8 /CS /CMYK>> \"abcd\"|BI ID EI"},
        {"ASCII85 end marker then CR LF", "BI /W 9 /H 9 /F /A85 ID 87cUR~>\r\nEI Q",
         "<</W 9 /H 9 /F /A85>> \"87cUR~>\\x0d\\x0a\"|BI ID EI; |Q"},
        {"ASCII85 skips an EI inside the data", "BI /F [/A85] ID EI \nab~>EI Q",
         "<</F [/A85]>> \"EI\\x20\\x0aab~>\"|BI ID EI; |Q"},
        {"ASCIIHex skips the one space after ID", "BI /F /AHx ID  4142>\nEI Q",
         "<</F /AHx>> \"\\x204142>\\x0a\"|BI ID EI; |Q"},
        {"ASCIIHex right after ID", "BI /F /AHx ID<4142>EI Q", "<</F /AHx>> \"<4142>\"|BI ID EI; |Q"},
        {"filtered binary: whitespace rules", "BI /F /Fl /W 5 ID x EIz \nEI Q",
         "<</F /Fl /W 5>> \"x\\x20EIz\\x20\"|BI ID EI; |Q"},
        {"stream ends with EI", "BI /W 1 /H 1 /BPC 8 /CS /G ID \x07\nEI", "<</W 1 /H 1 /BPC 8 /CS /G>> \"\\x07\"|BI ID EI"},
        {"null entries dropped, stray pairs dropped", "BI /W 1 /A null 5 6 /H 1 /BPC 8 /CS /G ID z EI",
         "<</W 1 /H 1 /BPC 8 /CS /G>> \"z\"|BI ID EI"},
        {"a name /ID ends the entries", "BI /F /Fl /ID abc EI", "<</F /Fl>> \"abc\"|BI ID EI"},
        {"empty data", "BI /F /Fl ID \nEI Q", "<</F /Fl>> \"\"|BI ID EI; |Q"},
        {"empty data right after ID", "BI /F /Fl ID EI Q", "<</F /Fl>> \"\"|BI ID EI; |Q"},
        {"operators around", "q BI /W 1 /H 1 /BPC 1 /IM false /CS /G ID \x80 EI Q",
         "|q; <</W 1 /H 1 /BPC 1 /IM false /CS /G>> \"\\x80\"|BI ID EI; |Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokenize(c.content), c.expected);
    }
}

TEST(ContentReaderTest, InlineImageFailures)
{
    struct Case {
        const char* name;
        std::string content;
        const char* code;
        const char* function;
        int line;
    };
    const Case cases[] = {
        {"operand before BI", "5 BI /F /Fl ID x EI", "Folian::ERR_PDF_SYNTAX", kEnumerate, 62},
        {"filter of another kind", "BI /F 5 ID x EI", "Folian::ERR_PDF_SYNTAX", kEnumerate, 132},
        {"no width", "BI /H 1 ID x EI", "Folian::ERR_PDF_SYNTAX", kEnumerate, 145},
        {"no height", "BI /W 1 ID x EI", "Folian::ERR_PDF_SYNTAX", kEnumerate, 151},
        {"mask not boolean", "BI /W 1 /H 1 /IM 1 ID x EI", "Folian::ERR_PDF_SYNTAX", kEnumerate, 157},
        {"no bits per component", "BI /W 1 /H 1 /CS /G ID x EI", "Folian::ERR_PDF_SYNTAX", kEnumerate, 174},
        {"no colour space", "BI /W 1 /H 1 /BPC 8 ID x EI", "Folian::ERR_PDF_SYNTAX", kEnumerate, 180},
        {"colour space of another kind", "BI /W 1 /H 1 /BPC 8 /CS 3 ID x EI", "Folian::ERR_PDF_SYNTAX", kEnumerate,
         180},
        {"no EI", "BI /F /Fl ID abc", "Folian::ERR_PDF_STREAM_CORRUPTED", kEnumerate, 242},
        {"no acceptable EI", "BI /F /Fl ID aEIb", "Folian::ERR_PDF_STREAM_CORRUPTED", kEnumerate, 242},
        {"no ID", "BI /F /Fl", "Folian::ERR_OBJECT_NOT_FOUND", "Zorvane::Folian::COS::Reader::Read", 133},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RaisesFrame([&] { Tokenize(c.content); }, c.code, c.function, c.line));
    }
}

// Sizes whose product wraps in 32 bits, and negative sizes: the image's
// bytes ("yy" here) must never come out as an operator.
TEST(ContentReaderTest, InlineImageSizesThatWouldWrap)
{
    struct Case {
        const char* name;
        std::string content;
        int line;
    };
    const Case cases[] = {
        // 3 x 8 x 2^29 bits is 0 modulo 2^32; the data runs on to the end.
        {"wide RGB", "BI /W 536870912 /H 1 /BPC 8 /CS /RGB ID xxEIyy Q", 242},
        {"wide RGB, two rows", "BI /W 536870912 /H 2 /BPC 8 /CS /RGB ID xxEIyy Q", 242},
        {"wide mask", "BI /IM true /W 34359738368 /H 1 ID xxEIyy Q", 242},
        {"negative width", "BI /W -536870912 /H 1 /BPC 8 /CS /RGB ID xxEIyy Q", 145},
        {"negative mask width", "BI /IM true /W -8 /H 1 ID xxEIyy Q", 145},
        {"negative height", "BI /W 2 /H -1 /BPC 8 /CS /G ID xxEIyy Q", 151},
        {"negative bits", "BI /W 4 /H 1 /BPC -1073741824 /CS /RGB ID xxEIyy Q", 174},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* code = c.line == 242 ? "Folian::ERR_PDF_STREAM_CORRUPTED" : "Folian::ERR_PDF_SYNTAX";
        EXPECT_TRUE(RaisesFrame([&] { Tokenize(c.content); }, code, kEnumerate, c.line));
    }
    // A size that fits still finds its end.
    EXPECT_EQ(Tokenize("BI /W 1 /H 1 /BPC 16 /CS /RGB ID xxxxxx\nEI Q"),
              "<</W 1 /H 1 /BPC 16 /CS /RGB>> \"xxxxxx\"|BI ID EI; |Q");
}

TEST(ContentReaderTest, OperatorsBeforeAFailureStayDelivered)
{
    const std::string content = "q 1 w BI /F 5 ID x EI Q";
    Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false);
    RecordingConsumer consumer;
    EXPECT_TRUE(RaisesFrame([&] { reader.Enumerate(consumer); }, "Folian::ERR_PDF_SYNTAX", kEnumerate, 132));
    EXPECT_EQ(consumer.Keywords(), "q w");
}

// The error budget covers a whole content stream: errors spread over many
// operators add up, and the operators before the give-up stay delivered.
TEST(ContentReaderTest, ErrorBudgetOfOneStream)
{
    const char* const kBudget = "Zorvane::Folian::COS::Reader::TolerateSyntaxError";
    Quelm::Limits limits;
    limits.objectErrorBudget = 3;
    Quelm::ScopedLimits scoped(limits);
    EXPECT_EQ(Tokenize("q ) Q q ) Q q ) Q"), "|q; |Q; |q; |Q; |q; |Q");
    {
        const std::string content = "q ) Q q ) Q q ) Q q ) Q";
        Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false);
        RecordingConsumer consumer;
        EXPECT_TRUE(RaisesFrame([&] { reader.Enumerate(consumer); }, "Folian::ERR_PDF_SYNTAX", kBudget, 880));
        EXPECT_EQ(consumer.Keywords(), "q Q q Q q Q q");
        // Each enumeration starts with the whole budget.
        RecordingConsumer again;
        EXPECT_TRUE(RaisesFrame([&] { reader.Enumerate(again); }, "Folian::ERR_PDF_SYNTAX", kBudget, 880));
        EXPECT_EQ(again.Keywords(), "q Q q Q q Q q");
    }
    // Values without keys in inline-image entries count too.
    EXPECT_TRUE(RaisesFrame([&] { Tokenize("q ) ) BI /W 1 5 6 7 8 /H 1 /BPC 8 /CS /G ID x EI Q"); },
                            "Folian::ERR_PDF_SYNTAX", kBudget, 880));
}

TEST(ContentReaderTest, ErrorBudgetStopsAHostileStreamEarly)
{
    // Ten million stray parentheses between operators.
    std::string content;
    for (int i = 0; i < 1000000; ++i)
        content += "q ))))))))";
    const double start = Folian::Testing::ThreadCpuSeconds();
    EXPECT_TRUE(RaisesFrame([&] { Tokenize(content); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Reader::TolerateSyntaxError", 880));
    EXPECT_LT(Folian::Testing::ThreadCpuSeconds() - start, 0.05);
}

// Operands waiting for an operator are held to the content limit: a stream
// of numbers without one ends in an error, not in a list without bound.
TEST(ContentReaderTest, OperandsWithoutAnOperatorAreBounded)
{
    {
        Quelm::Limits limits;
        limits.contentOperands = 4;
        Quelm::ScopedLimits scoped(limits);
        EXPECT_EQ(Tokenize("q 1 2 3 4 re 5 6 7 8 re"), "|q; 1 2 3 4|re; 5 6 7 8|re");
        const std::string content = "q 1 2 3 4 5 re Q";
        Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false);
        RecordingConsumer consumer;
        EXPECT_TRUE(RaisesFrame([&] { reader.Enumerate(consumer); }, "Folian::ERR_PDF_SYNTAX", kEnumerate, 127));
        EXPECT_EQ(consumer.Keywords(), "q");
    }
    std::string numbers = "q ";
    for (int i = 0; i < 2000000; ++i)
        numbers += "1 ";
    EXPECT_TRUE(RaisesFrame([&] { Tokenize(numbers); }, "Folian::ERR_PDF_SYNTAX", kEnumerate, 127));
}

TEST(ContentReaderTest, NestingLimit)
{
    std::string deep = "q ";
    for (int i = 0; i < 100000; ++i)
        deep += i % 2 ? "[" : "<<";
    std::string code = "nothing";
    try {
        Tokenize(deep);
    } catch (const Quelm::Errors& errors) {
        code = errors.back().Code;
    }
    EXPECT_EQ(code, "Folian::ERR_PDF_SYNTAX");
}

TEST(ContentReaderTest, Construction)
{
    EXPECT_TRUE(RaisesFrame([] { Reader r(nullptr, 4, false); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Reader::Reader", 99));
}

TEST(ContentReaderTest, KeptOperandsAreNotReused)
{
    // A consumer that keeps handles (instead of copies) still sees them
    // unchanged after later operators.
    struct Keeper : Consumer {
        bool Consume(const Operator& op) override
        {
            kept.insert(kept.end(), op.Operands.begin(), op.Operands.end());
            return true;
        }
        std::vector<ObjectPtr> kept;
    };
    const std::string content = "1 2 m 3 4 l [(a) 5] TJ 6 7 l";
    Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false);
    Keeper keeper;
    reader.Enumerate(keeper);
    EXPECT_EQ(Dump(keeper.kept), "1 2 3 4 [\"a\" 5] 6 7");
}

// Records what a picky consumer keeps: every keyword, and the operands of
// the keywords it wants (all when `all`). Either way the operands of the
// others are not kept, so that Skim and Enumerate compare as equals. A
// filtering one passes over the keywords its filter leaves out, whichever
// pass brings them, and drops a keyword's first byte from the filter once
// it has kept the keyword: the quick pass must follow a filter that
// changes as it goes.
struct Picky : Consumer {
    Picky(std::set<std::string> wanted, bool all, std::size_t stopAfter = 0, bool filtered = false)
        : wanted(std::move(wanted)), all(all), stopAfter(stopAfter), filtered(filtered)
    {
        for (bool& passes : filter.passes)
            passes = true;
        filter.passes['m'] = filter.passes['l'] = false;
    }
    bool WantsOperands(std::string_view keyword) override { return all || wanted.count(std::string(keyword)) != 0; }
    bool Consume(const Operator& op) override
    {
        if (filtered && !op.IsInlineImage() && !op.Keyword.empty()) {
            bool& passes = filter.passes[static_cast<unsigned char>(op.Keyword[0])];
            if (!passes)
                return true;
            passes = false;
        }
        if (!out.empty())
            out += "; ";
        out += (all || wanted.count(op.Keyword) || op.IsInlineImage() ? Dump(op.Operands) : "") + "|" + op.Keyword;
        return stopAfter == 0 || ++seen < stopAfter;
    }
    std::set<std::string> wanted;
    bool all;
    std::size_t stopAfter;
    bool filtered;
    KeywordFilter filter;
    std::size_t seen = 0;
    std::string out;
};

// The operators and the error of one pass, as text.
std::string Pass(const std::string& content, bool skim, bool all, std::size_t stopAfter = 0, bool filtered = false)
{
    Picky consumer({"Tj", "TJ", "'", "\"", "Do", "Tr", "BMC"}, all, stopAfter, filtered);
    std::string error;
    try {
        Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false);
        if (skim)
            reader.Skim(consumer, filtered ? &consumer.filter : nullptr);
        else
            reader.Enumerate(consumer);
    } catch (const Quelm::Errors& errors) {
        error = " !" + errors.back().Code + " " + errors.back().Function + " " + std::to_string(errors.back().Line);
    }
    return consumer.out + error;
}

void ExpectSkimAsEnumerate(const std::string& content, std::size_t stopAfter = 0)
{
    for (const bool all : {true, false})
        EXPECT_EQ(Pass(content, true, all, stopAfter), Pass(content, false, all, stopAfter))
            << (all ? "every operand wanted" : "some operands wanted");
    EXPECT_EQ(Pass(content, true, false, stopAfter, true), Pass(content, false, false, stopAfter, true))
        << "some operands wanted, keywords filtered";
}

// The quick pass gives Enumerate's operators, operands where wanted, and
// errors, on plain syntax and on everything it hands to the object reader.
TEST(ContentReaderTest, SkimAsEnumerate)
{
    const char* const cases[] = {
        "",
        "   % only a comment",
        "1 2 3",
        "q 1 0 0 1 5 5 cm Q",
        "/F1 12 Tf [(a) -20 (b)] TJ << /MCID 0 >> BDC (x) Tj EMC",
        "1 0 R",
        "1 %c\n2 m (x%y) Tj %z\r(y) Tj",
        "(x) ' 1 2 (y) \"",
        "true false null x",
        "(a(b)c\\) d) Tj (\\(\\\\) Tj (\\\r\n) Tj (\\101) Tj",
        "<41 42> Tj <4> Tj < > Tj <4x> Tj",
        "[[[[[[[[[[(deep)]]]]]]]]]] TJ [ 1 0 R (a) ] TJ",
        "/Im1 Do /a#20b Do /P <</MCID 3>> BDC /Vexel::DoNotConvert BMC EMC",
        "3 Tr 3.5 Tr -1 Tr /x Tr 1 2 Tr",
        "q ] Q ) q { } Q",
        "q >> Q",
        "q > Q",
        "(open Tj",
        "[ (a) Tj",
        "<41",
        "q BI /W 1 /H 1 /BPC 8 /CS /G ID x EI Q (after) Tj",
        "q BI /W 1 /H 1 /BPC 8 /CS /G ID x EI",
        "q 1 w BI /F 5 ID x EI Q",
        "<< /a 1 >> stream\nxyz\nendstream Q",
        "1.2.3 -- . x +5 y",
        "q\0Q\x0c" "1\tw",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        ExpectSkimAsEnumerate(c);
    }
    ExpectSkimAsEnumerate(std::string("q\0(a\0b) Tj\0Q", 13));
    // Stopping early, and the limits.
    ExpectSkimAsEnumerate("q (a) Tj Q q (b) Tj Q", 3);
    {
        Quelm::Limits limits;
        limits.objectErrorBudget = 3;
        limits.contentOperands = 4;
        Quelm::ScopedLimits scoped(limits);
        ExpectSkimAsEnumerate("q ) Q q ) Q q ) Q q ) Q");
        ExpectSkimAsEnumerate("q 1 2 3 4 re 5 6 7 8 re 1 2 3 4 5 re Q");
        ExpectSkimAsEnumerate("q 1 2 3 4 (a) Tj");
    }
}

// The values Quick's pass reads while it finds a number's end, over a seeded
// table of number texts (signs, leading and trailing dots, long digit runs,
// the forms the short reader refuses) behind every kind of end: each value
// is ReadShortNumber's and the object reader's bit for bit, and every text
// ReadShortNumber reads within 15 bytes comes valued.
TEST(ContentReaderTest, QuickNumberValuesAreTheShortReadersBitForBit)
{
    struct Numbers : Consumer, QuickConsumer {
        bool Consume(const Operator&) override { return true; }
        bool TakePlain(std::string_view, const PlainOperand* operands, std::size_t count, bool& more) override
        {
            for (std::size_t i = 0; i < count; ++i)
                if (operands[i].kind == PlainOperand::kNumber)
                    seen.push_back(operands[i]);
            more = true;
            return true;
        }
        std::vector<PlainOperand> seen;
    };
    std::vector<std::string> texts = {
        "0", "-0", "-0.0", "0.", "-.0", ".5", "-.5", "5.", "-5.", "000012", "00.50", "1", "-1", "123456789012345",
        "-12345678901234", "1234567890123456", "12345678901234.5", "1234567890123.45", ".12345678901234",
        "-.1234567890123", "0.00000000000001", "999999999999999", "9007199254740993", "4.35", "2.675", "0.3",
        "-", ".", "-.", "--5", "1.2.3", "+5", "1-2", "5-", "..5", "-+1", "123456789012345678901234567890",
        "0.12345678901234567890123", "99999999999999999999999999999999999999999999.5"};
    std::mt19937_64 random(20261218);
    const char alphabet[] = "0123456789.-+";
    for (int i = 0; i < 6000; ++i) {
        std::string text;
        if (random() % 4 == 0) {
            const int length = 1 + static_cast<int>(random() % 22);
            for (int k = 0; k < length; ++k)
                text += alphabet[random() % (sizeof alphabet - 1)];
        } else {
            const int digits = 1 + static_cast<int>(random() % 19);
            std::string body;
            for (int k = 0; k < digits; ++k)
                body.push_back(static_cast<char>('0' + random() % 10));
            if (random() % 3 != 0)
                body.insert(random() % (body.size() + 1), ".");
            text = (random() % 2 ? "-" : "") + body;
        }
        texts.push_back(text);
    }
    std::size_t valued = 0;
    // The numbers of content, in the order of texts (some may be missing:
    // an operator with a dictionary or a stray delimiter goes the other way).
    const auto check = [&](const std::string& content, const std::vector<std::string>& order) -> std::size_t {
        Numbers numbers;
        Reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false).Quick(numbers, numbers);
        std::size_t next = 0;
        for (const PlainOperand& operand : numbers.seen) {
            const std::string text(operand.bytes);
            while (next < order.size() && order[next] != text)
                ++next;
            if (next == order.size()) {
                ADD_FAILURE() << text << " came out of order";
                return 0;
            }
            double expected = 0;
            const bool shortForm = ReadShortNumber(text, expected);
            if (!operand.valued) {
                EXPECT_FALSE(shortForm && text.size() <= 15) << text << " came without its value";
                continue;
            }
            ++valued;
            EXPECT_TRUE(shortForm) << text << " came valued";
            EXPECT_EQ(std::bit_cast<std::uint64_t>(operand.value), std::bit_cast<std::uint64_t>(expected)) << text;
            Object object(ObjectKind::Number);
            object.Text = text;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(operand.value), std::bit_cast<std::uint64_t>(object.ToDouble()))
                << text;
        }
        return numbers.seen.size();
    };
    // What may follow a number: whitespace, a comment, every delimiter.
    const char* const ends[] = {" ",    "\n",   "\r\n",  "\t",    "\f",   "%c\n", "/N ",
                                "(s) ", "[(a)] ", "<41> ", "<<>> ", ") ", "] "};
    std::string content;
    for (std::size_t i = 0; i < texts.size(); ++i)
        content += texts[i] + ends[i % (sizeof ends / sizeof *ends)] + "x\n";
    EXPECT_GT(check(content, texts), texts.size() * 2 / 3);
    EXPECT_GT(valued, texts.size() / 3);
    // In arrays (the show operator's); a number that ends the stream
    // belongs to no operator.
    // Numbers within 32 bytes of the end are read a byte at a time, those
    // of the long stream above eight bytes at a time.
    for (std::size_t i = 0; i + 3 < texts.size(); i += 7) {
        const std::vector<std::string> few(texts.begin() + static_cast<std::ptrdiff_t>(i),
                                           texts.begin() + static_cast<std::ptrdiff_t>(i + 3));
        EXPECT_EQ(check("[" + few[0] + " (a)" + few[1] + "] TJ " + few[2] + "] x", few), 2u) << few[0] << " " << few[1];
        EXPECT_EQ(check("x " + few[0], few), 0u);
    }
}

// The filter is followed as it changes: an operator it leaves out comes
// only when the object reader reads it (a dictionary among its operands),
// inline images always.
TEST(ContentReaderTest, SkimPassesOverFilteredKeywords)
{
    struct Filtering : Consumer {
        Filtering()
        {
            filter.passes['S'] = filter.passes['T'] = true;
        }
        bool Consume(const Operator& op) override
        {
            seen += op.Keyword + " ";
            filter.passes['S'] = false;
            return true;
        }
        KeywordFilter filter;
        std::string seen;
    };
    const std::string content = "0 0 m 1 1 l S (a) Tj S 0 0 m << >> m BI /W 1 /H 1 /BPC 8 /CS /G ID x EI S";
    Filtering skimmed;
    Reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false).Skim(skimmed, &skimmed.filter);
    EXPECT_EQ(skimmed.seen, "S Tj m BI ID EI ");
    // Enumerate knows no filter.
    Filtering enumerated;
    Reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false).Enumerate(enumerated);
    EXPECT_EQ(enumerated.seen, "m l S Tj S m m BI ID EI S ");
}

// Seeded damage to a stream of every construct: the two passes agree on
// every variant.
TEST(ContentReaderTest, SkimAsEnumerateOnDamagedStreams)
{
    const std::string base =
        "q 0.5 w 1 0 0 1 5 5 cm 0 0 m 10 10 l S Q BT /F1 12 Tf 3 Tr (a\\(b\\)c) Tj [(x) -20 <4142> 5] TJ "
        "(y) ' 1 2 (z) \" ET /P <</MCID 0 /K [1 2]>> BDC /Im1 Do EMC %note\n/Tag BMC [1 [2 [3]]] d0 EMC "
        "BI /W 2 /H 1 /BPC 8 /CS /G ID ab EI n W* f* 1 0 R";
    const char tokens[] = "()[]<>{}/%\\ \n\r0.-#aEI";
    std::mt19937 random(20261216);
    for (int round = 0; round < 3000; ++round) {
        std::string content = base;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !content.empty(); ++e) {
            const std::size_t at = random() % content.size();
            switch (random() % 3) {
            case 0:
                content[at] = tokens[random() % (sizeof(tokens) - 1)];
                break;
            case 1:
                content.insert(at, 1, tokens[random() % (sizeof(tokens) - 1)]);
                break;
            default:
                content.erase(at, 1 + random() % 8);
            }
        }
        SCOPED_TRACE(content);
        ExpectSkimAsEnumerate(content);
        if (HasFailure())
            break;
    }
}

} // namespace
} // namespace Zorvane::Folian::COS::Content
