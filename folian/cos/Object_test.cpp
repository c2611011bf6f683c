/*
 * Checks the COS object model from the outside: how numbers, names and booleans are built, how
 * number text turns back into integers and doubles, and how objects, arrays and dictionaries copy,
 * share and refuse members. Trees are compared through Dump, which renders an object as text, so
 * one string covers both nesting and order. Errors are matched through RaisesFrame by code,
 * function and line, and those literals have to follow when the raising code moves. Several
 * refusal tests look at the target again afterwards, because a refused change must leave it as it
 * was.
 */
#include "folian/cos/Object.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/ShortNumber.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::Dump;

// Puts the text straight into a Number, past the numeric constructors, so the converters meet
// spellings such as "007", "+7" or "1.2.3". Nothing is checked here; bad text shows up only when
// it is converted.
ObjectPtr ObjNum(const char* text)
{
    auto o = std::make_shared<Object>(ObjectKind::Number);
    o->Text = text;
    return o;
}

TEST(ObjIDTest, Validity)
{
    EXPECT_TRUE(ObjID(1, 0).IsValid());
    // Both upper limits are tested with their neighbour: 9999999999 passes and 10000000000 fails,
    // 65534 passes and 65535 fails.
    EXPECT_TRUE(ObjID(9999999999LL, 65534).IsValid());
    EXPECT_FALSE(ObjID(0, 0).IsValid());
    EXPECT_FALSE(ObjID(10000000000LL, 0).IsValid());
    EXPECT_FALSE(ObjID(5, 65535).IsValid());
    EXPECT_FALSE(ObjID(-1, 0).IsValid());
}

TEST(ObjectTest, NewObjectIsEmptyKeyword)
{
    Object o;
    EXPECT_EQ(o.Kind, ObjectKind::Keyword);
    EXPECT_TRUE(o.Text.empty());
    // The default ID is (0, 0), which is itself not valid, so IsValid tells an object without an
    // ID from one that has it.
    EXPECT_FALSE(o.ID.IsValid());
    EXPECT_EQ(o.ID, ObjID(0, 0));
}

TEST(ObjectTest, NumberTexts)
{
    struct Case {
        const char* name;
        Object object;
        const char* text;
    };
    // Doubles are written in plain decimal, without an exponent, to at most ten fraction digits
    // and without trailing zeros: 1.23456789012 gives 1.2345678901 and 2.0 gives 2. A value that
    // rounds away keeps its sign, so -0.00000000001 becomes "-0".
    const Case cases[] = {
        {"zero", Object(0), "0"},
        {"negative", Object(-5), "-5"},
        {"ten digits", Object(9999999999LL), "9999999999"},
        {"int64 min", Object(std::numeric_limits<long long>::min()), "-9223372036854775808"},
        {"uint64 max", Object(std::numeric_limits<unsigned long long>::max()), "18446744073709551615"},
        {"half", Object(0.5), "0.5"},
        {"two", Object(2.0), "2"},
        {"hundred", Object(100.0), "100"},
        {"612", Object(612.0), "612"},
        {"negative quarter", Object(-0.25), "-0.25"},
        {"third", Object(1.0 / 3), "0.3333333333"},
        {"1e20", Object(1e20), "100000000000000000000"},
        {"tiny rounds to 0", Object(0.00000000001), "0"},
        {"negative tiny keeps sign", Object(-0.00000000001), "-0"},
        {"ten decimals", Object(1.23456789012), "1.2345678901"},
        {"nan reads back as a number", Object(std::nan("")), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object.Kind, ObjectKind::Number);
        EXPECT_EQ(c.object.Text, c.text);
    }
    // An infinity becomes the largest finite value, digits only.
    const Object inf(std::numeric_limits<double>::infinity());
    // The largest finite double is about 1.8e308, which takes 309 digits before the point. The
    // next check rules out a sign, a point or an exponent.
    EXPECT_EQ(inf.Text.size(), 309u);
    EXPECT_EQ(inf.Text.find_first_not_of("0123456789"), std::string::npos);
}

TEST(ObjectTest, BooleanStringAndName)
{
    EXPECT_EQ(Dump(Object(true)), "true");
    EXPECT_EQ(Dump(Object(false)), "false");
    // The explicit length matters: built from the bare literal, the string would end at the NUL
    // and hold one byte. A string keeps all three bytes, while the same bytes are refused as a
    // name.
    EXPECT_EQ(Object(std::string("a\0b", 3), false).Text.size(), 3u);
    EXPECT_EQ(Object("abc", true).Kind, ObjectKind::Name);
    EXPECT_TRUE(RaisesFrame([] { Object(std::string("a\0b", 3), true); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Object::Object", 106));
}

TEST(ObjectTest, MakeNameRefusesNulAndKeepsObject)
{
    Object o(7);
    EXPECT_TRUE(RaisesFrame([&] { o.MakeName(std::string("x\0", 2)); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Object::MakeName", 331));
    // The refusal comes before anything is changed, so the object is still the number 7.
    EXPECT_EQ(Dump(o), "7");
    o.ID = ObjID(3, 0);
    o.MakeName("N");
    EXPECT_EQ(Dump(o), "/N");
    // A successful MakeName resets the ID as well, so code that retypes an object in place has to
    // set its ID again.
    EXPECT_EQ(o.ID, ObjID());
}

TEST(ObjectTest, ToInt)
{
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // A fraction is cut off toward zero, so "-3.9" gives -3 and not -4. A plus sign and leading
    // zeros are accepted.
    const Case cases[] = {
        {"42", 42},
        {"+7", 7},
        {"-7", -7},
        {"3.9", 3},
        {"-3.9", -3},
        {"007", 7},
        {"12345678901", 12345678901LL},
        {"-12345678901.5", -12345678901LL},
        {"999999999", 999999999},
        // Overflowing digits are held at the limits, never undefined.
        {"9999999999999999999999999", std::numeric_limits<std::int64_t>::max()},
        {"-9999999999999999999999999", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ObjNum(c.text)->ToInt(), c.value);
        std::int64_t v = 0;
        // TryToInt has to agree with ToInt on every text that reads, the clamped ones included.
        EXPECT_TRUE(ObjNum(c.text)->TryToInt(v));
        EXPECT_EQ(v, c.value);
    }
}

TEST(ObjectTest, ToIntFailures)
{
    struct Case {
        const char* text;
        const char* code;
        const char* function;
        int line;
    };
    const Case cases[] = {
        {"1234567890a", "Folian::ERR_WRONG_FORMAT", "Zorvane::Folian::COS::Object::ToInt", 221},
        {"12345-67890", "Folian::ERR_WRONG_FORMAT", "Zorvane::Folian::COS::Object::ToInt", 221},
        {"12a", "Quelm::wrongFormat", "Zorvane::Quelm::Str2Int", 0},
        {"-.5", "Quelm::wrongFormat", "Zorvane::Quelm::Str2Int", 0},
        {".5", "Quelm::wrongParam", "Zorvane::Quelm::Str2Int", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(RaisesFrame([&] { ObjNum(c.text)->ToInt(); }, c.code, c.function, c.line));
        std::int64_t v = 0;
        EXPECT_FALSE(ObjNum(c.text)->TryToInt(v));
    }
    EXPECT_TRUE(RaisesFrame([] { Object(true).ToInt(); }, "Folian::ERR_WRONG_FORMAT",
                            "Zorvane::Folian::COS::Object::ToInt", 182));
}

TEST(ObjectTest, ToDouble)
{
    EXPECT_EQ(ObjNum("3")->ToDouble(), 3.0);
    EXPECT_EQ(ObjNum("-.5")->ToDouble(), -0.5);
    EXPECT_EQ(ObjNum(".5")->ToDouble(), 0.5);
    EXPECT_EQ(ObjNum("+1.25")->ToDouble(), 1.25);
    EXPECT_EQ(ObjNum("612.000")->ToDouble(), 612.0);
    EXPECT_EQ(ObjNum("0.1")->ToDouble(), 0.1);
    EXPECT_TRUE(
        RaisesFrame([] { ObjNum("1.2.3")->ToDouble(); }, "Quelm::wrongFormat", "Zorvane::Quelm::Str2Double", 124));
    EXPECT_TRUE(
        RaisesFrame([] { ObjNum("5.-")->ToDouble(); }, "Quelm::wrongFormat", "Zorvane::Quelm::Str2Double", 124));
    EXPECT_TRUE(RaisesFrame([] { Object("x", true).ToDouble(); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::COS::Object::ToDouble", 235));
}

// Short decimals take a one-division path; every value must be the one the
// general reader gives (correctly rounded, as from_chars), at the edges of
// that path too: 2^53 and beyond, 22 and 23 fraction digits, zeros and signs.
// The content parse's short reader: wherever it answers, the bits of
// ToDouble's value; it declines only texts outside the short forms. Texts
// from the bytes numbers are made of, every length up to 20.
TEST(ObjectTest, ShortNumbersReadAsToDouble)
{
    // There are 13 usable bytes before the terminating NUL. The modulus 13 below keeps the NUL out
    // and must change together with this list.
    const char kBytes[] = "0123456789.-+";
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937_64 random(61);
    int read = 0;
    for (int i = 0; i < 40000; ++i) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 20);
        // Three characters in four are plain digits, and the rest come from the whole list. A
        // point or sign therefore turns up about once in 17 characters, rarely enough that many
        // texts are well formed.
        for (int k = 0; k < length; ++k)
            text.push_back(random() % 4 ? static_cast<char>('0' + random() % 10) : kBytes[random() % 13]);
        double value = 0;
        // A declined text is no failure here; only the answers that are given must be right.
        if (!ReadShortNumber(text, value))
            continue;
        ++read;
        const double expected = ObjNum(text.c_str())->ToDouble();
        // The bits are compared because == takes 0.0 and -0.0 as equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected)) << text;
    }
    // Without this floor the loop would also pass for a reader that declined everything.
    EXPECT_GT(read, 10000);
    for (const char* text : {"", "-", ".", "-.", "+1", "1.2.3", "1-", "--1", "1e5", " 1"}) {
        double value = 0;
        EXPECT_FALSE(ReadShortNumber(text, value)) << text;
    }
    double zero = 1;
    // Without a point the text is an integer, and integers have no negative zero. With a point it
    // is a real and keeps the sign.
    ASSERT_TRUE(ReadShortNumber("-0", zero));
    EXPECT_FALSE(std::signbit(zero));
    ASSERT_TRUE(ReadShortNumber("-0.0", zero));
    EXPECT_TRUE(std::signbit(zero));
}

TEST(ObjectTest, ToDoubleMatchesCorrectRounding)
{
    // from_chars takes no leading plus sign and its result code is not looked at, so texts passed
    // here must not start with '+'; v would stay 0.
    auto reference = [](const std::string& text) {
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
        return v;
    };
    // 2^53 is 9007199254740992. The next integer, ending in 993, lies halfway between two doubles
    // and rounds to the even one, back to 992. The texts with 22 and 23 fraction digits sit around
    // 10^22, the largest power of ten a double holds exactly; beyond it a single division would
    // start from an inexact divisor.
    const std::vector<std::string> edges = {
        "9007199254740992",   "9007199254740993",   "900719925474099.3",  "900719925474099.5",
        "0.9007199254740993", "-9007199254740993.", "0.1234567890123456789012", "0.12345678901234567890123",
        "1.0000000000000000000001", "0.0000000000000000000001", "0.00000000000000000000001", "-0.0",
        "0.", "-.0", "00000000000000000000000012.5", "123456789012345.678", "4.35", "2.675", "0.3",
        "1.7976931348623157"};
    for (const std::string& text : edges) {
        const double expected = reference(text);
        const double got = ObjNum(text.c_str())->ToDouble();
        EXPECT_EQ(got, expected) << text;
        // The equality above cannot see the sign of a zero, which "-0.0" and "-.0" must keep.
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << text;
    }
    // Integers read as ToInt does: "-0" is plain zero.
    EXPECT_FALSE(std::signbit(ObjNum("-0")->ToDouble()));
    EXPECT_EQ(ObjNum("-9007199254740993")->ToDouble(), static_cast<double>(-9007199254740993LL));

    // Random short decimals, as content streams write them.
    std::mt19937_64 random(15);
    for (int i = 0; i < 20000; ++i) {
        // Up to 18 digits reach past 2^53, which has 16, so the random texts fall on both sides of
        // the one-division path.
        const int digits = 1 + static_cast<int>(random() % 18);
        std::string text = random() % 2 ? "-" : "";
        std::string body;
        for (int d = 0; d < digits; ++d)
            body.push_back(static_cast<char>('0' + random() % 10));
        // The point may land at any place, both ends included, giving forms such as ".25" and
        // "25.". Every text has one, so none is read as an integer.
        body.insert(random() % (body.size() + 1), ".");
        text += body;
        EXPECT_EQ(ObjNum(text.c_str())->ToDouble(), reference(text)) << text;
    }
}

// No number text gives an infinity: beyond the double range it is the
// largest finite double of its sign, and an integer beyond the int64 range
// reads as the real it writes, so that such a value writes back stably.
TEST(ObjectTest, ToDoubleStaysFinite)
{
    // 400 sevens are about 7.8e399, far above the largest double. At the other end, 400 zeros
    // after the point and then a 1 are 1e-401, too small for any double but zero.
    const std::string digits(400, '7');
    const struct {
        std::string text;
        double expected;
    } cases[] = {
        {digits, DBL_MAX},
        {"-" + digits, -DBL_MAX},
        {"+" + digits, DBL_MAX},
        {digits + ".5", DBL_MAX},
        {"-" + digits + ".", -DBL_MAX},
        {"1.5e999", DBL_MAX},
        {"-1.5e999", -DBL_MAX},
        {"0." + std::string(400, '0') + "1", 0.0},
        {"100000000000000000000", 1e20},
        {"-100000000000000000000", -1e20},
        {"9223372036854775807", 9223372036854775807.0},
        {"-9223372036854775808", -9223372036854775808.0},
    };
    for (const auto& c : cases) {
        const double value = ObjNum(c.text.c_str())->ToDouble();
        EXPECT_EQ(value, c.expected) << c.text.substr(0, 40);
        const Object written(value);
        // Writing a value and reading it back must give the same value, also for the largest
        // double with its 309 digits.
        EXPECT_EQ(ObjNum(written.Text.c_str())->ToDouble(), value) << written.Text.substr(0, 40);
    }
    // ToInt keeps its limits.
    EXPECT_EQ(ObjNum(digits.c_str())->ToInt(), std::numeric_limits<std::int64_t>::max());
}

TEST(ObjectTest, ToBoolean)
{
    EXPECT_TRUE(Object(true).ToBoolean());
    EXPECT_FALSE(Object(false).ToBoolean());
    Object odd(ObjectKind::Boolean);
    odd.Text = "TRUE";
    // Case matters, and a Boolean whose text is not "true" reads as false without an error. Only a
    // wrong kind raises one.
    EXPECT_FALSE(odd.ToBoolean());
    EXPECT_TRUE(RaisesFrame([] { Object(1).ToBoolean(); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::COS::Object::ToBoolean", 172));
}

TEST(ObjectTest, CopyIsDeep)
{
    // An array of dictionaries inside a dictionary.
    Object source(ObjectKind::Dictionary);
    auto array = std::make_shared<Object>(ObjectKind::Array);
    auto inner = std::make_shared<Object>(ObjectKind::Dictionary);
    inner->Entries.Set("K", std::make_shared<Object>(1));
    array->Elements.PushBack(inner);
    source.Entries.Set("A", array);

    Object copy(source);
    EXPECT_TRUE(copy == source);
    // The change is made two levels down. If the copy shared any object on the way, the source
    // would show the 2 as well.
    copy.Entries.Get("A")->Elements[0]->Entries.Set("K", std::make_shared<Object>(2));
    EXPECT_EQ(Dump(source), "<</A [<</K 1>>]>>");
    EXPECT_EQ(Dump(copy), "<</A [<</K 2>>]>>");
    EXPECT_FALSE(copy == source);

    Object assigned;
    assigned = source;
    EXPECT_TRUE(assigned == source);
    // Equal by value is not enough: the assigned array must be a separate object.
    EXPECT_NE(assigned.Entries.Get("A").get(), array.get());
}

TEST(ObjectTest, AssignFromOwnMember)
{
    // The source lives inside the target; it must be copied before the
    // target is cleared.
    Object outer(ObjectKind::Array);
    auto inner = std::make_shared<Object>(ObjectKind::Array);
    inner->Elements.PushBack(std::make_shared<Object>(5));
    outer.Elements.PushBack(inner);
    // With the local handle gone, outer holds the only reference to the inner array. Clearing
    // outer first would destroy the source before it was read.
    inner.reset();
    outer = *outer.Elements[0];
    EXPECT_EQ(Dump(outer), "[5]");

    Object dict(ObjectKind::Dictionary);
    auto sub = std::make_shared<Object>(ObjectKind::Dictionary);
    sub->Entries.Set("X", std::make_shared<Object>(1));
    dict.Entries.Set("S", sub);
    sub.reset();
    // The dictionary's own assignment needs the same care, since it can be used without going
    // through Object.
    dict.Entries = dict.Entries.Get("S")->Entries;
    EXPECT_EQ(Dump(dict), "<</X 1>>");
}

TEST(ObjectTest, SharedMembersSeeChanges)
{
    auto shared = std::make_shared<Object>(ObjectKind::Array);
    Array a;
    Array b;
    a.PushBack(shared);
    b.PushBack(shared);
    // Adding a member stores the handle and not a copy, so a change through any holder is seen by
    // the others. Only copying a container makes new members.
    shared->Elements.PushBack(std::make_shared<Object>(9));
    EXPECT_EQ(Dump(a[0]), "[9]");
    EXPECT_EQ(Dump(b[0]), "[9]");
}

TEST(ObjectTest, ClearAndRetype)
{
    Object o(ObjectKind::Dictionary);
    o.Entries.Set("A", std::make_shared<Object>(1));
    o.ID = ObjID(4, 0);
    o.Clear();
    EXPECT_EQ(o.Kind, ObjectKind::Keyword);
    EXPECT_EQ(o.Entries.Count(), 0u);
    // Clear gives the storage back too and does not just drop the entries.
    EXPECT_EQ(o.Entries.Capacity(), 0u);
    EXPECT_EQ(o.ID, ObjID());
    o.MakeArray();
    EXPECT_TRUE(o.IsArray());
    EXPECT_TRUE(o.IsNotDictionary());
}

TEST(ArrayTest, Operations)
{
    Array a;
    a.Insert(std::make_shared<Object>(1));
    EXPECT_EQ(a.Size(), 1u);
    // Insert adds at the front and PushBack at the end, so 1, then 0 in front, then 2 behind read
    // "012".
    a.Insert(std::make_shared<Object>(0));
    a.PushBack(std::make_shared<Object>(2));
    EXPECT_EQ(Dump(a.At(0)) + Dump(a.At(1)) + Dump(a.At(2)), "012");
    a.Erase(2);
    EXPECT_EQ(a.Size(), 2u);
    // After the first Erase(2) two elements are left, so 2 is now one past the end and is refused.
    EXPECT_TRUE(RaisesFrame([&] { a.Erase(2); }, "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::COS::Array::Erase", 92));
    // In PDF a stream has to be an indirect object, so it cannot stand directly in an array; the
    // dictionary refuses it too.
    auto stream = std::make_shared<Object>(ObjectKind::Stream);
    EXPECT_TRUE(RaisesFrame([&] { a.PushBack(stream); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Array::PushBack", 64));
    EXPECT_TRUE(RaisesFrame([&] { a.PushBack(nullptr); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Array::PushBack", 64));
    EXPECT_TRUE(RaisesFrame([&] { a.Insert(stream); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Array::Insert", 78));
    EXPECT_EQ(a.Size(), 2u);
}

TEST(DictionaryTest, SetKeepsPlaceAndErase)
{
    Dictionary d;
    d.Set("A", std::make_shared<Object>(1));
    d.Set("B", std::make_shared<Object>(2));
    d.Set("C", std::make_shared<Object>(3));
    // Replacing a value keeps the key's place, so "A" stays at index 0 and is not moved behind
    // "C".
    d.Set("A", std::make_shared<Object>(4));
    EXPECT_EQ(d[0].Key, "A");
    EXPECT_EQ(Dump(d[0].Value), "4");
    d.Set("Z", nullptr); // absent: nothing happens
    EXPECT_EQ(d.Count(), 3u);
    // Setting an empty value erases the key. The later entries close up, and "C" moves from index
    // 2 to 1.
    d.Set("B", nullptr);
    EXPECT_EQ(d.Count(), 2u);
    EXPECT_EQ(d[1].Key, "C");
    EXPECT_FALSE(d.Get("B"));
    EXPECT_TRUE(RaisesFrame([&] { d[2]; }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Dictionary::operator []", 581));
}

TEST(DictionaryTest, SetRefusalsLeaveItUnchanged)
{
    Dictionary d;
    d.Set("A", std::make_shared<Object>(1));
    // The key exists already, so this also proves that the value is checked before the old one is
    // given up.
    EXPECT_TRUE(RaisesFrame([&] { d.Set("A", std::make_shared<Object>(ObjectKind::Stream)); },
                            "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::COS::Dictionary::Set", 505));
    EXPECT_TRUE(RaisesFrame([&] { d.Set(std::string("B\0", 2), std::make_shared<Object>(2)); },
                            "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::COS::Dictionary::Set", 501));
    EXPECT_EQ(d.Count(), 1u);
    EXPECT_EQ(Dump(d.Get("A")), "1");
}

TEST(DictionaryTest, GetAnyTakesTheEarlierEntry)
{
    Dictionary d;
    d.Set("DP", std::make_shared<Object>(1));
    d.Set("DecodeParms", std::make_shared<Object>(2));
    // The order of the entries decides, not the order of the arguments: "DP" was set first and
    // wins although "DecodeParms" is asked for first.
    EXPECT_EQ(Dump(d.GetAny("DecodeParms", "DP", "DecodeParams")), "1");
    EXPECT_EQ(Dump(d.GetAny("DecodeParms")), "2");
    EXPECT_FALSE(d.GetAny("X", "Y", ""));
    const NameString dp(reinterpret_cast<const NameChar*>("DP"), 2);
    EXPECT_EQ(Dump(d.Get(dp)), "1");
    EXPECT_EQ(Dump(d.GetAny(NameString(), dp)), "1");
}

TEST(DictionaryTest, GrowthAndCopyCapacity)
{
    Dictionary d;
    d.Set("A", std::make_shared<Object>(1));
    // The first Set makes room for 3 entries and the fourth raises it to 6. A copy takes just what
    // it needs, here 4.
    EXPECT_EQ(d.Capacity(), 3u);
    for (const char* k : {"B", "C", "D"})
        d.Set(k, std::make_shared<Object>(1));
    EXPECT_EQ(d.Capacity(), 6u);
    Dictionary copy(d);
    EXPECT_EQ(copy.Capacity(), 4u);
}

TEST(DictionaryTest, LargeDictionaryLooksUpLikeSmall)
{
    // Beyond the size where an index is built, lookups, replacement and
    // erasure behave exactly as in a scanned dictionary.
    Dictionary d;
    for (int i = 0; i < 2000; ++i)
        d.Set("K" + std::to_string(i), std::make_shared<Object>(i));
    d.Set("K5", std::make_shared<Object>(-5));
    EXPECT_EQ(d[5].Key, "K5");
    EXPECT_EQ(Dump(d.Get("K5")), "-5");
    // Erasing the first entry moves all others down by one, so positions remembered by an index
    // must move too: K1999 goes from 1999 to 1998.
    d.Erase("K0");
    EXPECT_EQ(d[0].Key, "K1");
    EXPECT_EQ(Dump(d.Get("K1999")), "1999");
    EXPECT_FALSE(d.Get("K0"));
    d.Set("K0", std::make_shared<Object>(0));
    // An erased key that is set again goes to the end and does not get its old place back.
    EXPECT_EQ(d[d.Count() - 1].Key, "K0");
    // K3 now stands at position 2, well before K1999, so GetAny must pick it here as a
    // front-to-back scan would.
    EXPECT_EQ(Dump(d.GetAny("none", "K1999", "K3")), "3");
    Dictionary copy(d);
    EXPECT_EQ(Dump(copy.Get("K1000")), "1000");
}

TEST(DictionaryTest, CopyWithEmptyValueIsRefused)
{
    // Stored values are never empty through Set, so an empty one can only
    // come from a moved-from handle; the copy reports it.
    Object o(ObjectKind::Dictionary);
    auto value = std::make_shared<Object>(1);
    o.Entries.Set("A", value);
    // The value is emptied through a cast because Set with an empty value would erase the entry
    // instead.
    const_cast<ObjectPtr&>(o.Entries[0].Value).reset();
    EXPECT_TRUE(RaisesFrame([&] { Object copy(o); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::COS::Dictionary::Dictionary", 352));
    // Get raises here and does not return the empty handle, which callers take to mean that the
    // key is absent.
    EXPECT_TRUE(RaisesFrame([&] { o.Entries.Get("A"); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::COS::Dictionary::Get", 430));
}

} // namespace
} // namespace Zorvane::Folian::COS
