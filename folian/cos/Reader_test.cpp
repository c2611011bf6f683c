/*
 * Feeds short byte strings to the object reader and compares what comes back, written out as text
 * by Dump, with an expected string, or checks the error that is raised. Parse ties the bytes, the
 * stream over them and the reader together, and RunCases runs a table of inputs with a new Parse
 * for each row. Where a stream's Length is a reference, TextSource plays the document and resolves
 * it with a second reader over equal bytes. Tests that change the limits do it through a scoped
 * object, so the changed values last to the end of that test.
 */
#include "folian/cos/Reader.h"

#include <map>

#include <gtest/gtest.h>

#include "folian/ErrorCodes.h"
#include "folian/cos/ObjectSource.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/CpuTime.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::Dump;

// Bytes with a reader over them; the text lives as long as the reader.
struct Parse {
    // The stream keeps a pointer to the text member, not to the argument, so the bytes are moved
    // in first. The default minor version of 7 turns on the decoding of #xx in names, which starts
    // at 2.
    explicit Parse(std::string bytes, int minor = 7, ObjectSource* source = nullptr)
        : text(std::move(bytes)), stream(std::make_shared<IO::ConstStringBuffer>(&text)),
          reader(stream, source, minor, false)
    {
    }
    // Every object up to the end, dumped and joined by spaces.
    std::string All(bool references = false)
    {
        std::vector<ObjectPtr> objects;
        while (true) {
            // TryRead has no switch for references at top level, so that mode has to go through
            // Read, which reports the end by an error instead of an empty handle.
            ObjectPtr o = references ? ReadOrEmpty(true) : reader.TryRead();
            if (!o)
                break;
            objects.push_back(o);
        }
        return Dump(objects);
    }
    // Gives Read the ending of TryRead: an empty handle once nothing but whitespace and comments
    // is left.
    ObjectPtr ReadOrEmpty(bool references)
    {
        try {
            return reader.Read(false, references);
        } catch (const Quelm::Errors& errors) {
            // Only the end of the data may end the loop in All. A syntax error is thrown on, or a
            // broken input would look like a short but correct one.
            if (errors.IsLast(ERR_OBJECT_NOT_FOUND))
                return {};
            throw;
        }
    }

    // The order of these three members matters: they are initialised from top to bottom and
    // destroyed from bottom to top, so the text exists before the stream points to it and outlasts
    // both stream and reader.
    std::string text;
    IO::StreamPtr stream;
    Reader reader;
};

// One row of a table. The two settings come last and have defaults, so a row names them only when
// it departs from them.
struct ReaderCase {
    const char* name;
    std::string input;
    std::string expected;
    int minor = 7;
    bool references = false;
};

void RunCases(const std::vector<ReaderCase>& cases)
{
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader per row starts at position 0 with an empty pool and no counted errors, so
        // rows cannot influence one another.
        Parse p(c.input, c.minor);
        EXPECT_EQ(p.All(c.references), c.expected);
    }
}

TEST(ReaderTest, Tokens)
{
    // A token is a number when all its bytes are digits, dots or signs, which is why "+" and
    // "1.2.3" stay numbers and keep their spelling. The NUL row passes its length, 3, because the
    // bytes would otherwise end at the NUL, and it splits the literal because "\02" would be a
    // single octal escape.
    RunCases({
        {"numbers as written", "007 1.50 -.5 + 1.2.3 -3", "007 1.50 -.5 + 1.2.3 -3"},
        {"booleans and null are case-sensitive", "true false null nulls True", "true false null kw:nulls kw:True"},
        {"keywords", "cm BT ' \" obj", "kw:cm kw:BT kw:' kw:\" kw:obj"},
        {"control and high bytes are regular", "a\x01\x80z", "kw:a\\x01\\x80z"},
        {"delimiters end tokens", "1/A(b)[2]<41>", "1 /A \"b\" [2] \"A\""},
        {"stray closers are skipped", ") } { 5", "5"},
        {"comment to line end", "% note\n5 %x\r6", "5 6"},
        {"comment at the end", "5 % tail", "5"},
        {"closers as keywords", "] >>", "kw:] kw:>>"},
        {"NUL is whitespace", std::string("1\0" "2", 3), "1 2"},
    });
}

TEST(ReaderTest, References)
{
    // A failed attempt puts the position back behind the first number, so "12 0 obj" still yields
    // 12, 0 and obj one by one. The generation is first held at 2147483647 and then cut to 16
    // bits: 65537 becomes 1, while 99999999999 is held at 0x7FFFFFFF and becomes 65535. An R needs
    // a terminator byte after it, so the same text without its last space is no reference.
    RunCases({
        {"off at top level", "1 0 R ", "1 0 kw:R"},
        {"on at top level", "1 0 R ", "1 0 R", 7, true},
        {"at the very end is no reference", "1 0 R", "1 0 kw:R", 7, true},
        {"in arrays always", "[1 0 R 2]", "[1 0 R 2]"},
        {"closing bracket after R", "[1 0 R]", "[1 0 R]"},
        {"as dictionary value", "<</P 3 0 R>>", "<</P 3 0 R>>"},
        {"delimiter after R", "[12 0 R/Name]", "[12 0 R /Name]"},
        {"no space before R", "[12 0R]", "[12 kw:0R]"},
        {"obj is no reference", "[12 0 obj]", "[12 0 kw:obj]"},
        {"number ended by a delimiter", "[12/0 R]", "[12 /0 kw:R]"},
        {"generation keeps its low 16 bits", "[1 65537 R]", "[1 1 R]"},
        {"overlong generation is held first", "[1 99999999999 R]", "[1 65535 R]"},
        {"long object number", "[12345678901 0 R]", "[12345678901 0 R]"},
        {"real is no object number", "[1.0 0 R]", "[1.0 0 kw:R]"},
        {"signed is no object number", "[+1 0 R]", "[+1 0 kw:R]"},
        {"comment between is not whitespace", "[1 0%c\nR]", "[1 0 kw:R]"},
    });
}

TEST(ReaderTest, Dictionaries)
{
    // Entries are read strictly as key, then value. In "<< /A 1 x >> >>" the x is no name, so it
    // is dropped with the token after it, the first ">>", and only the second one closes the
    // dictionary. In "<< /A >> /B 2 >>" the first ">>" is likewise consumed, this time as the
    // value of A.
    RunCases({
        {"null drops the key", "<< /A 1 /B null >>", "<</A 1>>"},
        {"null keeps an earlier value", "<< /A 1 /A null >>", "<</A 1>>"},
        {"repeated key takes the later value in place", "<< /A 1 /B 2 /A 3 >>", "<</A 3 /B 2>>"},
        {"stray pair before a key is dropped", "<< 1 2 /A 3 >>", "<</A 3>>"},
        {"stray token takes the first >> with it", "<< /A 1 x >> >>", "<</A 1>>"},
        {"missing value takes >>", "<< /A >> /B 2 >>", "<</A kw:>> /B 2>>"},
        {"def in key position is skipped", "<< /A 1 def /B (x) def >>", "<</A 1 /B \"x\">>"},
        {"def before the end", "<< /A 1 def >> 5", "<</A 1>> 5"},
        {"nested", "<</A<</B[1 2]>>>>", "<</A <</B [1 2]>>>>"},
        {"empty", "<<>>", "<<>>"},
        {"array keeps null elements", "[null 1]", "[null 1]"},
        {"keywords inside arrays", "[a >> ]", "[kw:a kw:>>]"},
    });
}

TEST(ReaderTest, Names)
{
    // "#20" gives 2 * 16 + 0 = 32, a space, which Dump shows as \x20. When the two bytes after "#"
    // do not form a usable pair, the "#" is kept and they are read again as plain bytes, so
    // "/A#4G" comes back unchanged. The last row is one name holding a slash: a decoded byte goes
    // straight into the text and cannot end the name, and two names would be dumped with a space
    // between them.
    RunCases({
        {"escape from version 2", "/A#20B", "/A\\x20B"},
        {"no escape below 2", "/A#20B", "/A#20B", 1},
        {"#00 is not decoded", "/A#00", "/A#00"},
        {"bad hex digit", "/A#4G", "/A#4G"},
        {"escape right at the end", "/X#41", "/XA"},
        {"one byte after #", "/X#4", "/X#4"},
        {"# before a terminator", "/X# 1", "/X# 1"},
        {"# before a delimiter", "/X#(a)", "/X# \"a\""},
        {"empty name", "/ 1", "/ 1"},
        {"names end at delimiters", "/A/B[]", "/A /B []"},
        {"escaped delimiter", "/a#2fb", "/a/b"},
    });
}

TEST(ReaderTest, LiteralStrings)
{
    // An octal escape takes at most three digits: \0053 is byte 5 followed by the character 3, and
    // \777 is 511, of which the low 8 bits leave 255. A bare line end in the string is stored as
    // LF, while one behind a backslash vanishes. The NUL row gives its length, 4, so that the
    // string does not stop at the NUL.
    RunCases({
        {"unknown escape keeps the byte", "(a\\qb)", "\"aqb\""},
        {"line continuation LF", "(a\\\nb)", "\"ab\""},
        {"line continuation CR LF", "(a\\\r\nb)", "\"ab\""},
        {"line continuation CR", "(a\\\rb)", "\"ab\""},
        {"balanced parentheses", "(a(b)c)", "\"a(b)c\""},
        {"octal escapes", "(\\101\\0053)", "\"A\\x053\""},
        {"octal keeps low 8 bits", "(\\777)", "\"\\xff\""},
        {"named escapes", "(\\n\\r\\t\\b\\f\\(\\)\\\\)", "\"\\x0a\\x0d\\x09\\x08\\x0c()\\x5c\""},
        {"CR becomes LF", "(a\rb)", "\"a\\x0ab\""},
        {"CR LF becomes LF", "(a\r\nb)", "\"a\\x0ab\""},
        {"NUL and high bytes kept", std::string("(\0\xff)", 4), "\"\\x00\\xff\""},
        {"empty", "()", "\"\""},
    });
}

TEST(ReaderTest, HexStrings)
{
    // A lone last digit is paired with 0, so <414> is the bytes 41 and 40, "A@".
    RunCases({
        {"pairs with whitespace", "<4142 43>", "\"ABC\""},
        {"odd digit padded", "<414>", "\"A@\""},
        {"lower case", "<6a6B>", "\"jk\""},
        {"empty", "<>", "\"\""},
        {"whitespace only", "< \n>", "\"\""},
    });
    // Z is no hex digit, so the pair goes to Str2Int. Its error has to pass through Read
    // unchanged, not be turned into ERR_UNKNOWN.
    Parse p("<4Z>");
    EXPECT_TRUE(RaisesFrame([&] { p.reader.Read(); }, "Quelm::wrongFormat", "Zorvane::Quelm::Str2Int", 22));
}

TEST(ReaderTest, Failures)
{
    // The function and number repeat the literals passed to Raise, which tells apart failures with
    // the same code, such as a missing key and a missing value. A change on either side has to be
    // made on the other.
    struct Failure {
        const char* name;
        std::string input;
        const char* code;
        const char* function;
        int line;
    };
    // Unclosed arrays and dictionaries are noticed by the parser, which gets an empty handle for
    // the next object. Unclosed strings fail in the stream itself, because the lexer asks it for a
    // byte past the end. A stream nested in a container parses completely and is refused only when
    // it is stored. In the last row Length 3 would need 12 more bytes and there are 4, so the
    // reader searches for "endstream" and finds none.
    const Failure cases[] = {
        {"nothing left", "  % c\n ", "Folian::ERR_OBJECT_NOT_FOUND", "Zorvane::Folian::COS::Reader::Read", 133},
        {"lone >", "> 1", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::COS::Reader::ReadRecursively", 862},
        {"> at the end", ">", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::COS::Reader::ReadRecursively", 862},
        {"open array", "[1 2", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::COS::Reader::ArrayContext", 578},
        {"open dictionary", "<< /A 1", "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::COS::Reader::DictonaryOrStreamContext", 269},
        {"def at the end", "<< /A 1 def", "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::COS::Reader::DictonaryOrStreamContext", 285},
        {"missing value", "<< /A", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::COS::Reader::DictonaryOrStreamContext",
         300},
        {"open string", "(abc", "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::IO::ConstStringBuffer::GetChar", 0},
        {"open hex string", "<41", "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::IO::ConstStringBuffer::GetChar", 0},
        {"< at the end", "<", "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::IO::ConstStringBuffer::GetChar", 0},
        {"stream as dictionary value", "<< /S << >> stream\nx\nendstream >>", "Folian::ERR_WRONG_PARAM",
         "Zorvane::Folian::COS::Dictionary::Set", 505},
        {"stream as array element", "[<< >> stream\nx\nendstream]", "Folian::ERR_WRONG_PARAM",
         "Zorvane::Folian::COS::Array::PushBack", 64},
        {"no endstream", "<< /Length 3 >> stream\nabc\n", "Folian::ERR_PDF_STRUCTURE",
         "Zorvane::Folian::COS::Reader::StreamContext", 736},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        Parse p(c.input);
        EXPECT_TRUE(RaisesFrame([&] { p.reader.Read(); }, c.code, c.function, c.line));
    }
}

TEST(ReaderTest, ConstructionAndPosition)
{
    EXPECT_TRUE(RaisesFrame([] { Reader r(nullptr, nullptr, 7, false); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Reader::Reader", 99));
    Parse p("12 34");
    // The data is 5 bytes long, and the position must lie on a byte, so the size itself is already
    // refused.
    EXPECT_TRUE(RaisesFrame([&] { p.reader.SetStreamPos(5); }, "Folian::ERR_OUT_OF_RANGE",
                            "Zorvane::Folian::COS::Reader::SetStreamPos", 119));
    EXPECT_TRUE(RaisesFrame([&] { p.reader.SetStreamPos(-1); }, "Folian::ERR_OUT_OF_RANGE",
                            "Zorvane::Folian::COS::Reader::SetStreamPos", 119));
    // Position 4 is in the middle of "34". The reader does not look back, so the token is just
    // "4".
    p.reader.SetStreamPos(4);
    EXPECT_EQ(Dump(p.reader.Read()), "4");
    // Reading may leave the position at the size, although SetStreamPos would not accept that
    // value. TryRead from there gives an empty handle.
    EXPECT_EQ(p.reader.GetStreamPos(), 5);
    EXPECT_FALSE(p.reader.TryRead());
    p.reader.SetStreamPos(0);
    EXPECT_EQ(Dump(p.reader.Read()), "12");
    EXPECT_EQ(p.reader.GetStreamPos(), 2); // the terminator stays unread
    Parse empty("");
    EXPECT_TRUE(RaisesFrame([&] { empty.reader.SetStreamPos(0); }, "Folian::ERR_OUT_OF_RANGE",
                            "Zorvane::Folian::COS::Reader::SetStreamPos", 119));
}

// Indirect objects from a table of texts, each read with a reader of its
// own over the same bytes, as a document does.
class TextSource : public ObjectSource {
public:
    // Keeps a reference to the text, not a copy, so the caller's string must outlive this object.
    // Text appended later is seen too, which the chain test relies on.
    explicit TextSource(const std::string& text) : text_(text) {}
    // The offset is that of the object's content, behind "n g obj", since the reader starts there
    // and does not parse that header.
    void Place(ObjID id, std::int64_t offset) { offsets_[id] = offset; }
    void Fail(ObjID id) { failing_.push_back(id); }
    ObjectPtr GetIndirectObject(const ObjID& id) override
    {
        // Counted before any lookup, so calls that fail or find nothing are included.
        ++calls;
        for (const ObjID& f : failing_)
            if (f == id)
                Raise(ERR_PDF_OBJECT_DAMAGED, "TextSource", 1);
        auto it = offsets_.find(id);
        if (it == offsets_.end())
            return {};
        // Passing this object on as the document lets a Length inside the target be resolved in
        // turn, which is how loops and chains come about.
        Reader reader(std::make_shared<IO::ConstStringBuffer>(&text_), this, 7, false);
        reader.SetStreamPos(it->second);
        return reader.Read();
    }
    int calls = 0;

private:
    const std::string& text_;
    std::map<ObjID, std::int64_t> offsets_;
    std::vector<ObjID> failing_;
};

TEST(ReaderTest, StreamLengths)
{
    // "abc", LF, "endstream": a right Length, a referenced one, none, and
    // wrong ones all give "abc"; 4 gives the LF too, as endstream follows.
    struct LengthCase {
        const char* name;
        const char* length;
        const char* data;
    };
    // Length 2 puts the check on "c" and Length 5 on the "n" of "endstream", so both fall back to
    // the search, which strips the LF before the keyword. Length 4 ends right at "endstream" and
    // is accepted as declared, LF included. Values that are negative or above 2147483647 count as
    // 0, which also means searching; 4294967299 is 3 more than 2 to the 32nd.
    const LengthCase cases[] = {
        {"right", "/Length 3", "abc"},
        {"referenced", "/Length 9 0 R", "abc"},
        {"absent", "", "abc"},
        {"too short", "/Length 2", "abc"},
        {"too long", "/Length 5", "abc"},
        {"with the line end", "/Length 4", "abc\\x0a"},
        {"negative", "/Length -3", "abc"},
        {"beyond 32 bits", "/Length 4294967299", "abc"},
        {"not a number", "/Length (3)", "abc"},
        {"real", "/Length 3.7", "abc"},
        {"reference without target", "/Length 8 0 R", "abc"},
        {"reference that fails", "/Length 7 0 R", "abc"},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = std::string("<<") + c.length + ">> stream\nabc\nendstream 9 0 obj 3 endobj";
        TextSource source(text);
        // "9 0 obj" and the space after it are 8 bytes, so the offset lands on the 3.
        source.Place(ObjID(9, 0), static_cast<std::int64_t>(text.find("9 0 obj") + 8));
        source.Fail(ObjID(7, 0));
        Parse p(text, 7, &source);
        ObjectPtr o = p.reader.Read();
        ASSERT_TRUE(o->IsStream());
        // Cuts off the dictionary, which differs from row to row, and leaves only the quoted data.
        EXPECT_EQ(Dump(o).substr(Dump(o).rfind(">>") + 2), std::string("\"") + c.data + "\"");
        EXPECT_EQ(Dump(p.reader.Read()), "9"); // right behind endstream
    }
    // Without a document a referenced Length is a missing one.
    Parse p("<</Length 9 0 R>>stream\nabc\nendstream");
    EXPECT_EQ(p.All(), "stream<</Length 9 0 R>>\"abc\"");
}

TEST(ReaderTest, LengthReferringToItsOwnStream)
{
    // Object 5's Length is 5 0 R: resolving it reads object 5 again, whose
    // Length is again 5 0 R. The guard stops the second resolution, which
    // then searches; the first gets a stream for a Length and searches too.
    const std::string text = "5 0 obj << /Length 5 0 R >> stream\nabcdef\nendstream endobj";
    TextSource source(text);
    // Skips the 8 bytes of "5 0 obj ", as does the start position of the outer reader below, so
    // both read the same dictionary.
    source.Place(ObjID(5, 0), 8);
    Parse p(text, 7, &source);
    p.reader.SetStreamPos(8);
    ObjectPtr o = p.reader.Read();
    EXPECT_EQ(o->Text, "abcdef");
    // The nested reader finds 5 0 already in the list of lengths being resolved and returns 0
    // without asking the source again.
    EXPECT_EQ(source.calls, 1);

    // A chain of streams whose Lengths name the next one ends at the
    // reference depth limit.
    std::string chain;
    TextSource chained(chain);
    for (int i = 1; i <= 100; ++i) {
        // The size before appending is where the dictionary of object i will start.
        chained.Place(ObjID(i, 0), static_cast<std::int64_t>(chain.size()));
        chain += "<< /Length " + std::to_string(i + 1) + " 0 R >> stream\nxy\nendstream ";
    }
    // Parse takes a copy, so it has to be made after the chain is complete.
    Parse q(chain, 7, &chained);
    EXPECT_EQ(q.reader.Read()->Text, "xy");
    // A Length is looked up only while fewer than referenceDepth ids are in progress, and each
    // level asks once, so the calls cannot exceed that limit.
    EXPECT_LE(chained.calls, static_cast<int>(Quelm::GetLimits().referenceDepth));
}

TEST(ReaderTest, LineEndsAfterStream)
{
    struct LineCase {
        const char* name;
        std::string after;
        const char* data;
    };
    // Any whitespace byte makes "stream" count as the keyword, but only the listed line ends are
    // skipped. A TAB, a form feed or a single space therefore stays as the first byte of the data.
    const LineCase cases[] = {
        {"LF", "\n", "abc"},
        {"CR LF", "\r\n", "abc"},
        {"lone CR", "\r", "abc"},
        {"space CR LF", " \r\n", "abc"},
        {"space LF", " \n", "abc"},
        {"TAB is the first data byte", "\t", "\\x09abc"},
        {"space alone is the first data byte", " ", "\\x20abc"},
        {"FF is the first data byte", "\f", "\\x0cabc"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways of finding the end must agree. With a TAB in front, the data has 4 bytes, so
        // Length 3 misses "endstream" and the search supplies the full 4.
        for (const char* length : {"", "/Length 3"}) {
            SCOPED_TRACE(length);
            Parse p(std::string("<<") + length + ">>stream" + c.after + "abc\nendstream");
            const std::string dump = Dump(p.reader.Read());
            EXPECT_EQ(dump.substr(dump.rfind(">>") + 2), std::string("\"") + c.data + "\"");
        }
    }
}

TEST(ReaderTest, StreamSearchDropsLineEnds)
{
    // The search removes at most two line end bytes before "endstream": one CR LF of the two in
    // the first row, both LFs in the second. With empty data it steps back over the line end after
    // "stream", so the end lies before the start and the text must simply stay empty. The keyword
    // also needs a byte beyond its whitespace, which "stream\n" at the end lacks.
    RunCases({
        {"two line ends are never data", "<<>>stream\nabc\r\n\r\nendstream", "stream<<>>\"abc\\x0d\\x0a\""},
        {"even when they belong to the data", "<<>>stream\nab\n\nendstream", "stream<<>>\"ab\""},
        {"empty data", "<<>>stream\nendstream", "stream<<>>\"\""},
        {"empty data after CR LF", "<<>>stream\r\nendstream", "stream<<>>\"\""},
        {"stream needs whitespace after it", "<<>>streamx", "<<>> kw:streamx"},
        {"stream needs a byte beyond", "<<>>stream\n", "<<>> kw:stream"},
        {"whitespace before stream", "<<>>\r\n  stream\nab\nendstream 1", "stream<<>>\"ab\" 1"},
    });
}

TEST(ReaderTest, SyntaxOnly)
{
    Parse p("(abc) <4142> << /Length 3 >> stream\nabc\nendstream");
    EXPECT_EQ(Dump(p.reader.Read(true)), "\"\"");
    EXPECT_EQ(Dump(p.reader.Read(true)), "\"\"");
    ObjectPtr s = p.reader.Read(true);
    EXPECT_EQ(Dump(s), "stream<</Length 3>>\"\"");
    // The stream's data is not skipped in this mode: its Length is not looked at, and the position
    // stays 6 bytes past the start of "stream".
    EXPECT_EQ(p.reader.GetStreamPos(), static_cast<std::int64_t>(p.text.find("stream") + 6));
    // Bad hex pairs are not converted at all.
    Parse q("<zz>");
    EXPECT_EQ(Dump(q.reader.Read(true)), "\"\"");
}

TEST(ReaderTest, NestingLimit)
{
    // 100,000 levels of either bracket fail cleanly, well before the stack.
    for (const char* open : {"[", "<<", "<< /A ["}) {
        // A "<<" directly inside "<<" is read in key position, which nests just as a value does.
        SCOPED_TRACE(open);
        std::string deep;
        for (int i = 0; i < 100000; ++i)
            deep += open;
        Parse p(deep);
        // A start value that is no error code makes the comparison fail if nothing is thrown. The
        // function is not checked, because the kind of bracket that reaches the limit decides
        // which one raises.
        std::string code = "nothing";
        try {
            p.reader.Read();
        } catch (const Quelm::Errors& errors) {
            code = errors.back().Code;
        }
        EXPECT_EQ(code, "Folian::ERR_PDF_SYNTAX");
    }

    Quelm::Limits limits;
    // Depth counts from 0, so levels 0 to 3 pass. In the first text the innermost array is at 3;
    // in the other two the innermost array or dictionary is at 4 and is refused.
    limits.directObjectNesting = 4;
    Quelm::ScopedLimits scoped(limits);
    Parse four("[[<</A [1]>>]]");
    EXPECT_EQ(four.All(), "[[<</A [1]>>]]");
    Parse five("[[<</A [[1]]>>]]");
    EXPECT_TRUE(RaisesFrame([&] { five.reader.Read(); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Reader::ArrayContext", 560));
    Parse fiveDict("[[[[<<>>]]]]");
    EXPECT_TRUE(RaisesFrame([&] { fiveDict.reader.Read(); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Reader::DictonaryOrStreamContext", 262));
}

// Each tolerated syntax error counts against one object's budget; past it
// the object is given up. The count starts again with every object.
TEST(ReaderTest, ErrorBudgetOfOneObject)
{
    const char* const kBudget = "Zorvane::Folian::COS::Reader::TolerateSyntaxError";
    Quelm::Limits limits;
    // The count is raised before it is compared, so the third error still passes and the fourth
    // raises.
    limits.objectErrorBudget = 3;
    Quelm::ScopedLimits scoped(limits);
    struct ReaderCase {
        const char* name;
        std::string input;
        bool refused;
    };
    // An entry without a name costs one error for two tokens: 2 3, 4 5 and 6 7 make three. Nested
    // objects share the count of the outermost one, so in the mixed row two parentheses inside the
    // array and two bad pairs after it add up to four.
    const ReaderCase cases[] = {
        {"three stray parentheses", "[1 ) ) ) 2]", false},
        {"four stray parentheses", "[1 ) ) ) ) 2]", true},
        {"three entries without a name", "<< /A 1 2 3 4 5 6 7 >>", false},
        {"four entries without a name", "<< 1 2 3 4 5 6 7 8 /A 1 >>", true},
        {"def counts too", "<< /A 1 def /B 2 def def def >>", true},
        {"mixed", "<< /A [) )] 1 2 3 4 >>", true},
        {"braces are not counted", "[{ } { } { } { } 1]", false},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parse p(c.input);
        if (c.refused)
            EXPECT_TRUE(RaisesFrame([&] { p.reader.Read(); }, "Folian::ERR_PDF_SYNTAX", kBudget, 880));
        else
            EXPECT_NO_THROW(p.reader.Read());
    }
    // Three errors in each of many objects: every object has its own budget.
    Parse many("[) ) )] [) ) )] [) ) )] [) ) )]");
    EXPECT_EQ(many.All(), "[] [] [] []");
}

TEST(ReaderTest, ErrorBudgetStopsAHostileObjectEarly)
{
    // Ten million stray parentheses end after the default budget's worth,
    // not after the last byte.
    Parse p("[" + std::string(10000000, ')') + "]");
    // Taken after the input is built, so only parsing is measured, and in CPU time of this thread,
    // so that waiting for other work does not count.
    const double start = Folian::Testing::ThreadCpuSeconds();
    EXPECT_TRUE(RaisesFrame([&] { p.reader.Read(); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Reader::TolerateSyntaxError", 880));
    EXPECT_LT(Folian::Testing::ThreadCpuSeconds() - start, 0.05);
    // Exactly the budget is still accepted, which pins the limit from the other side.
    Parse within("[" + std::string(Quelm::GetLimits().objectErrorBudget, ')') + "]");
    EXPECT_EQ(Dump(within.reader.Read()), "[]");
}

TEST(ReaderTest, RecycledObjectsAreFresh)
{
    // Handles given back are reused only when nobody else holds them, and
    // come back with nothing of their old content.
    Parse p("/Name (str) 12 0 R [1 2] x");
    std::vector<ObjectPtr> first;
    for (int i = 0; i < 4; ++i)
        first.push_back(p.reader.TryRead());
    // The second handle raises the use count to 2, so Recycle must let this object go instead of
    // pooling it; otherwise a later read would overwrite it.
    ObjectPtr kept = first[1];
    p.reader.Recycle(first);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(Dump(kept), "\"str\"");
    std::vector<ObjectPtr> rest;
    // The pool now holds the objects of /Name, 12 and 0 and hands out the last one first: R reuses
    // 0, the array reuses 12, and its element 1 reuses the name. An ID, text or element left over
    // from before would show up in the dump.
    while (ObjectPtr o = p.reader.TryRead())
        rest.push_back(o);
    EXPECT_EQ(Dump(rest), "kw:R [1 2] kw:x");
    EXPECT_EQ(Dump(kept), "\"str\"");
}

} // namespace
} // namespace Zorvane::Folian::COS
