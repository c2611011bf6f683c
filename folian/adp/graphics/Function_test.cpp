/*
 * Checks how PDF functions are read, written back and refused. Functions() opens one document with
 * numbered objects, and the tests reach them by reference, while short dictionary texts are parsed
 * on the spot and may point at the same objects. A Function built directly raises its errors in
 * the constructor; one held by a SwapablePtr raises them when a member is first used, so those
 * tests wrap the member access instead. Written forms are compared as dumped text, which fixes
 * both the values and the order of the entries.
 */
#include "folian/adp/graphics/Function.h"

#include <cfloat>
#include <string>

#include <gtest/gtest.h>

#include "folian/adp/testing/PaintFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::Obj;
using Testing::OpenObjects;
using Testing::Parse;
using Testing::Ref;
using Testing::Strm;

// The frame expected in errors that the constructor raises itself. Errors raised in the helpers it
// calls carry another frame, as two cases in Refusals show.
constexpr const char* kCtor = "Zorvane::Folian::ADP::Function::Function";

// Objects 5 to 8 are readable functions, 9 to 12 and 14 to 17 are each malformed in one way, 13
// has a table too large to count, and 20 to 24 are a leaf and the stitching functions over it.
// Number 99 is left undefined, so tests use it as a dangling reference.
std::unique_ptr<Document> Functions()
{
    // Some faults lie in the object kind alone: 9 is an exponential function given as a stream and
    // 10 a calculator function given as a dictionary. Object 16 gives two sizes for the one input
    // that its Domain describes. Objects 22 and 23 contain each other, while 24 lists object 20
    // twice without a cycle.
    return OpenObjects({
        Strm(5, "/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 5] /BitsPerSample 8", "0123456789"),
        Strm(6, "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 12 /Order 2 /Encode [0 1 2]",
             "abc"),
        Strm(7, "/FunctionType 4 /Domain [0 1] /Range [0 1 0 1]", "{ dup }"),
        Strm(8, "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 /Order 3 /Decode [0 1 0]",
             "ab"),
        Strm(9, "/FunctionType 2 /Domain [0 1] /N 1", ""),
        Obj(10, "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>"),
        Strm(11, "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 3", ""),
        Strm(12, "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 64", ""),
        Strm(13, "/FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [4294967295 4294967295 4294967295] "
                 "/BitsPerSample 32", ""),
        Strm(14, "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2]", ""),
        Strm(15, "/FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8", ""),
        Strm(16, "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", ""),
        Strm(17, "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [-1] /BitsPerSample 8", ""),
        Obj(20, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"),
        Obj(21, "<< /FunctionType 3 /Domain [0 1] /Functions [21 0 R] /Bounds [] /Encode [0 1] >>"),
        Obj(22, "<< /FunctionType 3 /Domain [0 1] /Functions [23 0 R 20 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>"),
        Obj(23, "<< /FunctionType 3 /Domain [0 1] /Functions [22 0 R] /Bounds [] /Encode [0 1] >>"),
        Obj(24, "<< /FunctionType 3 /Domain [0 1] /Functions [20 0 R 20 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>"),
    });
}

// Every type read, written and read again: the written forms agree.
TEST(Function, TypesRoundTrip)
{
    auto doc = Functions();
    // Malformed optional arrays are dropped, not refused: object 6 has three Encode numbers for
    // one input, and they come back as an empty array. A stitching entry that is no function, the
    // 5 beside 20 0 R, is written as null, so it keeps its place and two functions still match one
    // bound and four Encode numbers.
    const struct {
        const char* text; // a dictionary, or the number of a stream object
        // Expected for the first and the second writing alike.
        const char* written;
    } cases[] = {
        {"5 0 R",
         "stream<</FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 5] /BitsPerSample 8 /Encode [0 1 0 4] "
         "/Decode [0 1]>>\"0123456789\""},
        {"6 0 R",
         "stream<</FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 12 /Encode [] /Decode [0 1]>>"
         "\"abc\""},
        {"8 0 R",
         "stream<</FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 /Order 3 /Encode [0 1] "
         "/Decode []>>\"ab\""},
        {"7 0 R", "stream<</FunctionType 4 /Domain [0 1] /Range [0 1 0 1]>>\"{\\x20dup\\x20}\""},
        {"<< /FunctionType 2 /Domain [0 1] /N 1 >>", "<</FunctionType 2 /Domain [0 1] /N 1>>"},
        // Defaults as written: ten decimals make these 0 and 1.
        {"<< /FunctionType 2 /Domain [0 1] /C0 [0.000000000000000209] /C1 [0.99999999999] /N 1 >>",
         "<</FunctionType 2 /Domain [0 1] /N 1>>"},
        {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 2.5 >>",
         "<</FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 2.5>>"},
        {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1] /N 1 >>",
         "<</FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [] /N 1>>"},
        {"<< /FunctionType 2 /Domain [0 1] /Range [0 1 0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>",
         "<</FunctionType 2 /Domain [0 1] /Range [0 1 0 1] /C0 [] /C1 [1 1 1] /N 1>>"},
        {"<< /FunctionType 3 /Domain [0 1] /Functions [20 0 R] /Bounds [] /Encode [0 1] >>",
         "<</FunctionType 3 /Domain [0 1] /Functions [20 0 R] /Bounds [] /Encode [0 1]>>"},
        {"<< /FunctionType 3 /Domain [0 2] /Functions [20 0 R 5] /Bounds [1] /Encode [0 1 0 1] >>",
         "<</FunctionType 3 /Domain [0 2] /Functions [20 0 R null] /Bounds [1] /Encode [0 1 0 1]>>"},
        {"<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] /N 3 >>] /Bounds [] "
         "/Encode [1 0] >>",
         "<</FunctionType 3 /Domain [0 1] /Functions [<</FunctionType 2 /Domain [0 1] /N 3>>] /Bounds [] "
         "/Encode [1 0]>>"},
        {"24 0 R",
         "<</FunctionType 3 /Domain [0 1] /Functions [20 0 R 20 0 R] /Bounds [0.5] /Encode [0 1 0 1]>>"},
    };
    // A row that throws is reported with the code and frame of its error, and the rows after it
    // still run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        // A row is a reference only if its first " 0 R" is also its end. In "24 0 R" it is found
        // at 2, which is 6 - 4; a dictionary that mentions 20 0 R has more text after it and is
        // parsed. stoi stops at the space, so "24 0 R" gives 24.
        COS::ObjectPtr object = text.find(" 0 R") == text.size() - 4 ? Ref(std::stoi(text)) : Parse(text);
        if (object->IsReference()) {
            COS::ObjectPtr target;
            // The constructor expects the dictionary or stream itself, so a reference is resolved
            // here first.
            ASSERT_FALSE(doc->GetCOSObject(*object, target).HasErrors());
            object = target;
        }
        try {
            const Function function(doc.get(), object);
            const COS::ObjectPtr written = function.SaveSerialize();
            EXPECT_EQ(Dump(written), c.written);
            // The written form must be stable: an array that went out empty has to read as empty
            // again, not turn into a default or an error.
            EXPECT_EQ(Dump(Function(doc.get(), written).SaveSerialize()), c.written);
        } catch (const Quelm::Errors& errors) {
            ADD_FAILURE() << errors.back().Code << " from " << errors.back().Function << ":" << errors.back().Line;
        }
    }
}

// Looks at the members themselves, since the written form hides some of them: a default C0 or C1,
// or an Order that was replaced, does not show there.
TEST(Function, MembersAsRead)
{
    auto doc = Functions();
    SwapablePtr<Function> sampled(doc.get(), Ref(5), false);
    // Object 5 has no Encode, so each input gets 0 to its size less one: sizes 2 and 5 give 0 1
    // and 0 4.
    EXPECT_EQ(sampled->Encode, (std::vector<double>{0, 1, 0, 4}));
    // Without a Decode entry the samples map onto the Range.
    EXPECT_EQ(sampled->Decode, sampled->Range);
    // 2 x 5 samples of one output at 8 bits are 80 bits, or 10 bytes.
    EXPECT_EQ(sampled->SampleTableBytes(), 10u);
    EXPECT_EQ(sampled->kind, CommonProperties::Kind::Bulky);
    SwapablePtr<Function> order(doc.get(), Ref(6), false);
    // The file gives 2, which is neither 1 nor 3, and it reads as 1.
    EXPECT_EQ(order->Order, 1);
    // A malformed Encode stays empty; the default is for an absent one.
    EXPECT_TRUE(order->Encode.empty());
    SwapablePtr<Function> exponential(doc.get(), Parse("<< /FunctionType 2 /Domain [0 1] /N 1 >>"), false);
    // Absent C0 and C1 are filled in as 0 and 1 when read, so code that evaluates the function
    // need not test for them.
    EXPECT_EQ(exponential->C0, std::vector<double>{0.0});
    EXPECT_EQ(exponential->C1, std::vector<double>{1.0});
    EXPECT_EQ(exponential->kind, CommonProperties::Kind::Bulky);
}

// An exponent beyond the double range is the largest finite one of its
// sign; the function writes back, to the same text each time.
TEST(Function, HugeExponentStaysFinite)
{
    auto doc = Functions();
    // 400 nines are close to 1e400, while the largest double is about 1.8e308.
    const std::string huge(400, '9');
    // An integer, a number with a fraction, and a negative one that ends in its decimal point, as
    // each spelling has to end at the finite limit.
    for (const std::string& n : {huge, huge + ".25", "-" + huge + "."}) {
        SCOPED_TRACE(n.substr(0, 3));
        const double largest = n[0] == '-' ? -DBL_MAX : DBL_MAX;
        const Function function(doc.get(), Parse("<< /FunctionType 2 /Domain [0 1] /N " + n + " >>"));
        EXPECT_EQ(function.N, largest);
        const COS::ObjectPtr written = function.SaveSerialize();
        // The digits expected come from COS::Object itself, so the test does not fix how so large
        // a number is spelled.
        EXPECT_EQ(Dump(written), "<</FunctionType 2 /Domain [0 1] /N " + COS::Object(largest).Text + ">>");
        EXPECT_EQ(Dump(Function(doc.get(), written).SaveSerialize()), Dump(written));
    }
}

TEST(Function, Refusals)
{
    auto doc = Functions();
    // Each text breaks one rule. Domain and Range need whole pairs and at least one of them, and
    // one stitched function needs no bounds and two Encode numbers, so a bound of 0.5 or a third
    // Encode number is refused.
    const char* texts[] = {
        "5", "[/FunctionType 2]", "<< /Domain [0 1] /N 1 >>", "<< /FunctionType 1 /Domain [0 1] /N 1 >>",
        "<< /FunctionType 5 /Domain [0 1] /N 1 >>", "<< /FunctionType -2 /Domain [0 1] /N 1 >>",
        "<< /FunctionType 2 /N 1 >>", "<< /FunctionType 2 /Domain [0 1 2] /N 1 >>",
        "<< /FunctionType 2 /Domain [] /N 1 >>", "<< /FunctionType 2 /Domain [0 1] /Range [] /N 1 >>",
        "<< /FunctionType 2 /Domain [0 1] /Range [0] /N 1 >>", "<< /FunctionType 2 /Domain [0 1] >>",
        "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] >>",
        "<< /FunctionType 3 /Domain [0 1] /Functions [] /Bounds [] /Encode [] >>",
        "<< /FunctionType 3 /Domain [0 1] /Functions [20 0 R] /Encode [0 1] >>",
        "<< /FunctionType 3 /Domain [0 1] /Functions [20 0 R] /Bounds [0.5] /Encode [0 1] >>",
        "<< /FunctionType 3 /Domain [0 1] /Functions [20 0 R] /Bounds [] >>",
        "<< /FunctionType 3 /Domain [0 1] /Functions [20 0 R] /Bounds [] /Encode [0 1 2] >>",
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
        "<< /FunctionType 4 /Domain [0 1] >>",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(RaisesFrame([&] { Function(doc.get(), Parse(text)); }, "Folian::ERR_PDF_SYNTAX", kCtor, 0));
    }
    // Objects 13 and 17 are not in this list because they fail with other error codes.
    for (int number : {9, 10, 11, 12, 14, 15, 16}) {
        SCOPED_TRACE(number);
        SwapablePtr<Function> function(doc.get(), Ref(number), false);
        // Making the pointer raises nothing; the object is read when the member is used, so only
        // this access is wrapped.
        EXPECT_TRUE(RaisesFrame([&] { (void)function->FunctionType; }, "Folian::ERR_PDF_SYNTAX", kCtor, 0));
    }
    // A size of -1 already fails in the conversion to an unsigned integer, so both the code and
    // the frame are those of the integer reader.
    SwapablePtr<Function> negative(doc.get(), Ref(17), false);
    EXPECT_TRUE(RaisesFrame([&] { (void)negative->FunctionType; }, "Folian::ERR_OUT_OF_RANGE",
                            "Zorvane::Folian::ADP::GetIntegerT", 0));
    // Functions must be an array. The 5 is refused while the array is filled, so the frame names
    // the array type and not the constructor.
    EXPECT_TRUE(RaisesFrame([&] { Function(doc.get(), Parse("<< /FunctionType 3 /Domain [0 1] /Functions 5 "
                                                            "/Bounds [] /Encode [0 1] >>")); },
                            "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Array<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
                            "Zorvane::Folian::ADP::Function> >::Fill",
                            0));
}

// Stitching functions that contain themselves, nest too deep, or whose
// sample table does not fit 64 bits are refused when built.
TEST(Function, TreeRulings)
{
    auto doc = Functions();
    const char* damaged = "Folian::ERR_PDF_RESOURCE_DAMAGED";
    // Object 13 has about 2^96 samples of 32 bits, near 2^101 bits in total. Object 21 holds
    // itself, and the loop between 22 and 23 must be found from either end.
    for (int number : {13, 21, 22, 23}) {
        SCOPED_TRACE(number);
        SwapablePtr<Function> function(doc.get(), Ref(number), false);
        EXPECT_TRUE(RaisesFrame([&] { (void)function->FunctionType; }, damaged, kCtor, 0));
    }
    // Builds a text of the given depth: one exponential function inside levels - 1 stitching
    // functions, so nest(1) is the bare leaf and nest(3) has two around it.
    auto nest = [](int levels) {
        std::string text = "<< /FunctionType 2 /Domain [0 1] /N 1 >>";
        for (int i = 1; i < levels; ++i)
            text = "<< /FunctionType 3 /Domain [0 1] /Functions [" + text + "] /Bounds [] /Encode [0 1] >>";
        return text;
    };
    // The limit counts the leaf: 16 levels are 15 stitching functions and the exponential one, and
    // a single level more is refused.
    EXPECT_NO_THROW(Function(doc.get(), Parse(nest(16))));
    EXPECT_TRUE(RaisesFrame([&] { Function(doc.get(), Parse(nest(17))); }, damaged, kCtor, 0));
    // Sharing one function twice is no cycle.
    SwapablePtr<Function> shared(doc.get(), Ref(24), false);
    EXPECT_EQ(shared->Functions.items.size(), 2u);
}

TEST(Function, Factories)
{
    // This call has to come before the alias below, which hides the name of the fixture function
    // for the rest of the test.
    auto doc = Functions();
    // A direct object of the wrong kind gives an unset pointer and no error.
    EXPECT_FALSE(SwapablePtr<Function>(doc.get(), Parse("5"), false).IsSet());
    // The last argument decides about a dangling reference: with true the pointer stays unset,
    // with false the reference is kept although nothing is behind it.
    EXPECT_FALSE(SwapablePtr<Function>(doc.get(), Ref(99), true).IsSet());
    EXPECT_TRUE(SwapablePtr<Function>(doc.get(), Ref(99), false).IsIndirect());
    EXPECT_TRUE(SwapablePtr<Function>(doc.get(), Ref(20), true).IsIndirect());
    using Functions = Array<SwapablePtr<Function>>;
    SwapablePtr<Functions> array(doc.get(), Parse("[20 0 R 5 << /FunctionType 2 /Domain [0 1] /N 1 >>]"), false);
    ASSERT_TRUE(array.IsSet());
    // The 5 is no function but still takes up a slot, so the items after it keep their index.
    EXPECT_EQ(array->items.size(), 3u);
    EXPECT_FALSE(array->items[1].IsSet());
    // Object 20 is a dictionary, so it does not pass as an array of functions.
    EXPECT_FALSE(SwapablePtr<Functions>(doc.get(), Ref(20), true).IsSet());
}

} // namespace
} // namespace Zorvane::Folian::ADP
