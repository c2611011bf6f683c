/*
 * Exercises the typed values from both ends: low-level objects are parsed or built by hand, turned
 * into values, and written out again. Failures are checked by error code, raising function and
 * number, which shows which layer refused the input. Further tests cover handles that check a
 * referenced object early or late, and text decoding with its encoder. The single-byte text
 * encoding is compared with pikepdf, run as a separate Python process, so that test needs Python
 * and the package installed.
 */
#include "folian/adp/values/Values.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"
#include "folian/cos/TextString.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::OpenWith;
using Testing::Parse;
using Testing::Ref;

TEST(ValueClasses, ConstructionAndWriting)
{
    // One text feeds both classes. The integer column is what Integer reads, with any fraction cut
    // off, and the real column is what Number reports. 12345678901 does not fit in 32 bits, so a
    // narrower conversion on the way would show.
    const struct {
        const char* text;
        std::int64_t integer;
        bool isReal;
        double real;
        const char* written; // by Number
    } numbers[] = {
        {"3.7", 3, true, 3.7, "3.7"},      {"-3.7", -3, true, -3.7, "-3.7"},
        {"12345678901.5", 12345678901, true, 12345678901.5, "12345678901.5"},
        {"2", 2, false, 2, "2"},           {"2.50", 2, true, 2.5, "2.5"},
        {"7.0", 7, true, 7, "7"},          {"-5", -5, false, -5, "-5"},
        {"98765432109", 98765432109, false, 98765432109.0, "98765432109"},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.text);
        const Integer integer(nullptr, Parse(c.text));
        EXPECT_EQ(integer.value, c.integer);
        EXPECT_EQ(integer.kind, CommonProperties::Kind::Value);
        const Number number(nullptr, Parse(c.text));
        EXPECT_EQ(number.isReal, c.isReal);
        EXPECT_EQ(number.AsReal(), c.real);
        // The integer member of the union may be read only when the number is not real, since
        // otherwise the double is the live member.
        if (!c.isReal)
            EXPECT_EQ(number.value.integer, c.integer);
        EXPECT_EQ(number.SaveSerialize()->Text, c.written);
    }
    EXPECT_EQ(Integer(nullptr, Parse("-5")).SaveSerialize()->Text, "-5");
    EXPECT_TRUE(Boolean(nullptr, Parse("true")).value);
    // Built by hand to pass the kind check with an unusual spelling, which then reads as false and
    // does not raise.
    auto odd = std::make_shared<COS::Object>(COS::ObjectKind::Boolean);
    odd->Text = "TRUE";
    EXPECT_FALSE(Boolean(nullptr, odd).value);
    EXPECT_EQ(Name(nullptr, Parse("/A#20B")).value, "A B");
    // The length is given because the expected bytes start with a zero, which would otherwise end
    // the string at once.
    EXPECT_EQ(ByteString(nullptr, Parse("<00FF>")).bytes, std::string("\0\xFF", 2));
    EXPECT_EQ(String(nullptr, Parse("(s)")).kind, CommonProperties::Kind::Container);
    EXPECT_EQ(Dump(Name(nullptr, Parse("/N")).SaveSerialize()), "/N");
    // Constructing the Name succeeds; the zero byte is refused when the low-level object is built
    // for writing.
    EXPECT_TRUE(RaisesFrame([] { Name(std::string("a\0", 2)).SaveSerialize(); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Object::Object", 106));
}

TEST(ValueClasses, WrongKindsRaise)
{
    // Each lambda has a type of its own, so std::function is what lets them share one table.
    struct Case {
        const char* name;
        std::function<void()> build;
        const char* code;
        const char* function;
        int line;
    };
    // The expected function shows who checks first. Base constructors run before the derived ones,
    // so a null object is reported by CommonProperties and a non-array rectangle by ArrayBase. Odd
    // UTF-16 and ".5" pass the kind checks and fail later, in the conversion.
    const Case cases[] = {
        {"integer from a string", [] { Integer(nullptr, Parse("(1)")); }, "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::Integer::Integer", 29},
        {"number from a reference", [] { Number(nullptr, Ref(1)); }, "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::Number::Number", 29},
        {"boolean from a number", [] { Boolean(nullptr, Parse("1")); }, "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::Boolean::Boolean", 23},
        {"name from a string", [] { Name(nullptr, Parse("(A)")); }, "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::Name::Name", 22},
        {"text string from a reference", [] { TextString(nullptr, Ref(1)); }, "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::StringBase::StringBase", 22},
        {"byte string from a name", [] { ByteString(nullptr, Parse("/A")); }, "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::StringBase::StringBase", 22},
        {"text stream from a string", [] { TextStream(nullptr, Parse("(A)")); }, "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::StreamBase::StreamBase", 22},
        {"rectangle from a number", [] { Rectangle(nullptr, Parse("1")); }, "Folian::ERR_WRONG_PARAM",
         "Zorvane::Folian::ADP::ArrayBase::ArrayBase", 22},
        {"rectangle of three", [] { Rectangle(nullptr, Parse("[1 2 3]")); }, "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::Rectangle::Rectangle", 22},
        {"rectangle of five", [] { Rectangle(nullptr, Parse("[1 2 3 4 5]")); }, "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::Rectangle::Rectangle", 22},
        {"rectangle element by reference", [] { Rectangle(nullptr, Parse("[0 0 5 0 R 1]")); },
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::Number::Number", 29},
        {"null object", [] { Integer(nullptr, nullptr); }, "Folian::ERR_WRONG_PARAM",
         "Zorvane::Folian::ADP::CommonProperties::CommonProperties", 22},
        {"odd UTF-16", [] { TextString(nullptr, COS::MakeStringObject(std::string("\xFE\xFF\x00", 3))); }, "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::COS::TextStringDecode", 1049},
        {"integer from .5", [] { Integer(nullptr, Parse(".5")); }, "Quelm::wrongParam",
         "Zorvane::Quelm::Str2Int", 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RaisesFrame(c.build, c.code, c.function, c.line));
    }
}

TEST(ValueClasses, RectangleIsNormalised)
{
    // The rows cover a swap on both axes, on one axis and on none. In [5 1 5 0] the equal x values
    // stay put while 1 > 0 exchanges the y values, giving [5 0 5 1].
    const struct {
        const char* read;
        const char* written;
    } cases[] = {
        {"[10 20 0 5]", "[0 5 10 20]"},         {"[0 20 10 5]", "[0 5 10 20]"},
        {"[5 1 5 0]", "[5 0 5 1]"},             {"[0 0 612.0 792]", "[0 0 612 792]"},
        {"[1.5 2 -3 4.25]", "[-3 2 1.5 4.25]"}, {"[3 3 3 3]", "[3 3 3 3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        const Rectangle r(nullptr, Parse(c.read));
        EXPECT_EQ(Dump(r.SaveSerialize()), c.written);
        EXPECT_LE(r.llx.AsReal(), r.urx.AsReal());
    }
    // Each member keeps its own form.
    const Rectangle mixed(nullptr, Parse("[10.0 0 0 1]"));
    // Since 10.0 > 0 the x values change places: llx now holds the integer 0 and urx the real
    // 10.0. Exchanging the values without their form would fail here.
    EXPECT_FALSE(mixed.llx.isReal);
    EXPECT_TRUE(mixed.urx.isReal);
}

TEST(ValueClasses, MatrixIdentity)
{
    EXPECT_TRUE(IsIdentityMatrix(Matrix()));
    EXPECT_TRUE(IsIdentityMatrix(Matrix(1, -0.0, 0, 1, 0, 0)));
    // nextafter gives the smallest double above zero, which proves that the comparison has no
    // tolerance.
    EXPECT_FALSE(IsIdentityMatrix(Matrix(1, 0, 0, 1, 0, std::nextafter(0.0, 1.0))));
    EXPECT_FALSE(IsIdentityMatrix(Matrix(1, 0, 0, 1, std::nan(""), 0)));
    // As written, with ten decimals.
    EXPECT_TRUE(WritesAsIdentity(Matrix(1, -2.09e-16, 0, 0.99999999999, 2.09e-16, 4e-11)));
    // At ten decimals 6e-11 rounds up to 0.0000000001 and is no longer zero, while the 4e-11 above
    // rounds down to 0.
    EXPECT_FALSE(WritesAsIdentity(Matrix(1, 0, 0, 1, 0, 6e-11)));
    EXPECT_FALSE(WritesAsIdentity(Matrix(1, 0, 0, 1, 0, std::nan(""))));
}

TEST(ValueClasses, HandleFactories)
{
    // The numbers are object numbers that Ref points at. Objects 5 and 6, a number and a string,
    // serve as right and wrong targets for several classes.
    auto doc = OpenWith({{5, "12"}, {6, "(s)"}, {7, "[1 2 3 4]"}, {8, "stream:abc"}, {9, "(D:2023)"}});
    // A plain pointer for the calls below; doc keeps the ownership and has to outlive the handles.
    Document* d = doc.get();
    // With true as the last argument the target is looked up and tested at once, so the string in
    // object 6 leaves the handle unset.
    EXPECT_TRUE(SwapablePtr<Number>(d, Ref(5), true).IsSet());
    EXPECT_FALSE(SwapablePtr<Number>(d, Ref(6), true).IsSet());
    // With false the reference is taken on trust: the handle is set although its target is a
    // string, and the error appears at the first access through it.
    SwapablePtr<Number> unchecked(d, Ref(6), false);
    ASSERT_TRUE(unchecked.IsSet());
    EXPECT_TRUE(RaisesFrame([&] { unchecked->isReal; }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Number::Number", 29));
    // A direct object is tested even with false, because it is at hand and needs no lookup. A null
    // object leaves the handle unset as well.
    EXPECT_FALSE(SwapablePtr<Integer>(d, Parse("(1)"), false).IsSet());
    EXPECT_FALSE(SwapablePtr<Boolean>(d, nullptr, false).IsSet());
    EXPECT_TRUE(SwapablePtr<Name>(d, Parse("/A"), false).IsSet());
    EXPECT_TRUE(SwapablePtr<TextString>(d, Ref(6), true).IsSet());
    EXPECT_FALSE(SwapablePtr<ByteString>(d, Ref(5), true).IsSet());
    // Rectangle: four elements directly, any reference unchecked.
    EXPECT_FALSE(SwapablePtr<Rectangle>(d, Parse("[1 2 3 4 5]")).IsSet());
    EXPECT_TRUE(SwapablePtr<Rectangle>(d, Parse("[1 2 3 4]")).IsSet());
    // The reference leads to a string, yet the handle is set, since no lookup takes place here.
    EXPECT_TRUE(SwapablePtr<Rectangle>(d, Ref(6)).IsSet());
    // TextStream: a reference's target is always tested.
    EXPECT_TRUE(SwapablePtr<TextStream>(d, Ref(8)).IsSet());
    EXPECT_FALSE(SwapablePtr<TextStream>(d, Ref(6)).IsSet());
}

TEST(TextStrings, FillFollowsReferences)
{
    auto doc = OpenWith({{5, "(Title)"}, {6, "12"}});
    Document* d = doc.get();
    // The starting text is a marker: if a failed Fill wrote anything, the comparison with it below
    // would fail.
    TextString t(u"keep");
    EXPECT_TRUE(t.Fill(d, Ref(5), true));
    EXPECT_EQ(t.text, u"Title");
    t.text = u"keep";
    // Three ways to fail quietly: a reference to a number, a reference to an object that does not
    // exist, and a direct object that is not a string.
    EXPECT_FALSE(t.Fill(d, Ref(6), false));
    EXPECT_FALSE(t.Fill(d, Ref(9), false));
    EXPECT_FALSE(t.Fill(d, Parse("/N"), false));
    EXPECT_EQ(t.text, u"keep");
    // The number tells the two wrong-kind cases apart: 110 for the target of a reference and 136
    // for an object passed directly.
    EXPECT_TRUE(RaisesFrame([&] { t.Fill(d, Ref(6), true); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::TextString::Fill", 110));
    EXPECT_TRUE(RaisesFrame([&] { t.Fill(d, Parse("/N"), true); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::TextString::Fill", 136));
    // This error comes from the document's lookup and is passed on as it is, so just its type is
    // checked.
    EXPECT_THROW(t.Fill(d, Ref(9), true), Quelm::Errors);
    // After the two-byte mark one byte is left over, half a UTF-16 unit. Decoding fails, and with
    // check false that gives a false result and no exception.
    EXPECT_FALSE(t.Fill(d, COS::MakeStringObject(std::string("\xFE\xFF\x00", 3)), false));
}

TEST(TextStrings, Utf16AndLanguageEscapes)
{
    // Lengths are given where the bytes contain zeros. Some literals are split after \x1B because
    // the e or d that follows is a hex digit and would be read as part of the escape. A language
    // code between two 001B units is dropped from the text. The last row is a single byte without
    // a full mark, so it is read by the single-byte encoding.
    const struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"\xFE\xFF", u""},
        {std::string("\xFE\xFF\x00T\x00i", 6), u"Ti"},
        {std::string("\xFE\xFF\x00\x1B" "enUS\x00\x1B\x00H\x00i", 14), u"Hi"},
        {std::string("\xFE\xFF\x00\x1B" "de\x00\x1B\x4E\x2D", 10), u"\u4e2d"},
        {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), u"\U0001F600"},
        {"\xFE", u"\u00fe"},
    };
    for (const auto& c : cases) {
        const TextString t(nullptr, COS::MakeStringObject(c.bytes));
        EXPECT_EQ(t.text, c.text);
        // The text must survive being written and read, though the bytes may differ: the language
        // escapes are gone after the first read.
        EXPECT_EQ(TextString(nullptr, t.SaveSerialize()).text, c.text);
    }
    // Text that fits the single-byte encoding is written without a mark, one byte per unit.
    EXPECT_EQ(TextString(u"abc").SaveSerialize()->Text, "abc");
    // A character beyond that encoding switches the whole string to UTF-16, high byte first, after
    // the mark FE FF.
    EXPECT_EQ(TextString(u"\u4e2d").SaveSerialize()->Text, std::string("\xFE\xFF\x4E\x2D", 4));
    // A zero unit also forces UTF-16, even next to a plain letter: the mark, then 00 61 and 00 00.
    EXPECT_EQ(TextString(std::u16string(u"a\0", 2)).SaveSerialize()->Text, std::string("\xFE\xFF\x00\x61\x00\x00", 6));
    // Empty text gives an empty string, without a mark.
    EXPECT_EQ(TextString(u"").SaveSerialize()->Text, "");
}

// pikepdf's pdfdoc codec, run here: byte -> unit for every byte it decodes,
// and the byte it encodes each of those units to.
std::map<int, std::pair<int, int>> PikepdfPdfDoc()
{
    // Prints one line per decodable byte: the byte, its unit, and the byte that unit encodes to.
    // Bytes that pikepdf rejects are skipped and so are absent from the table. The script must
    // keep to single quotes, because it is passed to the shell inside double quotes.
    const char* script =
        "import pikepdf\n"
        "for b in range(256):\n"
        "    try:\n"
        "        s = bytes([b]).decode('pdfdoc')\n"
        "    except Exception:\n"
        "        continue\n"
        "    if len(s) == 1:\n"
        "        print(b, ord(s), s.encode('pdfdoc')[0])\n";
    std::map<int, std::pair<int, int>> table;
    FILE* pipe = popen(("/usr/bin/python3 -c \"" + std::string(script) + "\"").c_str(), "r");
    // An empty table makes the size check in the test fail with a message that says what to
    // install.
    if (!pipe)
        return table;
    int b, unit, back;
    // Reading stops at the end of the output or at the first line that is not three integers.
    while (std::fscanf(pipe, "%d %d %d", &b, &unit, &back) == 3)
        table[b] = {unit, back};
    pclose(pipe);
    return table;
}

TEST(TextStrings, PdfDocEncodingAgreesWithPikepdf)
{
    const std::map<int, std::pair<int, int>> oracle = PikepdfPdfDoc();
    // Without pikepdf the script prints no rows, so the size shows whether the comparison means
    // anything. ASSERT stops the test here, before the loop can report a failure for each byte.
    ASSERT_GT(oracle.size(), 200u) << "python3-pikepdf is needed (scripts/install-deps)";
    const Quelm::WChar* table = COS::GetPDFDocEncoding();
    int defined = 0;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // One byte is too short for the two-byte UTF-16 mark, so all 256 values go through the
        // single-byte table, FE and FF included.
        const TextString t(nullptr, COS::MakeStringObject(std::string(1, static_cast<char>(b))));
        ASSERT_EQ(t.text.size(), 1u);
        // A zero entry in the table marks a byte without a meaning. Such bytes are left out of the
        // comparison and of the round trip, since a space is written back as byte 32.
        if (table[b] == 0) {
            // Undefined bytes read as a space.
            EXPECT_EQ(t.text[0], u' ');
            continue;
        }
        ++defined;
        const auto found = oracle.find(b);
        ASSERT_NE(found, oracle.end()) << "pikepdf does not decode a byte defined here";
        EXPECT_EQ(t.text[0], found->second.first);
        // Round trip: the unit is written back as the byte pikepdf writes.
        const std::string written = t.SaveSerialize()->Text;
        ASSERT_EQ(written.size(), 1u);
        // The byte written must equal both pikepdf's choice and the byte read, so two defined
        // bytes cannot share one unit.
        EXPECT_EQ(static_cast<unsigned char>(written[0]), found->second.second);
        EXPECT_EQ(static_cast<unsigned char>(written[0]), b);
    }
    // 24 undefined bytes leave 232. Without this count a table with too many zero entries could
    // pass, as the loop skips the comparison for them.
    EXPECT_EQ(defined, 256 - 9 - 2 - 10 - 3);
}

// Every value class reads back what it wrote, member for member.
TEST(ValueClasses, SaveSerializeRoundTrips)
{
    for (const char* text : {"0", "-7", "12345678901", "2.5", "-0.125", "7.0"}) {
        SCOPED_TRACE(text);
        // The fraction is lost at the first read, so for "2.5" it is the value 2 that has to
        // survive writing.
        const Integer i(nullptr, Parse(text));
        EXPECT_EQ(Integer(nullptr, i.SaveSerialize()).value, i.value);
        const Number n(nullptr, Parse(text));
        const Number back(nullptr, n.SaveSerialize());
        // A real that writes with no decimals reads back as an integer of the same value.
        EXPECT_EQ(back.AsReal(), n.AsReal());
    }
    for (const char* text : {"true", "false"}) {
        const Boolean b(nullptr, Parse(text));
        EXPECT_EQ(Boolean(nullptr, b.SaveSerialize()).value, b.value);
    }
    // The second name contains a slash once its escape is resolved, and the last one is empty.
    for (const char* text : {"/A", "/a#2Fb", "/"}) {
        const Name n(nullptr, Parse(text));
        EXPECT_EQ(Name(nullptr, n.SaveSerialize()).value, n.value);
    }
    // The samples are an empty string, bytes with a leading zero, and UTF-16 with its mark. The
    // byte classes must return them unchanged.
    for (const std::string bytes : {std::string(), std::string("\0\xFF\x80", 3), std::string("\xFE\xFF\x00\x41", 4)}) {
        const ByteString b(nullptr, COS::MakeStringObject(bytes));
        EXPECT_EQ(ByteString(nullptr, b.SaveSerialize()).bytes, bytes);
        const String s(nullptr, COS::MakeStringObject(bytes));
        EXPECT_EQ(String(nullptr, s.SaveSerialize()).bytes, bytes);
        const TextString t(nullptr, COS::MakeStringObject(bytes));
        // Compared by text and not by bytes, since the encoder chooses the form: FE FF 00 41 reads
        // as a plain A.
        EXPECT_EQ(TextString(nullptr, t.SaveSerialize()).text, t.text);
    }
    auto stream = std::make_shared<COS::Object>(COS::ObjectKind::Stream);
    // The mark is followed by the units 4E2D and 007A, so the six bytes decode to two characters.
    stream->Text = std::string("\xFE\xFF\x4E\x2D\x00z", 6);
    const TextStream ts(nullptr, stream);
    EXPECT_EQ(ts.text, u"\u4e2dz");
    // A text in a stream has a different kind from a text string, which is a Container.
    EXPECT_EQ(ts.kind, CommonProperties::Kind::Bulky);
    EXPECT_EQ(TextStream(nullptr, ts.SaveSerialize()).text, ts.text);
    for (const char* text : {"[0 0 612 792]", "[10.5 20 0 5.25]", "[-1 -2 -3 -4]"}) {
        // The first read puts the corners in order: [10.5 20 0 5.25] is held as 0, 5.25, 10.5, 20.
        // Reading what was written must therefore leave the members where they are.
        const Rectangle r(nullptr, Parse(text));
        const Rectangle back(nullptr, r.SaveSerialize());
        // Pairs each member with its counterpart by address, so the loop compares the numbers in
        // place without copying them.
        for (auto [a, b] : {std::pair{&r.llx, &back.llx}, {&r.lly, &back.lly}, {&r.urx, &back.urx},
                            {&r.ury, &back.ury}})
            EXPECT_EQ(a->AsReal(), b->AsReal());
    }
}

} // namespace
} // namespace Zorvane::Folian::ADP
