/*
 * Tests the writer in three ways: exact bytes for small objects, error positions together with
 * what stays on the stream after a failure, and a round trip through Reader. The small builders at
 * the top make objects by hand, including ones that break the writer's rules. Output goes to a
 * StringBuffer over a local string, so a test can look at the bytes while the writer still exists.
 * TreeMaker supplies the random trees for the round trip and has to stay within what Reader can
 * give back unchanged.
 */
#include "folian/cos/Writer.h"

#include <random>

#include <gtest/gtest.h>

#include "folian/cos/CharClass.h"
#include "folian/cos/Reader.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::Dump;

// Uses a new writer and an empty stream for each call. Write flushes before it returns, so out is
// complete although the writer is still alive.
std::string Written(const Object& object, int minor = 7)
{
    std::string out;
    Writer writer(std::make_shared<IO::StringBuffer>(&out), minor);
    writer.Write(object);
    return out;
}

ObjectPtr Kw(const char* text) { return MakeKeyword(text); }
// Sets the text directly, so a test controls the spelling: "1.50" must come out as "1.50", not as
// 1.5.
ObjectPtr Num(const char* text)
{
    auto o = std::make_shared<Object>(ObjectKind::Number);
    o->Text = text;
    return o;
}
// Also builds the dictionary part of a stream, as both kinds keep their entries in the same
// member.
ObjectPtr Dict(std::initializer_list<std::pair<const char*, ObjectPtr>> entries,
               ObjectKind kind = ObjectKind::Dictionary)
{
    auto o = std::make_shared<Object>(kind);
    for (const auto& [key, value] : entries)
        o->Entries.Set(key, value);
    return o;
}
ObjectPtr Arr(std::initializer_list<ObjectPtr> elements)
{
    auto o = std::make_shared<Object>(ObjectKind::Array);
    for (const ObjectPtr& e : elements)
        o->Elements.PushBack(e);
    return o;
}
// Adds no Length of its own, so a test can leave it out or pass a wrong one.
ObjectPtr StreamOf(std::string data, std::initializer_list<std::pair<const char*, ObjectPtr>> entries)
{
    ObjectPtr s = Dict(entries, ObjectKind::Stream);
    s->Text = std::move(data);
    return s;
}

TEST(WriterTest, CanonicalBytes)
{
    struct Case {
        const char* name;
        ObjectPtr object;
        std::string bytes;
        // Rows without a value run as PDF 1.7. The name rows set 2 or 1 to stand on either side of
        // the limit for #xx escapes.
        int minor = 7;
    };
    const Case cases[] = {
        {"keyword", Kw("cm"), "cm "},
        {"reference", MakeReference(ObjID(12, 0)), "12 0 R "},
        {"reference, large", MakeReference(ObjID(9999999999LL, 65535)), "9999999999 65535 R "},
        {"boolean", std::make_shared<Object>(false), "false "},
        {"number as held", Num("1.50"), "1.50 "},
        {"null", MakeNull(), "null "},
        {"string escapes", MakeStringObject("a(b)\n"), "(a\\(b\\)\\n) "},
        {"backslash CR paren", MakeStringObject("\\\r)"), "(\\\\\\r\\)) "},
        {"other bytes unchanged", MakeStringObject(std::string("\0\t\xff", 3)), std::string("(\0\t\xff) ", 6)},
        {"name with space", MakeNameObject("A B"), "/A#20B ", 2},
        {"name with solidus", MakeNameObject("a/b"), "/a#2fb ", 2},
        {"name with #", MakeNameObject("a#41"), "/a#2341 ", 2},
        {"name with # below 2", MakeNameObject("a#41"), "/a#41 ", 1},
        {"name with high and control bytes", MakeNameObject("\x01\xe9"), "/\x01\xe9 ", 1},
        {"empty name", MakeNameObject(""), "/ "},
        {"empty array", Arr({}), "[ ] "},
        {"array", Arr({Num("1"), MakeNull(), Arr({})}), "[ 1 null [ ] ] "},
        {"empty dictionary", Dict({}), "<< >> "},
        {"dictionary", Dict({{"Type", MakeNameObject("Page")}, {"Count", Num("3")}}), "<< /Type /Page /Count 3 >> "},
        {"null entries are left out", Dict({{"A", MakeNull()}, {"B", Num("1")}}), "<< /B 1 >> "},
        {"stream", StreamOf("xyz", {{"Filter", MakeNameObject("FlateDecode")}}),
         "<< /Length 3 /Filter /FlateDecode >> stream\nxyz\nendstream "},
        {"stream's own Length is never written", StreamOf("xyz", {{"Length", Num("99")}, {"N", MakeNull()}}),
         "<< /Length 3 >> stream\nxyz\nendstream "},
        {"stream without data", StreamOf("", {}), "<< /Length 0 >> stream\n\nendstream "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(*c.object, c.minor), c.bytes);
    }
}

// A byte that needs an escape fails below version 2 with 178, while a NUL fails even at 7 with
// 166, as no escape is written for it.
TEST(WriterTest, NameFailures)
{
    EXPECT_TRUE(RaisesFrame([] { Written(*MakeNameObject("a/b"), 1); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Writer::WriteRecursively", 178));
    EXPECT_TRUE(RaisesFrame([] { Written(*MakeNameObject("a b"), 0); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Writer::WriteRecursively", 178));
    // A dictionary key gets the name escapes too.
    EXPECT_TRUE(RaisesFrame([] { Written(*Dict({{"a b", Num("1")}}), 1); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Writer::WriteRecursively", 178));
    Object nul(ObjectKind::Name);
    // The explicit length keeps the NUL and the b behind it; without it the text would be just
    // "a".
    nul.Text.assign("a\0b", 3);
    EXPECT_TRUE(RaisesFrame([&] { Written(nul, 7); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Writer::WriteRecursively", 166));
}

TEST(WriterTest, FailureKeepsWhatWasWritten)
{
    auto nul = std::make_shared<Object>(ObjectKind::Name);
    nul->Text.assign("x\0", 2);
    std::string out;
    Writer writer(std::make_shared<IO::StringBuffer>(&out), 7);
    // When the bad name is met, "[ " and "1 " are still pending and "/x" has been begun. The name
    // is taken back and the four bytes before it are flushed, so out is "[ 1 " and the position 4.
    // The element behind it is not reached.
    EXPECT_TRUE(RaisesFrame([&] { writer.Write(*Arr({Num("1"), nul, Num("2")})); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Writer::WriteRecursively", 166));
    EXPECT_EQ(out, "[ 1 ");
    EXPECT_EQ(writer.GetStreamPos(), 4);

    Object bad;
    // 42 is meant to match no case of the switch, so the default branch raises with the number as
    // its text. Nothing is pending then, so the output of the earlier failure must stay as it was.
    bad.Kind = static_cast<ObjectKind>(42);
    Quelm::Errors errors;
    EXPECT_TRUE(RaisesFrame([&] { writer.Write(bad); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::COS::Writer::WriteRecursively", 322, &errors));
    EXPECT_EQ(errors.back().Data1, u"42");
    EXPECT_EQ(out, "[ 1 ");
}

TEST(WriterTest, PositionAndConstruction)
{
    EXPECT_TRUE(RaisesFrame([] { Writer w(nullptr, 7); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Writer::Writer", 29));
    // The stream already holds three bytes, so the first write must land behind them.
    std::string out = "abc";
    Writer writer(std::make_shared<IO::StringBuffer>(&out), 7);
    EXPECT_EQ(writer.GetStreamPos(), 3);
    writer.Write(*Num("1"));
    EXPECT_EQ(out, "abc1 ");
    EXPECT_TRUE(RaisesFrame([&] { writer.SetStreamPos(-1); }, "Folian::ERR_OUT_OF_RANGE",
                            "Zorvane::Folian::COS::Writer::SetStreamPos", 52));
    // Writing at 0 replaces bytes and does not insert: "x " covers "ab" of "abc1 " and leaves "c1
    // " standing.
    writer.SetStreamPos(0);
    writer.Write(*Kw("x"));
    EXPECT_EQ(out, "x c1 ");
}

TEST(WriterTest, DeepObjectBuiltInMemory)
{
    // The loop wraps the empty array 300 times, so the innermost one is at depth 300. The test
    // therefore needs a directObjectNesting of at most 300.
    ObjectPtr deep = Arr({});
    for (int i = 0; i < 300; ++i)
        deep = Arr({deep});
    EXPECT_TRUE(RaisesFrame([&] { Written(*deep); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Writer::WriteRecursively", 140));
}

// Random object trees for the round trip. Every object is one the reader can
// give back: keywords that are not numbers, booleans, null or "R", positive
// reference numbers, no nulls in dictionaries (the writer leaves them out).
class TreeMaker {
public:
    // The fixed seed makes a failing run repeatable. escapes tells whether names may hold bytes
    // that must be written as #xx.
    TreeMaker(unsigned seed, bool escapes) : rng_(seed), escapes_(escapes) {}

    ObjectPtr Top()
    {
        // About one object in five is a stream. Streams are made here and not in Any, because PDF
        // allows them only as indirect objects, not inside an array or dictionary.
        if (Pick(5) == 0) {
            // The reader gives Length first, with the data length.
            ObjectPtr entries = Container(ObjectKind::Dictionary, 1);
            auto s = std::make_shared<Object>(ObjectKind::Stream);
            // About a quarter of the streams get no data on purpose, to cover the path that skips
            // PutChars.
            s->Text = Bytes(Pick(4) == 0 ? 0 : Pick(200), false);
            s->Entries.Set("Length", std::make_shared<Object>(static_cast<long long>(s->Text.size())));
            // A random key could happen to be "Length" and replace the right value, so such an
            // entry is dropped.
            for (const Dictionary::Entry& e : entries->Entries)
                if (e.Key != "Length")
                    s->Entries.Set(e.Key, e.Value);
            return s;
        }
        return Any(0);
    }

private:
    // Gives 0 to n - 1, so n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // Strings and data take any byte value. In names a NUL is replaced, as the writer rejects it,
    // and without escapes a terminator too. A # may stay: it is escaped from version 2 on and an
    // ordinary byte below.
    std::string Bytes(int length, bool name)
    {
        std::string s;
        for (int i = 0; i < length; ++i) {
            int c = Pick(256);
            if (name && (c == 0 || (!escapes_ && IsTerminator(static_cast<unsigned char>(c)))))
                c = 'n';
            s.push_back(static_cast<char>(c));
        }
        return s;
    }

    // depth is that of the container itself and is handed to Any for its contents. A dictionary
    // can end up with fewer than n entries, since null values are left out.
    ObjectPtr Container(ObjectKind kind, int depth)
    {
        auto o = std::make_shared<Object>(kind);
        const int n = Pick(6);
        for (int i = 0; i < n; ++i) {
            ObjectPtr value = Any(depth);
            if (kind == ObjectKind::Array)
                o->Elements.PushBack(value);
            else if (!value->IsNull())
                o->Entries.Set(Bytes(Pick(8), true), value);
        }
        return o;
    }

    ObjectPtr Any(int depth)
    {
        // The counts 9 and 8 passed to Pick below must match the lengths of these two tables. The
        // numbers include unusual spellings such as "007" and "." because the writer copies the
        // text as held.
        static const char* const kKeywords[] = {"cm", "BT", "obj", "x1", "a.b", "'", "\"", "def", "endobj"};
        static const char* const kNumbers[] = {"0", "-5", "007", "1.50", "-.5", "+3", "12345678901234567890", "."};
        // From depth 5 on the two container cases cannot be drawn, which ends the recursion: a
        // tree has at most five containers inside each other.
        switch (Pick(depth >= 5 ? 8 : 10)) {
        case 0: return MakeKeyword(kKeywords[Pick(9)]);
        // Object numbers run from 1 to 1000000, generations over the full 16 bits.
        case 1: return MakeReference(ObjID(1 + Pick(1000000), static_cast<std::uint16_t>(Pick(65536))));
        case 2: return std::make_shared<Object>(Pick(2) == 0);
        case 3:
            return Pick(2) ? Num(kNumbers[Pick(8)])
                           : std::make_shared<Object>(std::uniform_real_distribution<double>(-1e6, 1e6)(rng_));
        case 4: return MakeStringObject(Bytes(Pick(30), false));
        case 5: return MakeNameObject(Bytes(Pick(10), true));
        // Covers -536870912 to 536870911, so both signs occur and the subtraction stays within
        // int.
        case 6: return std::make_shared<Object>(Pick(1 << 30) - (1 << 29));
        case 7: return MakeNull();
        case 8: return Container(ObjectKind::Array, depth + 1);
        default: return Container(ObjectKind::Dictionary, depth + 1);
        }
    }

    std::mt19937 rng_;
    bool escapes_;
};

TEST(WriterTest, RoundTripOfRandomTrees)
{
    // Writer and Reader get the same version, as a # in a name is read differently on either side
    // of 2.
    for (int minor : {7, 1}) {
        SCOPED_TRACE(minor);
        TreeMaker maker(20240131u + static_cast<unsigned>(minor), minor >= 2);
        // One stream of many objects, as the swap store keeps them.
        std::string bytes;
        auto stream = std::make_shared<IO::StringBuffer>(&bytes);
        Writer writer(stream, minor);
        std::vector<ObjectPtr> objects;
        std::vector<std::int64_t> offsets;
        for (int i = 0; i < 2000; ++i) {
            objects.push_back(maker.Top());
            // Noted before the write, so a failure message can show the bytes where the object
            // begins.
            offsets.push_back(writer.GetStreamPos());
            writer.Write(*objects.back());
        }
        Reader reader(stream, nullptr, minor, false);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // Reads the objects one after the other without using the offsets, so each one must
            // end exactly where the next can begin.
            ObjectPtr back = reader.Read(false, true);
            if (!(*back == *objects[i])) {
                ADD_FAILURE() << "object " << i << "\nwritten " << Dump(objects[i]) << "\nread    " << Dump(back)
                              << "\nbytes   " << bytes.substr(offsets[i], 200);
                // After a mismatch the reader may be out of step, and further reports would say
                // nothing new.
                break;
            }
        }
        // Nothing may be left behind the last object.
        EXPECT_FALSE(reader.TryRead());
    }
}

TEST(WriterTest, NullEntriesAndLengthAfterRoundTrip)
{
    // The wrong 99 becomes 4, the size of "data"; A disappears and B stays.
    ObjectPtr s = StreamOf("data", {{"Length", Num("99")}, {"A", MakeNull()}, {"B", Num("1")}});
    std::string bytes = Written(*s);
    Reader reader(std::make_shared<IO::ConstStringBuffer>(&bytes), nullptr, 7, false);
    EXPECT_EQ(Dump(reader.Read()), "stream<</Length 4 /B 1>>\"data\"");
}

} // namespace
} // namespace Zorvane::Folian::COS
