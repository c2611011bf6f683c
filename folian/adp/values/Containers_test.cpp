/*
 * Checks how the typed containers route elements to handles, what they write back, and which frame
 * each error carries. Apart from the nesting test, the tests open the small file of ElementsFile
 * and parse containers from text, so that direct elements and references meet the same rules.
 * Object 40 is not in that file and serves as the missing target. Written results are compared
 * through Dump, so the expected strings follow its spelling. The nesting test needs no document,
 * but it depends on parsing its input before it lowers the limit.
 */
#include "folian/adp/values/Containers.h"

#include <gtest/gtest.h>

#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/values/Values.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::OpenWith;
using Testing::Parse;
using Testing::Ref;

using FieldOrAnnot = Array2<SwapablePtr<Dictionary_InteractiveForm_Field>, SwapablePtr<Dictionary_Annotation>>;
using Opt = Array2<SwapablePtr<TextString>, SwapablePtr<Array<SwapablePtr<TextString>>>>;
using ContainerDests =
    Dictionary3<SwapablePtr<Destination>, SwapablePtr<Dictionary_Destination>, SwapablePtr<Dictionary_Action>>;

// 3 an annotation, 4 a form field, 5 a widget, 6 a number, 7 a stream,
// 8 an array, 9 an action, 10 a destination dictionary (no S, no Type),
// 11 a page.
std::unique_ptr<Document> ElementsFile()
{
    // Several tests share these objects: 8 passes both as a plain array and as a destination, and
    // 6 and 7 serve as targets of the wrong kind. Changing one shifts the expected routing in more
    // than one test.
    return OpenWith({{3, "<< /Type /Annot /Subtype /Link >>"},
                     {4, "<< /FT /Tx /T (name) >>"},
                     {5, "<< /Subtype /Widget >>"},
                     {6, "12"},
                     {7, "stream:q Q"},
                     {8, "[11 0 R /Fit]"},
                     {9, "<< /Type /Action /S /GoTo /D [11 0 R /Fit] >>"},
                     {10, "<< /D [11 0 R /XYZ 0 0 0] >>"},
                     {11, "<< /Type /Page >>"}});
}

TEST(Containers, ArrayKeepsItsLength)
{
    auto doc = ElementsFile();
    Document* d = doc.get();
    // /X and null are no numbers but must each take a slot, or 2.5 would move from index 3 to
    // index 1.
    const Array<SwapablePtr<Number>> numbers(d, Parse("[1 /X null 2.5]"));
    ASSERT_EQ(numbers.items.size(), 4u);
    EXPECT_TRUE(numbers.items[0].IsSet());
    EXPECT_FALSE(numbers.items[1].IsSet());
    EXPECT_FALSE(numbers.items[2].IsSet());
    EXPECT_EQ(Dump(numbers.SaveSerialize()), "[1 null null 2.5]");
    EXPECT_EQ(numbers.kind, CommonProperties::Kind::Container);

    // References stay shared handles; nothing is loaded.
    const Array<SwapablePtr<Stream>> streams(d, Parse("[7 0 R 7 0 R 6 0 R]"));
    ASSERT_EQ(streams.items.size(), 3u);
    EXPECT_EQ(streams.items[0], streams.items[1]);
    // The null Object shows that building the array did not load the stream. Object 6 is a number,
    // yet its handle is set too, since nothing has checked it.
    EXPECT_EQ(streams.items[0].GetRep()->Object, nullptr);
    EXPECT_TRUE(streams.items[2].IsSet());
    EXPECT_EQ(Dump(streams.SaveSerialize()), "[7 0 R 7 0 R 6 0 R]");

    const Array<SwapablePtr<Number>> empty(d, Parse("[]"));
    EXPECT_EQ(Dump(empty.SaveSerialize()), "[]");

    // Fill appends, from a reference too, and refuses other kinds.
    Array<SwapablePtr<Name>> names;
    EXPECT_FALSE(names.Fill(d, nullptr));
    // Object 8 gives two items and the next call puts /A behind them, so three are written.
    EXPECT_TRUE(names.Fill(d, Ref(8)));
    EXPECT_TRUE(names.Fill(d, Parse("[/A]")));
    // Unchecked, a reference stays a handle whatever it points to.
    EXPECT_EQ(Dump(names.SaveSerialize()), "[11 0 R /Fit /A]");
    // Array Fills resolve strictly, so a missing target raises instead of returning false.
    EXPECT_THROW(names.Fill(d, Ref(40)), Quelm::Errors);
    EXPECT_TRUE(RaisesFrame([&] { names.Fill(d, Ref(6)); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Array<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
                            "Zorvane::Folian::ADP::Name> >::Fill",
                            67));
    EXPECT_TRUE(RaisesFrame([&] { Array<SwapablePtr<Integer>>().Fill(d, Parse("5")); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Array<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
                            "Zorvane::Folian::ADP::Integer> >::Fill",
                            67));
    // The constructor's base class refuses the dictionary before Fill runs, hence a different
    // frame from the case above, which fills a default-built array.
    EXPECT_TRUE(RaisesFrame([&] { Array<SwapablePtr<Integer>>(d, Parse("<< >>")); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::ADP::ArrayBase::ArrayBase", 22));
    // A direct element that its class refuses raises out of the container.
    EXPECT_TRUE(RaisesFrame([&] { Array<SwapablePtr<Dictionary_Action>>(d, Parse("[<< /Type /Action >>]")); },
                            "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::Dictionary_Action::Dictionary_Action",
                            0));
}

TEST(Containers, TwoTypeArraysRouteByTheElementClasses)
{
    auto doc = ElementsFile();
    Document* d = doc.get();
    const FieldOrAnnot annots(d, Parse("[3 0 R 4 0 R 5 0 R 6 0 R (x) << /FT /Btn >> << /Subtype /Text /Rect [0 0 1 1] >> null]"));
    ASSERT_EQ(annots.items.size(), 8u);
    // Each row is {field, annotation}. The widget 5 0 R and the direct /FT dictionary count as
    // fields, while the number, the string and null are neither.
    const int expected[8][2] = {{0, 1}, {1, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 1}, {0, 0}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(annots.items[i].first.IsSet(), expected[i][0] == 1);
        EXPECT_EQ(annots.items[i].second.IsSet(), expected[i][1] == 1);
    }
    // What is neither stands as null, so the array keeps its length; the
    // annotation writes its Type first.
    EXPECT_EQ(Dump(annots.SaveSerialize()),
              "[3 0 R 4 0 R 5 0 R null null <</FT /Btn>> <</Type /Annot /Subtype /Text /Rect [0 0 1 1] /CA 1>> null]");

    // The inner array is no TextString and (c) is no array, so these two types do not overlap; 5
    // fits neither.
    const Opt opt(d, Parse("[[(a) (b)] (c) 5]"));
    ASSERT_EQ(opt.items.size(), 3u);
    EXPECT_TRUE(opt.items[0].second.IsSet() && !opt.items[0].first.IsSet());
    EXPECT_TRUE(opt.items[1].first.IsSet() && !opt.items[1].second.IsSet());
    EXPECT_FALSE(opt.items[2].first.IsSet() || opt.items[2].second.IsSet());
    EXPECT_EQ(Dump(opt.SaveSerialize()), "[[\"a\" \"b\"] \"c\" null]");

    // A string fits both element types, and Array2 raises for that instead of choosing one.
    EXPECT_TRUE(RaisesFrame([&] { Array2<SwapablePtr<TextString>, SwapablePtr<ByteString>>(d, Parse("[(a)]")); },
                            "Folian::ERR_PDF_STRUCTURE",
                            "Zorvane::Folian::ADP::Array2<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
                            "Zorvane::Folian::ADP::TextString>,class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
                            "Zorvane::Folian::ADP::ByteString> >::Fill",
                            238));
    // TypeName begins with "class ", six characters that the frame's name leaves out, so substr(6)
    // cuts them off.
    EXPECT_TRUE(RaisesFrame([&] { FieldOrAnnot().Fill(d, Parse("(x)")); }, "Folian::ERR_PDF_SYNTAX",
                            std::string(FieldOrAnnot::TypeName()).substr(6) + "::Fill", 220));

    using Three = Array3<SwapablePtr<Dictionary_Annotation>, SwapablePtr<Dictionary_InteractiveForm_Field>,
                         SwapablePtr<TextString>>;
    // One element for each type in turn, then a number that fits none of them.
    const Three three(d, Parse("[3 0 R 4 0 R (t) 6 0 R]"));
    ASSERT_EQ(three.items.size(), 4u);
    EXPECT_TRUE(three.items[0].first.IsSet());
    EXPECT_TRUE(three.items[1].second.IsSet());
    EXPECT_TRUE(three.items[2].third.IsSet());
    EXPECT_EQ(Dump(three.SaveSerialize()), "[3 0 R 4 0 R \"t\" null]");
    EXPECT_TRUE(RaisesFrame(
        [&] { Array3<SwapablePtr<TextString>, SwapablePtr<ByteString>, SwapablePtr<String>>(d, Parse("[(a)]")); },
        "Folian::ERR_PDF_STRUCTURE",
        "Zorvane::Folian::ADP::Array3<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
        "Zorvane::Folian::ADP::TextString>,class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
        "Zorvane::Folian::ADP::ByteString>,class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
        "Zorvane::Folian::ADP::String> >::Fill",
        417));
    EXPECT_TRUE(RaisesFrame([&] { Three().Fill(d, Parse("5")); }, "Folian::ERR_PDF_SYNTAX",
                            std::string(Three::TypeName()).substr(6) + "::Fill", 398));
}

TEST(Containers, FixedPairsDropWhatDoesNotFit)
{
    auto doc = ElementsFile();
    Document* d = doc.get();
    using Pairs = FixedArray2<SwapablePtr<Dictionary_Action>, SwapablePtr<Number>>;
    // The items field counts the complete pairs that are kept, and written shows that a dropped
    // pair leaves no null behind. In the first row four elements make two pairs, and the direct
    // action gains its Type when it is written.
    const struct {
        const char* array;
        std::size_t items;
        const char* written;
    } cases[] = {
        {"[9 0 R 12 <</S /URI /URI (u)>> 3]", 2, "[9 0 R 12 <</Type /Action /S /URI /URI \"u\">> 3]"},
        {"[9 0 R 12 10 0 R]", 1, "[9 0 R 12]"},       // last element ignored
        {"[3 0 R 12 9 0 R 5]", 1, "[9 0 R 5]"},       // an annotation is no action
        {"[12 9 0 R]", 0, "[]"},                      // neither fits its place
        {"[9 0 R 6 0 R]", 1, "[9 0 R 6 0 R]"},        // checked on the target
        {"[9 0 R 7 0 R]", 0, "[]"},
        {"[]", 0, "[]"},
        {"[9 0 R]", 0, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.array);
        const Pairs pairs(d, Parse(c.array));
        EXPECT_EQ(pairs.items.size(), c.items);
        EXPECT_EQ(Dump(pairs.SaveSerialize()), c.written);
    }
}

TEST(Containers, DictionariesWriteInKeyOrder)
{
    auto doc = ElementsFile();
    Document* d = doc.get();
    // Off is a direct 5 and is dropped, whereas Mid refers to a number and stays, because
    // references are not checked here.
    const Dictionary<SwapablePtr<Stream_XObject_Form>> appearances(d, Parse("<< /On 7 0 R /Off 5 /Mid 6 0 R >>"));
    EXPECT_EQ(appearances.entries.size(), 2u);
    EXPECT_EQ(Dump(appearances.SaveSerialize()), "<</Mid 6 0 R /On 7 0 R>>");

    // std::string compares chars as unsigned bytes: B (0x42) comes before a (0x61), a before the
    // longer ab, and the bytes C3 A9 come last.
    const Dictionary<SwapablePtr<Integer>> ordered(d, Parse("<< /b 1 /a 2 /ab 3 /B 4 /\xC3\xA9 5 >>"));
    EXPECT_EQ(Dump(ordered.SaveSerialize()), "<</B 4 /a 2 /ab 3 /b 1 /\\xc3\\xa9 5>>");

    Dictionary<SwapablePtr<Integer>> lenient;
    // A wrong kind and a missing target both give false and leave entries empty; the strict call
    // below raises for the same 5.
    EXPECT_FALSE(lenient.Fill(d, Parse("5"), false));
    EXPECT_FALSE(lenient.Fill(d, Ref(40), false));
    EXPECT_TRUE(lenient.entries.empty());
    EXPECT_TRUE(RaisesFrame([&] { lenient.Fill(d, Parse("5"), true); }, "Folian::ERR_PDF_SYNTAX",
                            std::string(Dictionary<SwapablePtr<Integer>>::TypeName()).substr(6) + "::Fill", 69));
    EXPECT_TRUE(RaisesFrame([&] { Dictionary<SwapablePtr<Integer>>(d, Parse("[]")); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::DictionaryBase::DictionaryBase", 31));
    EXPECT_EQ(Dump(Dictionary<SwapablePtr<Integer>>(d, Parse("<< >>")).SaveSerialize()), "<<>>");

    using NameOrText = Dictionary2<SwapablePtr<Name>, SwapablePtr<TextString>>;
    // z goes to the first map and y to the second, and x fits neither and is dropped. w fails the
    // check for a Name because its target is 12, and is then kept unchecked as a TextString
    // handle.
    const NameOrText two(d, Parse("<< /z /N /y (t) /x 5 /w 6 0 R >>"));
    EXPECT_EQ(two.firstEntries.size(), 1u);
    EXPECT_EQ(two.secondEntries.size(), 2u); // (t) and the unchecked reference
    // z is written ahead of w and y because the first map goes out before the second.
    EXPECT_EQ(Dump(two.SaveSerialize()), "<</z /N /w 6 0 R /y \"t\">>");
    EXPECT_TRUE(RaisesFrame([&] { NameOrText().Fill(d, Parse("1")); }, "Folian::ERR_PDF_SYNTAX",
                            std::string(NameOrText::TypeName()).substr(6) + "::Fill", 202));
}

TEST(Containers, DestinationsDictionaryRouting)
{
    auto doc = ElementsFile();
    Document* d = doc.get();
    // a and b are destination arrays, c and d destination dictionaries, e and i actions, each pair
    // once direct and once by reference. f refers to a number. The direct number g and the
    // dictionary h, whose Type is Foo, end up in none of the maps.
    const ContainerDests dests(
        d, Parse("<< /a [11 0 R /Fit] /b 8 0 R /c << /D [11 0 R /FitB] >> /d 10 0 R /e << /S /GoTo >>"
                 " /f 6 0 R /g 5 /h << /S /X /Type /Foo >> /i 9 0 R >>"));
    const auto keys = [](const auto& map) {
        std::string all;
        for (const auto& [key, handle] : map)
            all += key;
        return all;
    };
    EXPECT_EQ(keys(dests.firstEntries), "ab");
    EXPECT_EQ(keys(dests.secondEntries), "cd");
    // An action by reference is tested and is no destination dictionary; an
    // unchecked reference to a number lands in the last map.
    EXPECT_EQ(keys(dests.thirdEntries), "efi");
    // The keys look sorted as a whole only because the three maps hold ab, cd and efi; the order
    // holds within each map.
    EXPECT_EQ(Dump(dests.SaveSerialize()),
              "<</a [11 0 R /Fit] /b 8 0 R /c <</D [11 0 R /FitB]>> /d 10 0 R /e <</Type /Action /S /GoTo>> /f 6 0 R /i 9 0 R>>");
    EXPECT_TRUE(RaisesFrame([&] { ContainerDests().Fill(d, Parse("[]")); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Dictionary3<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
                            "Zorvane::Folian::ADP::Destination>,class "
                            "Zorvane::Folian::ADP::Memory::SwapablePtr<class "
                            "Zorvane::Folian::ADP::Dictionary_Destination>,class "
                            "Zorvane::Folian::ADP::Memory::SwapablePtr<class Zorvane::Folian::ADP::Dictionary_Action> "
                            ">::Fill",
                            351));
}

TEST(Containers, FactoriesNeverPromoteASingleElement)
{
    auto doc = ElementsFile();
    Document* d = doc.get();
    using Streams = Array<SwapablePtr<Stream>>;
    // Whatever check says, a direct 5 is not wrapped into an array of one, and null or the wrong
    // kind of container gives an empty handle.
    for (const bool check : {false, true}) {
        EXPECT_FALSE(SwapablePtr<Streams>(d, Parse("5"), check).IsSet());
        EXPECT_FALSE(SwapablePtr<Streams>(d, nullptr, check).IsSet());
        EXPECT_FALSE(SwapablePtr<ContainerDests>(d, Parse("[]"), check).IsSet());
        EXPECT_TRUE(SwapablePtr<Streams>(d, Parse("[7 0 R]"), check).IsSet());
    }
    // Checked, a reference goes by its target: a stream is no array and object 40 is missing. Both
    // give an empty handle and no error.
    EXPECT_FALSE(SwapablePtr<Streams>(d, Ref(7), true).IsSet());
    EXPECT_FALSE(SwapablePtr<Streams>(d, Ref(40), true).IsSet());
    // Unchecked, the same reference gives a set handle. The mismatch surfaces at the first access
    // through it, when ArrayBase refuses the stream.
    SwapablePtr<Streams> unchecked(d, Ref(7), false);
    ASSERT_TRUE(unchecked.IsSet());
    EXPECT_TRUE(RaisesFrame([&] { (void)unchecked->items.size(); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::ADP::ArrayBase::ArrayBase", 22));
    // A checked reference shares the document's record.
    const SwapablePtr<Array<SwapablePtr<Name>>> a(d, Ref(8), true);
    // Made unchecked, b still equals a, so equality does not depend on how a handle was made.
    const SwapablePtr<Array<SwapablePtr<Name>>> b(d, Ref(8), false);
    EXPECT_TRUE(a.IsSet());
    EXPECT_EQ(a, b);
    EXPECT_EQ(Dump(a->SaveSerialize()), "[11 0 R /Fit]");
    // A direct container is built at once, and its errors come out of the
    // factory.
    EXPECT_TRUE((SwapablePtr<FieldOrAnnot>(d, Parse("[(a)]"), false)).IsSet());
    using Both = Array2<SwapablePtr<TextString>, SwapablePtr<ByteString>>;
    EXPECT_TRUE(RaisesFrame([&] { SwapablePtr<Both>(d, Parse("[(a)]"), false); }, "Folian::ERR_PDF_STRUCTURE",
                            std::string(Both::TypeName()).substr(6) + "::Fill", 238));
}

TEST(Containers, NestingStaysWithinTheReadersLimit)
{
    // Objects made in memory; the reader would refuse them itself.
    const COS::ObjectPtr three = Parse("[[[1]] []]");
    const COS::ObjectPtr four = Parse("[[[[1]]]]");
    const COS::ObjectPtr stubOk = Parse("[[<</A 1>>]]");
    const COS::ObjectPtr stubDeep = Parse("[[<</A [1]>>]]");
    const COS::ObjectPtr actionOk = Parse("<< /S /Named /Next << /S /Named >> >>");
    const COS::ObjectPtr actionDeep = Parse("<< /S /Named /Next << /S /Named /Next << /S /Named /Next << /S /Named >> >> >> >>");
    Quelm::Limits limits;
    // Lowered after the parsing above, because Parse has to accept the four-level inputs first.
    limits.directObjectNesting = 3;
    Quelm::ScopedLimits scoped(limits);
    using L1 = Array<SwapablePtr<Number>>;
    using L2 = Array<SwapablePtr<L1>>;
    using L3 = Array<SwapablePtr<L2>>;
    using L4 = Array<SwapablePtr<L3>>;
    // A null document will do, as the input has no references to resolve. Three nested arrays just
    // reach the limit.
    EXPECT_EQ(Dump(L3(nullptr, three).SaveSerialize()), "[[[1]] []]");
    // L4, L3 and L2 use up the three levels and L1 is the fourth, which is why the frame carries
    // the name of L1.
    EXPECT_TRUE(RaisesFrame([&] { L4(nullptr, four); }, "Folian::ERR_PDF_SYNTAX",
                            std::string(L1::TypeName()).substr(6) + "::Fill", 67));
    // The guard unwinds: the same depth reads again afterwards.
    EXPECT_NO_THROW(L3(nullptr, three));

    // Deep copies of unmodelled objects: three levels pass, four do not.
    EXPECT_NO_THROW(Stub(nullptr, stubOk));
    // Two arrays and the dictionary make three levels; the array under A is the fourth.
    EXPECT_TRUE(RaisesFrame([&] { Stub(nullptr, stubDeep); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Stub::Stub", 27));
    // Actions nested through Next count as levels too: two of them pass, and the chain of four
    // below does not.
    EXPECT_NO_THROW(Dictionary_Action(nullptr, actionOk));
    EXPECT_TRUE(RaisesFrame([&] { Dictionary_Action(nullptr, actionDeep); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Dictionary_Action::Dictionary_Action", 0));
}

} // namespace
} // namespace Zorvane::Folian::ADP
