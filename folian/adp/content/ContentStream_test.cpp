#include "folian/adp/content/ContentStream.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/content/GraphicsStateOperators.h"
#include "folian/adp/content/PathOperators.h"
#include "folian/adp/content/TextOperators.h"
#include "folian/adp/testing/ContentCases.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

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

const DrawingMatrix& Stamp(const Operator& op) { return dynamic_cast<const DrawingOperator&>(op).GetDrawingMatrix(); }

TEST(ContentReaderTest, Stamps)
{
    Operators list;
    Parse("q 2 0 0 2 10 10 cm 0 0 m 5 5 l S Q S", list);
    ASSERT_EQ(Codes(list), "10 12 30 31 40 11 40");
    auto it = list.begin();
    std::advance(it, 4);
    const DrawingMatrix& first = Stamp(**it);
    EXPECT_EQ(first.translateX, 10);
    EXPECT_EQ(first.translateY, 10);
    EXPECT_EQ(first.scaleX, 2);
    EXPECT_EQ(first.scaleY, 2);
    EXPECT_EQ(first.rotation, 0);
    EXPECT_EQ(first.a * first.d - first.b * first.c, 1);
    const DrawingMatrix& second = Stamp(*list.list().back());
    EXPECT_EQ(second.translateX, 0);
    EXPECT_EQ(second.scaleX, 1);
    EXPECT_EQ(second.scaleY, 1);
}

// Copies, assignments and set matrices of painting operators, some
// stamped by the reader with a record its list shares, in a seeded order:
// each operator shows the matrix it was last given, bit for bit, and a copy
// keeps its own record when the list it came from is gone.
TEST(ContentReaderTest, PaintingOperatorsKeepTheirMatricesThroughCopies)
{
    std::mt19937 random(65);
    std::uniform_int_distribution<int> value(-50, 50);
    const auto bits = [](const DrawingMatrix& m) {
        return std::string(reinterpret_cast<const char*>(&m), sizeof m);
    };
    const auto randomMatrix = [&] {
        DrawingMatrix m;
        m.a = value(random);
        m.b = value(random) / 4.0;
        m.c = -value(random) / 8.0;
        m.d = value(random);
        m.e = value(random) * 3.5;
        m.f = value(random) * 0.25;
        if (random() % 2 != 0)
            m.DecomposeDrawingMatrix();
        return m;
    };
    constexpr std::size_t kSlots = 6;
    std::vector<std::unique_ptr<Operator>> slots;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kSlots; ++i) {
        slots.push_back(std::make_unique<Operator_S>(Detail::Blank{}));
        expected.push_back(bits(kIdentityDrawingMatrix));
    }
    const auto drawing = [&](std::size_t i) -> DrawingOperator& { return dynamic_cast<DrawingOperator&>(*slots[i]); };
    int fromLists = 0;
    int ontoOwn = 0;
    for (int step = 0; step < 4000; ++step) {
        const std::size_t i = random() % kSlots;
        const std::size_t j = random() % kSlots;
        switch (random() % 5) {
        case 0: // a clone in its place
            slots[i] = slots[j]->Clone();
            expected[i] = expected[j];
            break;
        case 1: // assigned over
            static_cast<Operator_S&>(*slots[i]) = static_cast<const Operator_S&>(*slots[j]);
            expected[i] = expected[j];
            break;
        case 2: { // a matrix set
            const DrawingMatrix m = randomMatrix();
            ontoOwn += expected[i] != bits(kIdentityDrawingMatrix);
            drawing(i).SetDrawingMatrix(m);
            expected[i] = bits(m);
            break;
        }
        case 3: { // the identity assigned over
            const Operator_S blank{Detail::Blank{}};
            static_cast<Operator_S&>(*slots[i]) = blank;
            expected[i] = bits(kIdentityDrawingMatrix);
            break;
        }
        default: { // a clone out of a list that then goes
            const std::string content = std::to_string(value(random)) + " 0 0 2 " + std::to_string(value(random)) +
                                        " 7 cm S";
            std::string stamped;
            {
                Operators list;
                Parse(content, list);
                const Operator& stroke = **std::prev(list.end());
                stamped = bits(Stamp(stroke));
                slots[i] = stroke.Clone();
            }
            // Whatever the list's storage now holds.
            std::vector<std::string> noise(64, std::string(sizeof(DrawingMatrix) * 4, '\x5a'));
            expected[i] = stamped;
            ++fromLists;
            break;
        }
        }
        for (std::size_t k = 0; k < kSlots; ++k)
            ASSERT_EQ(bits(drawing(k).GetDrawingMatrix()), expected[k]) << "step " << step << ", operator " << k;
    }
    EXPECT_GT(fromLists, 500);
    EXPECT_GT(ontoOwn, 200);
}

TEST(ContentReaderTest, MatrixBookkeeping)
{
    struct Case {
        const char* content;
        double tx, ty, sx, sy, rotation; // stamp of the last operator
    };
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
    EXPECT_EQ(refusing.received.size(), 4u);

    // True when any answer was true.
    StoppingConsumer partly(1);
    Reader reader(7, partly);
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
    EXPECT_EQ(Codes(list), "10 13 14 60");

    // Through a non-list target too: the same four.
    StoppingConsumer consumer;
    EXPECT_ANY_THROW(Parse("q 1 w 0 J BT 9 Tr ET", consumer));
    EXPECT_EQ(consumer.received.size(), 4u);
}

// Passing over: the operators refused as damaged are left out and counted,
// the rest read; a limit of the reader still ends the parse.
TEST(ContentReaderTest, PassOverLeavesOutDamagedOperators)
{
    Operators list;
    const std::string text = "q 1 w 0 J BT 9 Tr . 1 0 rg ET Q";
    EXPECT_EQ(ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&text), 7, list,
                                 MalformedOperators::PassOver),
              2u);
    Operators expected;
    Parse("q 1 w 0 J BT ET Q", expected);
    EXPECT_EQ(Codes(list), Codes(expected));

    Operators nested;
    const std::string deep = std::string(". rg ") + [] {
        std::string qs;
        for (std::uint32_t i = 0; i <= Quelm::GetLimits().graphicsStateNesting; ++i)
            qs += "q ";
        return qs;
    }();
    EXPECT_TRUE(Folian::Testing::RaisesFrame(
        [&] {
            ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&deep), 7, nested,
                               MalformedOperators::PassOver);
        },
        "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::Content::Reader::Consume", 82));
}

// The tolerant parse: the strict one still fails where it met damage, the
// tolerant one leaves the damaged operators out, and stops without raising
// where the reader cannot go on (a limit, the budget), keeping what it read.
// Errors that are not the input's still propagate.
TEST(ContentReaderTest, TolerantParseKeepsWhatItRead)
{
    const std::string text = ". .59 .84 rg BT /F1 10 Tf (a) Tj ET";
    Operators strict;
    EXPECT_ANY_THROW(ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&text), 7, strict));
    EXPECT_EQ(Codes(strict), "");

    Operators list;
    const ParseReport report = ParseContentStreamTolerant(std::make_shared<IO::ConstStringBuffer>(&text), 7, list);
    Operators expected;
    Parse("BT /F1 10 Tf (a) Tj ET", expected);
    EXPECT_EQ(Codes(list), Codes(expected));
    EXPECT_EQ(report.passedOver, 1u);
    EXPECT_FALSE(report.ended);
    ASSERT_TRUE(report.firstError.has_value());
    EXPECT_TRUE(report.firstError->HasErrors());

    std::string deep = "q 2 w ";
    for (std::uint32_t i = 0; i <= Quelm::GetLimits().graphicsStateNesting; ++i)
        deep += "q ";
    Operators nested;
    const ParseReport limited = ParseContentStreamTolerant(std::make_shared<IO::ConstStringBuffer>(&deep), 7, nested);
    EXPECT_TRUE(limited.ended);
    EXPECT_EQ(limited.passedOver, 0u);
    ASSERT_TRUE(limited.firstError.has_value());
    EXPECT_STREQ(limited.firstError->back().Function, "Zorvane::Folian::ADP::Content::Reader::Consume");
    EXPECT_EQ(nested.size(), Quelm::GetLimits().graphicsStateNesting + 1);

    // Damaged operators spend the budget: one more than it ends the parse.
    std::string damaged;
    for (std::uint32_t i = 0; i <= Quelm::GetLimits().objectErrorBudget; ++i)
        damaged += "1 w . rg ";
    Operators spent;
    const ParseReport over = ParseContentStreamTolerant(std::make_shared<IO::ConstStringBuffer>(&damaged), 7, spent);
    EXPECT_TRUE(over.ended);
    EXPECT_EQ(over.passedOver, Quelm::GetLimits().objectErrorBudget + 1);
    EXPECT_EQ(spent.size(), Quelm::GetLimits().objectErrorBudget + 1);
}

// Counts and keeps nothing, so that only the reader's own state grows.
class CountingConsumer : public Consumer {
public:
    bool Consume(const Operator&) override
    {
        ++count;
        return true;
    }
    std::size_t count = 0;
};

std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Unrestored q are held up to the nesting limit; the one beyond it ends the
// parse, with every operator before it handed on. Restoring frees a level.
TEST(ContentReaderTest, GraphicsStateNestingIsBounded)
{
    const auto raisesAtLimit = [](const std::string& content, std::size_t handed) {
        CountingConsumer counter;
        EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { Parse(content, counter); }, "Folian::ERR_PDF_SYNTAX",
                                                 "Zorvane::Folian::ADP::Content::Reader::Consume", 82));
        EXPECT_EQ(counter.count, handed);
    };
    Quelm::Limits limits = Quelm::GetLimits();
    const std::uint32_t standard = limits.graphicsStateNesting;
    {
        limits.graphicsStateNesting = 8;
        Quelm::ScopedLimits lower(limits);
        CountingConsumer counter;
        Parse(Repeat("q ", 8) + "f " + Repeat("Q q ", 1000), counter);
        EXPECT_EQ(counter.count, 2009u);
        raisesAtLimit(Repeat("q ", 9) + "f", 8);
        raisesAtLimit(Repeat("q ", 7) + "Q q q q f", 10);
    }
    // The standard limit: far above any page, far below the memory that
    // 5 million q would take.
    EXPECT_GE(standard, 10000u);
    EXPECT_LE(standard, 1000000u);
    raisesAtLimit(Repeat("q ", 5000000), standard);
}

TEST(ContentReaderTest, CompatibilityBracketsPassAsOperators)
{
    Operators list;
    Parse("BX 1 2 foo EX S", list);
    EXPECT_EQ(Codes(list), "170 1 171 40");
}

// The reader makes the operators of an operator list in the list's own
// storage and those of any other target on the heap: both must be the same
// operators with the same stamps, and clones taken from a list (on the heap
// or into another list) must outlive it.
TEST(OperatorListTest, ListStorageGivesTheHeapOperators)
{
    const std::string cases[] = {
        "q 2 0 0 2 10 10 cm 0 0 m 5 5 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h S Q S s f F f* B B* b b* n W n W* n",
        "0 1 -1 0 0 0 cm BT /F1 12 Tf 10 20 TD (ab) Tj [(A) 120 (B)] TJ 1 2 (c) \" (d) ' 50 Tz 2 Tr 3 Ts "
        "1 Tc 2 Tw 14 TL 1 0 0 1 5 5 Tm T* 3 4 Td ET",
        "/P1 scn 0.5 0.25 0.125 /P2 SCN 1 0 0 RG 0 0 1 RG 0 0 1 0 k 0 0 0 1 K /CS0 cs /DeviceRGB CS 0.5 g 1 G 0.2 sc "
        "0.1 0.2 0.3 SC",
        "[3 2] 1 d [] 0 d 0.5 w 1 J 2 j 10 M /Perceptual ri 50 i /GS1 gs",
        "/Span << /Lang (en) /ActualText (x) >> BDC EMC /Tag MP /Tag /Prop DP /Tag BMC EMC BX 1 /A xyz EX",
        "-1 0 0 -1 5 5 cm BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\xfe EI 10 0 d0 10 0 0 0 5 5 d1 /Sh1 sh /X Do",
    };
    auto stampText = [](const Operator& op) {
        const auto* drawing = dynamic_cast<const DrawingOperator*>(&op);
        if (!drawing)
            return std::string("-");
        const DrawingMatrix& m = drawing->GetDrawingMatrix();
        std::string out;
        for (double v : {m.a, m.b, m.c, m.d, m.e, m.f, m.translateX, m.translateY, m.scaleX, m.scaleY, m.rotation})
            out += std::to_string(v) + " ";
        return out;
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        StoppingConsumer heap;
        Parse(content, heap);
        OperatorList clones;
        Operators copied;
        {
            Operators list;
            Parse(content, list);
            list.Enumerate(copied);
            ASSERT_EQ(list.size(), heap.received.size());
            std::size_t i = 0;
            for (const auto& op : list) {
                const Operator& other = *heap.received[i++];
                EXPECT_EQ(op->type, other.type);
                EXPECT_EQ(Testing::Written(*op), Testing::Written(other));
                EXPECT_EQ(stampText(*op), stampText(other));
                clones.push_back(op->Clone());
            }
        }
        ASSERT_EQ(clones.size(), heap.received.size());
        ASSERT_EQ(copied.size(), heap.received.size());
        auto copy = copied.begin();
        for (std::size_t i = 0; i < clones.size(); ++i, ++copy) {
            EXPECT_EQ(Testing::Written(*clones[i]), Testing::Written(*heap.received[i]));
            EXPECT_EQ(stampText(*clones[i]), stampText(*heap.received[i]));
            EXPECT_EQ(Testing::Written(**copy), Testing::Written(*heap.received[i]));
            EXPECT_EQ(stampText(**copy), stampText(*heap.received[i]));
        }
    }
}

// Operators placed in an arena are deleted one at a time like heap ones
// (their fields freed, their storage left to the arena), also when the
// constructor raises.
TEST(OperatorListTest, ArenaOperatorsAreDeletedOneByOne)
{
    Detail::OperatorArena arena;
    for (int i = 0; i < 2000; ++i) {
        std::unique_ptr<Operator> dash = arena.New<Operator_d>(Testing::Tokenize("[1 2 3 4 5 6 7 8] 0 d"), 7, false);
        EXPECT_EQ(static_cast<const Operator_d&>(*dash).dashArray.size(), 8u);
        std::unique_ptr<Operator> copy = dash->Clone();
        dash.reset();
        EXPECT_EQ(static_cast<const Operator_d&>(*copy).dashArray.size(), 8u);
    }
    EXPECT_TRUE(Folian::Testing::RaisesFrame(
        [&] { arena.New<Operator_Tr>(Testing::Tokenize("9 Tr"), 7, false); }, "Folian::ERR_PDF_SYNTAX",
        "Zorvane::Folian::ADP::Content::Operator_Tr::Operator_Tr", 1759));
}

// A page's list grows past the heap's chunks into chunks mapped on their
// own: every operator, its stamp and a block larger than one such chunk
// must read back as placed, by both parses, and go with the list.
TEST(OperatorListTest, LongListsKeepEveryOperatorPastTheHeapChunks)
{
    std::string content;
    for (int i = 0; i < 12000; ++i) {
        const std::string n = std::to_string(i);
        content += "q 1 0 0 1 " + n + " 2 cm " + n + " 0.5 m " + n + ".25 7 l S Q 0 " + n + " 3 4 re f ";
        if (i % 97 == 0)
            content += "BT /F1 " + n + " Tf [(A" + n + ") -" + n + " (B)] TJ ET [" + n + " 2] 1 d ";
    }
    for (const ContentRead read : {ContentRead::Quick, ContentRead::Plain}) {
        SCOPED_TRACE(read == ContentRead::Quick ? "quick" : "plain");
        StoppingConsumer heap;
        ASSERT_FALSE(ParseContentStreamTolerant(std::make_shared<IO::ConstStringBuffer>(&content), 7, heap, read)
                         .firstError);
        Operators list;
        ASSERT_FALSE(ParseContentStreamTolerant(std::make_shared<IO::ConstStringBuffer>(&content), 7, list, read)
                         .firstError);
        // Well past the heap's chunks (2 MiB), so that most operators sit in
        // mapped ones.
        ASSERT_GT(heap.received.size(), 96000u);
        ASSERT_EQ(list.size(), heap.received.size());
        std::size_t i = 0, differ = 0;
        for (const auto& op : list) {
            const Operator& other = *heap.received[i++];
            const auto* drawing = dynamic_cast<const DrawingOperator*>(op.get());
            const bool same = op->type == other.type && Testing::Written(*op) == Testing::Written(other) &&
                              (!drawing || std::memcmp(&drawing->GetDrawingMatrix(), &Stamp(other),
                                                       sizeof(DrawingMatrix)) == 0);
            if (!same && ++differ <= 3)
                ADD_FAILURE() << "operator " << i - 1 << ": " << Testing::Written(*op) << " against "
                              << Testing::Written(other);
        }
        EXPECT_EQ(differ, 0u);
    }
    Detail::OperatorArena arena;
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t size : {std::size_t(40), std::size_t(5) << 20, std::size_t(24), std::size_t(3) << 20,
                             std::size_t(64) << 10, std::size_t(8)}) {
        for (int k = 0; k < 60; ++k) {
            auto* at = static_cast<unsigned char*>(arena.Allocate(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % Detail::OperatorArena::kAlignment, 0u);
            std::memset(at, static_cast<int>(blocks.size() & 0xff), size);
            blocks.emplace_back(at, size);
        }
    }
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto [at, size] = blocks[b];
        const unsigned char want = static_cast<unsigned char>(b & 0xff);
        EXPECT_TRUE(at[0] == want && at[size / 2] == want && at[size - 1] == want) << "block " << b;
    }
}

std::string WriteText(Container& container)
{
    std::string text;
    WriteContentStream(container, 7, {1, 100, 0, false}, std::make_shared<IO::StringBuffer>(&text));
    return text;
}

// A number beyond the double range in a content stream reads as the
// largest finite double of its sign and writes back as a number that reads
// the same.
TEST(ContentReaderTest, HugeNumbersStayFinite)
{
    const std::string digits(400, '9');
    const std::string content =
        digits + " w -" + digits + ".5 0 0 " + digits + ".0 0 0 cm 0 0 m " + digits + " 1 l S";
    Operators first;
    Parse(content, first);
    ASSERT_EQ(Codes(first), "13 12 30 31 40");
    auto it = first.begin();
    EXPECT_EQ(static_cast<const Operator_w&>(**it).lineWidth, DBL_MAX);
    const ADP::Matrix& m = static_cast<const Operator_cm&>(**++it).matrix;
    EXPECT_EQ(m.a, -DBL_MAX);
    EXPECT_EQ(m.d, DBL_MAX);
    const std::string written = WriteText(first);
    EXPECT_EQ(written.find("inf"), std::string::npos);
    Operators second;
    Parse(written, second);
    EXPECT_EQ(WriteText(second), written);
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
    ASSERT_EQ(first.size(), second.size());
    auto a = first.begin();
    for (auto b = second.begin(); b != second.end(); ++a, ++b)
        EXPECT_EQ(Testing::Written(**a), Testing::Written(**b));
    EXPECT_NE(written.find("TJ"), std::string::npos);
    EXPECT_EQ(written.find("Tj"), std::string::npos);
    EXPECT_EQ(written.find(" TD"), std::string::npos);
    EXPECT_NE(written.find("/ActualText (x) /Lang (en)"), std::string::npos) << written;
}

// Painting operators under one matrix share one record: each must read
// what a record made for it alone would say (the matrix tracked here over
// q, Q and cm, split by DecomposeDrawingMatrix), bit for bit, on seeded
// streams of nested q, cm with right-angle turns, -0 and unbalanced Q. A
// new matrix, even one equal in value (-0), gets a record of its own.
TEST(ContentReaderTest, SharedStampsEqualTheirOwnOnSeededStreams)
{
    const char* turns[] = {"1 0 0 1", "0 1 -1 0", "-1 0 0 -1", "0 -1 1 0", "2 0 0 -0.5", "1 0.5 0.25 1", "-0 0 0 1"};
    const double turnValues[][4] = {{1, 0, 0, 1},  {0, 1, -1, 0},      {-1, 0, 0, -1}, {0, -1, 1, 0},
                                    {2, 0, 0, -0.5}, {1, 0.5, 0.25, 1}, {0, 0, 0, 1}}; // "-0" is the integer 0
    const char* painters[] = {"S", "s", "f", "f*", "B", "b*", "n", "/X Do", "BT (a) Tj ET"};
    auto bits = [](const DrawingMatrix& m) {
        std::string out(sizeof m, '\0');
        std::memcpy(out.data(), &m, sizeof m);
        return out;
    };
    std::size_t compared = 0, shared = 0, signsOnly = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::string content;
        ADP::Matrix ctm;
        std::vector<ADP::Matrix> saved;
        std::vector<std::string> expected; // one per painting operator
        std::vector<bool> sameAsBefore;    // its matrix's bits equal the last painted one's
        ADP::Matrix lastPainted;
        for (int step = 0; step < 120; ++step) {
            const unsigned pick = rng() % 10;
            if (pick < 2) {
                content += "q ";
                saved.push_back(ctm);
            } else if (pick < 4) {
                content += "Q ";
                if (!saved.empty()) {
                    ctm = saved.back();
                    saved.pop_back();
                }
            } else if (pick < 5) {
                const std::size_t t = rng() % std::size(turns);
                const double e = static_cast<int>(rng() % 41) - 20, f = (rng() % 9) * 0.25;
                content += std::string(turns[t]) + " " + std::to_string(static_cast<int>(e)) + " " +
                           std::to_string(f) + " cm ";
                const double* m = turnValues[t];
                ctm = ADP::Matrix(m[0] * ctm.a + m[1] * ctm.c, m[0] * ctm.b + m[1] * ctm.d, m[2] * ctm.a + m[3] * ctm.c,
                                  m[2] * ctm.b + m[3] * ctm.d, e * ctm.a + f * ctm.c + ctm.e,
                                  e * ctm.b + f * ctm.d + ctm.f);
            } else {
                content += std::string(painters[rng() % std::size(painters)]) + " ";
                DrawingMatrix own;
                own.a = ctm.a;
                own.b = ctm.b;
                own.c = ctm.c;
                own.d = ctm.d;
                own.e = ctm.e;
                own.f = ctm.f;
                own.DecomposeDrawingMatrix();
                const double now[6] = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
                const double before[6] = {lastPainted.a, lastPainted.b, lastPainted.c,
                                          lastPainted.d, lastPainted.e, lastPainted.f};
                sameAsBefore.push_back(!expected.empty() && std::memcmp(now, before, sizeof now) == 0);
                // Equal in value, other in bits: a zero's sign from the products.
                signsOnly += !expected.empty() && !sameAsBefore.back() &&
                             std::equal(std::begin(now), std::end(now), std::begin(before));
                expected.push_back(bits(own));
                lastPainted = ctm;
            }
        }
        Operators list;
        StoppingConsumer heap;
        Parse(content, list);
        Parse(content, heap);
        std::vector<const DrawingMatrix*> records;
        for (const auto& op : list)
            if (const auto* drawing = dynamic_cast<const DrawingOperator*>(op.get()))
                records.push_back(&drawing->GetDrawingMatrix());
        std::vector<const DrawingMatrix*> lent;
        for (const auto& op : heap.received)
            if (const auto* drawing = dynamic_cast<const DrawingOperator*>(op.get()))
                lent.push_back(&drawing->GetDrawingMatrix());
        ASSERT_EQ(records.size(), expected.size());
        ASSERT_EQ(lent.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(bits(*records[i]), expected[i]) << "painting operator " << i;
            EXPECT_EQ(bits(*lent[i]), expected[i]) << "painting operator " << i;
            if (i > 0)
                EXPECT_EQ(records[i] == records[i - 1], sameAsBefore[i]) << "painting operator " << i;
            shared += i > 0 && records[i] == records[i - 1];
        }
        compared += expected.size();
    }
    // The streams reach both sides of the sharing.
    EXPECT_GT(compared, 10000u);
    EXPECT_GT(shared, compared / 4);
    EXPECT_LT(shared, compared - compared / 8);
    EXPECT_GT(signsOnly, 0u);
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
