/*
 * Checks the text that the content Writer puts out and that the Reader turns it back into the same
 * operators. Image builds an inline image operator, Write serializes a list of operators into a
 * string, and Read parses such a string into recorded operators. The earlier tests compare output
 * with literal text or expect a raise with a given code, function and number. The last two go
 * through Write and Read, which holds both classes to one rule for where image data ends.
 */
#include "folian/cos/ContentWriter.h"

#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "folian/cos/ContentReader.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/cos/testing/RecordingConsumer.h"

namespace Zorvane::Folian::COS::Content {
namespace {

using Folian::Testing::RaisesFrame;
using COS::Testing::Dump;
using Testing::RecordingConsumer;

// Must equal the string of the same name that the implementation hands to Raise. The numbers
// beside it below, 108, 43 and 78, are likewise literals passed there, so changing one side alone
// fails these tests.
const char* kConsume = "Zorvane::Folian::COS::Content::Writer::Consume";

ObjectPtr Num(long long v) { return std::make_shared<Object>(v); }

Operator Image(std::initializer_list<std::pair<const char*, ObjectPtr>> entries, std::string data)
{
    auto dict = std::make_shared<Object>(ObjectKind::Dictionary);
    for (const auto& [key, value] : entries)
        dict->Entries.Set(key, value);
    return Operator(Operator::kInlineImage, {dict, MakeStringObject(std::move(data))});
}

std::string Write(const std::vector<Operator>& ops, int minor = 4)
{
    std::string out;
    Writer writer(std::make_shared<IO::StringBuffer>(&out), minor);
    for (const Operator& op : ops)
        EXPECT_TRUE(writer.Consume(op));
    return out;
}

std::vector<Operator> Read(const std::string& content)
{
    Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), 4, false);
    RecordingConsumer consumer;
    reader.Enumerate(consumer);
    return consumer.Operators();
}

TEST(ContentWriterTest, Operators)
{
    EXPECT_EQ(Write({Operator("re", {Num(0), Num(0), Num(612), Num(792)}), Operator("f", {})}),
              "0 0 612 792 re f ");
    // The space in the name is byte 0x20, so it comes out as #20 and the 1 follows: /F#201. With
    // minor version 1 the same name is refused instead of escaped.
    EXPECT_EQ(Write({Operator("Tf", {MakeNameObject("F 1"), Num(12)})}), "/F#201 12 Tf ");
    EXPECT_TRUE(RaisesFrame([] { Write({Operator("Tf", {MakeNameObject("F 1")})}, 1); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Writer::WriteRecursively", 178));
    EXPECT_TRUE(RaisesFrame([] { Write({Operator("m", {Num(1), nullptr})}); }, "Folian::ERR_INCONSISTENCY", kConsume,
                            108));
}

TEST(ContentWriterTest, StartsAtTheBeginning)
{
    std::string out = "old bytes";
    Writer writer(std::make_shared<IO::StringBuffer>(&out), 4);
    writer.Consume(Operator("q", {}));
    // Writing cuts nothing off: "q " replaces the two bytes "ol", and the remaining "d bytes"
    // stays.
    EXPECT_EQ(out, "q d bytes");
    EXPECT_TRUE(RaisesFrame([] { Writer w(nullptr, 4); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Writer::Writer", 29));
}

TEST(ContentWriterTest, InlineImageBytes)
{
    // Binary data: "ID", one space, the data, one LF, "EI".
    EXPECT_EQ(Write({Image({{"W", Num(1)}, {"H", Num(1)}, {"BPC", Num(8)}, {"CS", MakeNameObject("G")},
                            {"F", MakeNameObject("Fl")}},
                           "abc")}),
              "BI /W 1 /H 1 /BPC 8 /CS /G /F /Fl ID abc\nEI ");
    // Text data: nothing between the data and "EI".
    EXPECT_EQ(Write({Image({{"F", MakeNameObject("AHx")}}, "4142>")}), "BI /F /AHx ID 4142>EI ");
    // An empty filter array names no filter, so the data counts as binary and the LF is written
    // even after zero bytes.
    EXPECT_EQ(Write({Image({{"Filter", std::make_shared<Object>(ObjectKind::Array)}}, "")}),
              "BI /Filter [ ] ID \nEI ");
    auto a85 = std::make_shared<Object>(ObjectKind::Array);
    a85->Elements.PushBack(MakeNameObject("ASCII85Decode"));
    EXPECT_EQ(Write({Image({{"Filter", a85}}, "z~>")}), "BI /Filter [ /ASCII85Decode ] ID z~>EI ");
}

TEST(ContentWriterTest, InlineImageRefusals)
{
    EXPECT_TRUE(RaisesFrame([] { Write({Operator(Operator::kInlineImage, {MakeNull()})}); }, "Folian::ERR_WRONG_PARAM",
                            kConsume, 43));
    EXPECT_TRUE(RaisesFrame(
        [] { Write({Operator(Operator::kInlineImage, {MakeStringObject("x"), MakeStringObject("y")})}); },
        "Folian::ERR_WRONG_PARAM", kConsume, 43));
    // A number is neither a name nor an array, so the filter check raises; it runs before "BI" is
    // written.
    EXPECT_TRUE(RaisesFrame([] { Write({Image({{"F", Num(3)}}, "x")}); }, "Folian::ERR_PDF_SYNTAX", kConsume, 78));
}

TEST(ContentWriterTest, InlineImagesComeBackExactly)
{
    std::mt19937 rng(7);
    // Draws from all 256 byte values, or from the alphabet, which must not be empty because k - 1
    // would wrap around.
    auto bytes = [&](int n, const char* alphabet) {
        std::string s;
        const std::size_t k = alphabet ? std::strlen(alphabet) : 256;
        for (int i = 0; i < n; ++i) {
            const auto c = std::uniform_int_distribution<std::size_t>(0, k - 1)(rng);
            s.push_back(alphabet ? alphabet[c] : static_cast<char>(c));
        }
        return s;
    };
    struct Case {
        const char* name;
        Operator image;
    };
    // The unfiltered sizes fit their entries: 4 x 1 gray pixels at 8 bits are 4 bytes, 50 x 20 RGB
    // pixels are 3000, and a 10-pixel mask row is padded to 2 bytes, giving 6 for 3 rows. The
    // random ASCII85 alphabet leaves out the tilde, so its "~>" stands only at the end.
    std::vector<Case> cases = {
        {"unfiltered, ends in whitespace", Image({{"W", Num(4)}, {"H", Num(1)}, {"BPC", Num(8)}, {"CS", MakeNameObject("G")}},
                                                 "ab\r\n")},
        {"unfiltered, holds EI between whitespace",
         Image({{"W", Num(6)}, {"H", Num(1)}, {"BPC", Num(8)}, {"CS", MakeNameObject("G")}}, "a EI b")},
        {"unfiltered, random", Image({{"W", Num(50)}, {"H", Num(20)}, {"BPC", Num(8)}, {"CS", MakeNameObject("RGB")}},
                                     bytes(3000, nullptr))},
        {"mask", Image({{"IM", std::make_shared<Object>(true)}, {"W", Num(10)}, {"H", Num(3)}}, bytes(6, nullptr))},
        {"flate, starts and ends with whitespace", Image({{"F", MakeNameObject("Fl")}}, " \nxyz\n ")},
        {"hex with whitespace", Image({{"F", MakeNameObject("AHx")}}, "\n41 42\r\n43>\n")},
        {"hex without end marker", Image({{"F", MakeNameObject("AHx")}}, "4E4E")},
        {"ascii85", Image({{"F", MakeNameObject("A85")}}, bytes(400, "!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstu z\n") + "~>")},
        {"ascii85 ending in line end", Image({{"F", MakeNameObject("A85")}}, "87cURD]i~>\r\n")},
        {"empty binary", Image({{"F", MakeNameObject("DCT")}}, "")},
        {"empty hex", Image({{"F", MakeNameObject("AHx")}}, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The q and Q around the image show where the Reader stopped: ending the data too early or
        // too late could disturb the count of 3 or the final Q.
        const std::string content = Write({Operator("q", {}), c.image, Operator("Q", {})});
        const std::vector<Operator> back = Read(content);
        ASSERT_EQ(back.size(), 3u) << content;
        EXPECT_EQ(Dump(back[1].Operands), Dump(c.image.Operands));
        EXPECT_EQ(back[2].Keyword, "Q");
    }
}

TEST(ContentWriterTest, RoundTripOfAPage)
{
    const std::string page = "q 1 0 0 1 72 720 cm BT /F1 12 Tf [(Hello) -250 (W\\(orld\\))] TJ ET\n"
                             "/P << /MCID 3 >> BDC 0.5 g 10 10 m 20.25 20 l S EMC Q";
    const std::vector<Operator> first = Read(page);
    // Operators are compared rather than text, because spacing may change: the line break after ET
    // is written as a space.
    const std::string written = Write(first);
    const std::vector<Operator> second = Read(written);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].Keyword, second[i].Keyword);
        EXPECT_EQ(Dump(first[i].Operands), Dump(second[i].Operands));
    }
}

} // namespace
} // namespace Zorvane::Folian::COS::Content
