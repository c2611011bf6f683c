/*
 * Tests the content stream reader and writer on short streams. Text is parsed into typed
 * operators, which go either to an Operators list or to a consumer that can stop the reading. The
 * tests then compare type codes, the matrices stamped on painting operators, and which operators
 * arrived before a stop or a failure. The last test writes a list out and parses it again.
 */
#include "folian/adp/ContentStream.h"

#include <gtest/gtest.h>

#include "folian/adp/GraphicsStateOperators.h"
#include "folian/adp/TextOperators.h"
#include "folian/adp/testing/ContentCases.h"
#include "folian/cos/StringBuffer.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

// The buffer is given the address of text, not a copy, so text has to live until the parse is
// over.
void Parse(const std::string& text, Consumer& target)
{
    ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&text), 7, target);
}

// Keeps clones and answers false from the operator with index stopAt on.
class StoppingConsumer : public Consumer {
public:
    explicit StoppingConsumer(std::size_t stopAt = ~std::size_t(0)) : stopAt_(stopAt) {}
    bool Consume(const Operator& op) override
    {
        received.push_back(op.Clone());
        // The clone is stored before the answer is worked out, so the refused operator is kept
        // too. With stopAt 2 the third call sees size 3 and answers false, which leaves three
        // operators. The default is so large that no test stream reaches it.
        return received.size() <= stopAt_;
    }
    OperatorList received;

private:
    std::size_t stopAt_;
};

std::string Codes(const Operators& list)
{
    std::string out;
    for (const auto& op : list)
        out += (out.empty() ? "" : " ") + std::to_string(op->type);
    return out;
}

// The cast is to a reference, so an operator that is not a painting one throws std::bad_cast and
// fails the test.
const DrawingMatrix& Stamp(const Operator& op) { return dynamic_cast<const DrawingOperator&>(op).drawingMatrix; }

TEST(ContentReaderTest, Stamps)
{
    Operators list;
    Parse("q 2 0 0 2 10 10 cm 0 0 m 5 5 l S Q S", list);
    ASSERT_EQ(Codes(list), "10 12 30 31 40 11 40");
    auto it = list.begin();
    // Index 4 is the first S, painted inside q and Q with the cm in force.
    std::advance(it, 4);
    const DrawingMatrix& first = Stamp(**it);
    EXPECT_EQ(first.translateX, 10);
    EXPECT_EQ(first.translateY, 10);
    EXPECT_EQ(first.scaleX, 2);
    EXPECT_EQ(first.scaleY, 2);
    EXPECT_EQ(first.rotation, 0);
    // Scale and translation have been moved to their own fields, so what remains in a to d is the
    // identity.
    EXPECT_EQ(first.a * first.d - first.b * first.c, 1);
    // The second S comes after Q, which has brought back the matrix from before the cm.
    const DrawingMatrix& second = Stamp(*list.list().back());
    EXPECT_EQ(second.translateX, 0);
    EXPECT_EQ(second.scaleX, 1);
    EXPECT_EQ(second.scaleY, 1);
}

TEST(ContentReaderTest, MatrixBookkeeping)
{
    struct Case {
        const char* content;
        double tx, ty, sx, sy, rotation; // stamp of the last operator
    };
    // The pair with nested q shows the stack: two Q return to scale 2, one Q returns only to 2 × 3
    // = 6. The pair with swapped cm shows the order: a shift of 10 applied before a doubling ends
    // as 20.
    const Case cases[] = {
        {"Q 1 0 0 1 3 4 cm S", 3, 4, 1, 1, 0},                     // unbalanced Q leaves the matrix
        {"0 1 -1 0 0 0 cm /X Do", 0, 0, 1, 1, 270},
        {"2 0 0 2 0 0 cm q 3 0 0 3 0 0 cm q 1 0 0 1 5 0 cm Q Q f", 0, 0, 2, 2, 0},
        {"2 0 0 2 0 0 cm q 3 0 0 3 0 0 cm q 1 0 0 1 5 0 cm Q f", 0, 0, 6, 6, 0},
        {"1 0 0 1 10 0 cm 2 0 0 2 0 0 cm n", 10, 0, 2, 2, 0},     // M × ctm: the new matrix acts first
        {"2 0 0 2 0 0 cm 1 0 0 1 10 0 cm n", 20, 0, 2, 2, 0},
        {"1 0 0 1 7 8 cm BT (a) Tj ET", 7, 8, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        Operators list;
        Parse(c.content, list);
        auto last = list.list().end();
        --last;
        // ET carries no stamp, so the text operator before it is the one to look at.
        if ((*last)->type == kET)
            --last;
        const DrawingMatrix& m = Stamp(**last);
        EXPECT_EQ(m.translateX, c.tx);
        EXPECT_EQ(m.translateY, c.ty);
        EXPECT_EQ(m.scaleX, c.sx);
        EXPECT_EQ(m.scaleY, c.sy);
        EXPECT_EQ(m.rotation, c.rotation);
    }
}

TEST(ContentReaderTest, OnlyTheTextOperatorOfAQuoteIsStamped)
{
    Operators list;
    Parse("1 0 0 1 5 5 cm 1 2 (ab) \"", list);
    // One quote operator becomes four: 71 takes the 1, 70 takes the 2, 83 moves to the next line
    // and 93 shows the text.
    ASSERT_EQ(Codes(list), "12 71 70 83 93");
    int stamped = 0;
    for (const auto& op : list)
        stamped += dynamic_cast<const DrawingOperator*>(op.get()) != nullptr;
    EXPECT_EQ(stamped, 1);
    EXPECT_EQ(Stamp(*list.list().back()).translateX, 5);
}

TEST(ContentReaderTest, TargetAnswers)
{
    // A target that refuses everything gets every operator of the first
    // low-level operator and nothing more.
    StoppingConsumer refusing(0);
    Parse("1 2 (ab) \" q Q", refusing);
    // The answer is acted on only after a whole low-level operator, so all four parts arrive and q
    // does not.
    EXPECT_EQ(refusing.received.size(), 4u);

    // True when any answer was true.
    StoppingConsumer partly(1);
    Reader reader(7, partly);
    // The single quote gives two operators. The first answer is true (1 <= 1) and the second false
    // (2 <= 1), so the whole is true; q is then the third and gets false.
    EXPECT_TRUE(reader.Consume(Testing::Tokenize("(a) '")));
    EXPECT_FALSE(reader.Consume(Testing::Tokenize("q")));

    Operators list;
    Parse("q Q q Q q Q", list);
    StoppingConsumer third(2);
    list.Enumerate(third);
    EXPECT_EQ(third.received.size(), 3u);
}

TEST(ContentReaderTest, FailureKeepsEarlierOperators)
{
    Operators list;
    EXPECT_TRUE(Folian::Testing::RaisesFrame(
        [&] { Parse("q 1 w 0 J BT 9 Tr ET", list); }, "Folian::ERR_PDF_SYNTAX",
        "Zorvane::Folian::ADP::Content::Operator_Tr::Operator_Tr", 1759));
    // The operators before the bad 9 Tr stay in the list; the failing one and ET are missing.
    EXPECT_EQ(Codes(list), "10 13 14 60");

    // Through a non-list target too: the same four.
    StoppingConsumer consumer;
    EXPECT_ANY_THROW(Parse("q 1 w 0 J BT 9 Tr ET", consumer));
    EXPECT_EQ(consumer.received.size(), 4u);
}

TEST(ContentReaderTest, CompatibilityBracketsPassAsOperators)
{
    Operators list;
    Parse("BX 1 2 foo EX S", list);
    // Between BX and EX the unknown foo is accepted as one operator of type 1 instead of raising
    // an error.
    EXPECT_EQ(Codes(list), "170 1 171 40");
}

std::string WriteText(Container& container)
{
    std::string text;
    WriteContentStream(container, 7, {1, 100, 0, false}, std::make_shared<IO::StringBuffer>(&text));
    return text;
}

TEST(ContentWriterTest, RoundTrip)
{
    const std::string content =
        "q 1 0 0 1 72 72 cm 0.5 w [3 2] 1 d /GS1 gs BT /F1 12 Tf 10 20 TD (ab) Tj [(A) 120 (B)] TJ 1 2 (c) \" "
        "(d) ' 50 Tz ET 0 0 10 10 re f* F /P1 scn 1 0 0 RG /Span << /Lang (en) /ActualText (x) >> BDC EMC "
        "/X Do BX 1 /A xyz EX Q";
    Operators first;
    Parse(content, first);
    const std::string written = WriteText(first);
    Operators second;
    Parse(written, second);
    // The sizes must agree before the loop, because a is advanced along with b without an end test
    // of its own.
    ASSERT_EQ(first.size(), second.size());
    auto a = first.begin();
    for (auto b = second.begin(); b != second.end(); ++a, ++b)
        EXPECT_EQ(Testing::Written(**a), Testing::Written(**b));
    // The text comes back in a normal form: Tj as TJ, TD as its replacement operators, and the BDC
    // dictionary with /ActualText before /Lang, the reverse of the input.
    EXPECT_NE(written.find("TJ"), std::string::npos);
    EXPECT_EQ(written.find("Tj"), std::string::npos);
    EXPECT_EQ(written.find(" TD"), std::string::npos);
    EXPECT_NE(written.find("/ActualText (x) /Lang (en)"), std::string::npos) << written;
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
