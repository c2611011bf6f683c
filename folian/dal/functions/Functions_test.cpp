/*
 * Builds PDF functions of types 0, 2, 3 and 4 in memory and checks what the evaluator returns or
 * raises for them. Four builders fill an ADP::Function as a reader would, and tests then overwrite
 * single fields to get refused, cyclic or mismatched dictionaries. Single tuples go through Eval;
 * the array form, the single-output form and the shape queries are called directly. Failures are
 * matched by error code and by the name of the function that raised, and in some cases by the
 * value the error carries.
 */
#include "folian/dal/functions/Functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL {
namespace {

using Folian::Testing::RaisesFrame;

// The array, vector and single-output forms of Execute are all expected to raise under this one
// name.
constexpr const char* kExecute = "Zorvane::Folian::DAL::Functions::Execute";

// A type 0 function whose Encode and Decode hold the defaults: each input maps onto 0 to Size - 1,
// and the samples map onto the Range.
FunctionPtr Sampled(std::vector<double> domain, std::vector<double> range, std::vector<std::uint32_t> size,
                    std::uint8_t bits, std::string data)
{
    auto* f = new ADP::Function();
    f->FunctionType = 0;
    f->Domain = std::move(domain);
    f->Range = std::move(range);
    f->Size = std::move(size);
    f->BitsPerSample = bits;
    // The loop reads f->Size because size was moved from. The cast comes before the subtraction,
    // so a Size of 0 gives -1 and not a wrapped 4294967295.
    for (std::uint32_t s : f->Size) {
        f->Encode.push_back(0);
        f->Encode.push_back(static_cast<double>(s) - 1);
    }
    // Copied from the field, since the range parameter is empty after the move.
    f->Decode = f->Range;
    f->data = std::move(data);
    return FunctionPtr(f);
}

// Each output i is C0[i] + x^n * (C1[i] - C0[i]), so c0 is the result at 0 and c1 the result at 1.
FunctionPtr Exponential(std::vector<double> domain, std::vector<double> c0, std::vector<double> c1, double n)
{
    auto* f = new ADP::Function();
    f->FunctionType = 2;
    f->Domain = std::move(domain);
    f->C0 = std::move(c0);
    f->C1 = std::move(c1);
    f->N = n;
    return FunctionPtr(f);
}

// For k functions the caller passes k - 1 bounds and 2k encode values, a pair for each function.
FunctionPtr Stitching(std::vector<double> domain, std::vector<FunctionPtr> functions, std::vector<double> bounds,
                      std::vector<double> encode)
{
    auto* f = new ADP::Function();
    f->FunctionType = 3;
    f->Domain = std::move(domain);
    f->Functions.items = std::move(functions);
    f->Bounds = std::move(bounds);
    f->StitchingEncode = std::move(encode);
    return FunctionPtr(f);
}

// The program text goes into the same data field that holds the sample table of a type 0 function.
FunctionPtr Calculator(std::vector<double> domain, std::vector<double> range, std::string program)
{
    auto* f = new ADP::Function();
    f->FunctionType = 4;
    f->Domain = std::move(domain);
    f->Range = std::move(range);
    f->data = std::move(program);
    return FunctionPtr(f);
}

// A fresh evaluator for every call, so no result can depend on an earlier one.
std::vector<double> Eval(FunctionPtr f, std::vector<double> in)
{
    std::vector<double> out;
    Functions().Execute(std::move(f), in, out);
    return out;
}

TEST(Functions, SampledInterpolation)
{
    // Input 0 varies fastest: the samples along input 0 go 0 -> 255.
    auto two = Sampled({0, 1, 0, 1}, {0, 1}, {2, 2}, 8, std::string("\x00\xff\x00\xff", 4));
    // Both rows run from 0 to 255, so input 1 has no effect and 0.5 along input 0 lands halfway.
    EXPECT_DOUBLE_EQ(Eval(two, {0.5, 0.3})[0], 0.5);
    EXPECT_DOUBLE_EQ(Eval(two, {1, 0})[0], 1.0);
    EXPECT_DOUBLE_EQ(Eval(two, {-3, 7})[0], 0.0); // inputs clipped to the Domain

    auto reversed = Sampled({0, 1}, {0, 1}, {3}, 8, "\x0a\x14\x1e");
    reversed->Encode = {2, 0};
    // With Encode {2, 0}, input 0 reads sample 2, which is 0x1e = 30. Input 0.75 encodes to 2 -
    // 1.5 = 0.5, halfway between samples 10 and 20, hence 15.
    EXPECT_DOUBLE_EQ(Eval(reversed, {0})[0], 30.0 / 255);
    EXPECT_DOUBLE_EQ(Eval(reversed, {0.75})[0], 15.0 / 255);

    // Decode maps beyond the Range; the Range clips last.
    auto decoded = Sampled({0, 1}, {0, 0.5}, {2}, 8, std::string("\x00\xff", 2));
    decoded->Decode = {0, 2};
    // Input 0.1 interpolates to a tenth of full scale, which Decode {0, 2} turns into 0.2. Input 1
    // decodes to 2 and is then cut to 0.5 by the Range.
    EXPECT_DOUBLE_EQ(Eval(decoded, {0.1})[0], 0.2);
    EXPECT_DOUBLE_EQ(Eval(decoded, {1})[0], 0.5);

    // A refused Encode or Decode (emptied by the reader) falls back.
    decoded->Decode.clear();
    reversed->Encode.clear();
    EXPECT_DOUBLE_EQ(Eval(decoded, {1})[0], 0.5);
    // Without an Encode the default order is back, so input 0 reads the first sample, 10, where
    // the reversed table gave 30.
    EXPECT_DOUBLE_EQ(Eval(reversed, {0})[0], 10.0 / 255);
}

// Each table holds two samples packed from the high bit down, the first being 0. Inputs 0 and 1
// hit them exactly, so no interpolation hides a wrong bit offset.
TEST(Functions, SampledDepths)
{
    // A sample is scaled by 2^bits - 1. At 12 bits the bytes 00 0f ff split into 0x000 and 0xfff,
    // so the second sample starts in the middle of a byte. Data with zero bytes needs an explicit
    // length, or the string would end at the first one.
    const struct {
        std::uint8_t bits;
        std::string data;
        double last;
    } cases[] = {
        {1, "\x40", 1},                                 // 0 1
        {4, "\x0f", 1},                                 // 0 15
        {12, std::string("\x00\x0f\xff", 3), 1},        // 0 4095
        {16, std::string("\x00\x00\x80\x00", 4), 32768.0 / 65535},
        {24, std::string("\x00\x00\x00\xff\xff\xff", 6), 1},
        {32, std::string("\x00\x00\x00\x00\x80\x00\x00\x00", 8), 2147483648.0 / 4294967295.0},
    };
    for (const auto& c : cases) {
        auto f = Sampled({0, 1}, {0, 1}, {2}, c.bits, c.data);
        EXPECT_DOUBLE_EQ(Eval(f, {0})[0], 0) << int(c.bits);
        EXPECT_DOUBLE_EQ(Eval(f, {1})[0], c.last) << int(c.bits);
    }
}

// Tables are checked against their data before anything is read.
TEST(Functions, SampledBounds)
{
    // The first case needs 4 bytes and has 3. The third asks for about 2^69 bits, so a product
    // kept in 64 bits would wrap. The last needs 2^36 bits, which fits 64 bits but not the 16
    // bytes given.
    const struct {
        std::vector<std::uint32_t> size;
        std::uint8_t bits;
        std::size_t bytes;
    } cases[] = {
        {{4}, 8, 3},                                 // truncated
        {{0}, 8, 16},                                // Size 0
        {{4294967295u, 4294967295u}, 32, 16},        // beyond 64 bits
        {{65536, 65536}, 16, 16},                    // beyond the data
    };
    for (const auto& c : cases) {
        std::vector<double> domain;
        for (std::size_t i = 0; i < c.size.size(); ++i)
            domain.insert(domain.end(), {0, 1});
        auto f = Sampled(domain, {0, 1}, c.size, c.bits, std::string(c.bytes, '\x7f'));
        std::vector<double> in(c.size.size(), 0.9);
        EXPECT_TRUE(RaisesFrame([&] { Eval(f, in); }, "Folian::ERR_PDF_STRUCTURE", kExecute, 0));
    }
    // Seventeen inputs of Size 1 make a table of one sample, which the single byte covers, so only
    // the number of inputs can cause the error.
    std::vector<double> domain;
    for (int i = 0; i < 17; ++i)
        domain.insert(domain.end(), {0, 1});
    auto wide = Sampled(domain, {0, 1}, std::vector<std::uint32_t>(17, 1), 8, "x");
    EXPECT_TRUE(RaisesFrame([&] { Eval(wide, std::vector<double>(17, 0.5)); }, "Folian::ERR_PDF_STRUCTURE",
                            kExecute, 0));
    // 16 inputs are allowed.
    domain.resize(32);
    // 2^16 samples of one bit fill exactly 8192 bytes. With every bit set, the result is 1
    // whatever weights the corners get.
    auto sixteen = Sampled(domain, {0, 1}, std::vector<std::uint32_t>(16, 2), 1, std::string(8192, '\xff'));
    EXPECT_DOUBLE_EQ(Eval(sixteen, std::vector<double>(16, 0.5))[0], 1.0);

    // Values that are not finite never index the table.
    auto f = Sampled({0, 1}, {0, 1}, {2}, 8, std::string("\x10\x20", 2));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN ends at the first sample, 0x10 = 16, while infinity is clipped to the end of the Domain
    // and reads the last, 0x20 = 32.
    EXPECT_DOUBLE_EQ(Eval(f, {nan})[0], 16.0 / 255);
    EXPECT_DOUBLE_EQ(Eval(f, {inf})[0], 32.0 / 255);
    // A Domain of zero width would make the mapping onto Encode divide by zero; the first sample
    // is expected instead.
    auto flat = Sampled({0.5, 0.5}, {0, 1}, {2}, 8, std::string("\x10\x20", 2));
    EXPECT_DOUBLE_EQ(Eval(flat, {0.5})[0], 16.0 / 255);
}

TEST(Functions, Exponential)
{
    auto f = Exponential({0, 1}, {0, 0, 0}, {1, 0.5, 0}, 1);
    const std::vector<double> out = Eval(f, {0.4});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_DOUBLE_EQ(out[0], 0.4);
    EXPECT_DOUBLE_EQ(out[1], 0.2);
    EXPECT_DOUBLE_EQ(out[2], 0);

    // The square root of -1 has no real value, so the Domain that lets -1 through gives an error.
    // Once the Domain starts at 0, the input is clipped to 0 before the power is taken.
    auto root = Exponential({-1, 1}, {0}, {1}, 0.5);
    EXPECT_TRUE(RaisesFrame([&] { Eval(root, {-1}); }, "Folian::ERR_WRONG_PARAM", kExecute, 0));
    root->Domain = {0, 1};
    EXPECT_DOUBLE_EQ(Eval(root, {-1})[0], 0);
    EXPECT_DOUBLE_EQ(Eval(root, {0.25})[0], 0.5);

    // 0 to the power -1 would be a division by zero.
    auto inverse = Exponential({0, 1}, {0}, {1}, -1);
    EXPECT_TRUE(RaisesFrame([&] { Eval(inverse, {0}); }, "Folian::ERR_WRONG_PARAM", kExecute, 0));

    auto ranged = Exponential({0, 1}, {0}, {1}, 1);
    ranged->Range = {0, 0.5};
    EXPECT_DOUBLE_EQ(Eval(ranged, {0.8})[0], 0.5);
    // One output takes a Range of two numbers; the error carries the length found, 4.
    ranged->Range = {0, 1, 0, 1};
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { Eval(ranged, {0.8}); }, "Folian::ERR_PDF_STRUCTURE", kExecute, 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"4");

    // C0 gives two outputs and C1 none, so the number of outputs is not settled.
    auto mismatched = Exponential({0, 1}, {0, 0}, {}, 1); // C1 refused by the reader
    EXPECT_TRUE(RaisesFrame([&] { Eval(mismatched, {0.5}); }, "Folian::ERR_PDF_STRUCTURE", kExecute, 0));
    auto twoInputs = Exponential({0, 1, 0, 1}, {0}, {1}, 1);
    EXPECT_TRUE(RaisesFrame([&] { Eval(twoInputs, {0.5, 0.5}); }, "Folian::ERR_WRONG_PARAM", kExecute, 0));
}

TEST(Functions, Stitching)
{
    auto identity = Exponential({0, 1}, {0}, {1}, 1);
    auto tens = Exponential({0, 1}, {10}, {20}, 1);
    // The bound 0.5 splits the Domain, and each half is stretched onto 0 to 1: 0.25 becomes 0.5
    // for the first function. The bound itself belongs to the second half, where it becomes 0 and
    // gives 10.
    auto f = Stitching({0, 1}, {identity, tens}, {0.5}, {0, 1, 0, 1});
    EXPECT_DOUBLE_EQ(Eval(f, {0.25})[0], 0.5);
    EXPECT_DOUBLE_EQ(Eval(f, {0.5})[0], 10);
    EXPECT_DOUBLE_EQ(Eval(f, {1})[0], 20);
    EXPECT_DOUBLE_EQ(Eval(f, {7})[0], 20);

    // The clipped input itself picks the subdomain, whatever the Domain.
    auto wide = Stitching({0, 2}, {identity, tens}, {1}, {0, 1, 0, 1});
    EXPECT_DOUBLE_EQ(Eval(wide, {0.5})[0], 0.5);
    // 1.5 lies halfway through the second subdomain, 1 to 2, so the sub-function gets 0.5 and
    // returns 15.
    EXPECT_DOUBLE_EQ(Eval(wide, {1.5})[0], 15);
    EXPECT_DOUBLE_EQ(Eval(wide, {2})[0], 20);

    // A sub-function with more outputs than the first does not fit.
    auto pair = Exponential({0, 1}, {0, 0}, {1, 1}, 1);
    // The first sub-function sets the number of outputs to 1, and 0.9 selects the second, which
    // wants to write two.
    auto uneven = Stitching({0, 1}, {identity, pair}, {0.5}, {0, 1, 0, 1});
    EXPECT_TRUE(RaisesFrame([&] { Eval(uneven, {0.9}); }, "Folian::ERR_SMALL_BUFFER", kExecute, 0));
    // Here the first sub-function sets two outputs. 0.9 encodes to 0.8, the identity fills one
    // output, and the other is expected to be 0.
    auto shorter = Stitching({0, 1}, {pair, identity}, {0.5}, {0, 1, 0, 1});
    EXPECT_EQ(Eval(shorter, {0.9}), (std::vector<double>{0.8, 0}));
}

// A stitching function that contains itself, directly or further down, and
// chains beyond the depth limit end in an error, never in a stack overflow.
TEST(Functions, StitchingCycles)
{
    auto identity = Exponential({0, 1}, {0}, {1}, 1);
    // The function becomes its own second half. Input 0.9 enters the cycle, while 0.25 only
    // reaches the identity and must still work.
    auto self = Stitching({0, 1}, {identity}, {}, {0, 1});
    self->Functions.items.push_back(self);
    self->Bounds = {0.5};
    self->StitchingEncode = {0, 1, 0, 1};
    EXPECT_TRUE(RaisesFrame([&] { Eval(self, {0.9}); }, "Folian::ERR_PDF_STRUCTURE", kExecute, 0));
    EXPECT_DOUBLE_EQ(Eval(self, {0.25})[0], 0.5);
    // Now the function is its own first sub-function, so even counting the outputs goes round the
    // cycle, and the error comes from GetFuncN.
    auto first = Stitching({0, 1}, {}, {}, {0, 1});
    first->Functions.items.push_back(first);
    EXPECT_TRUE(RaisesFrame([&] { Eval(first, {0.9}); }, "Folian::ERR_PDF_STRUCTURE",
                            "Zorvane::Folian::DAL::GetFuncN", 0));
    // Break the cycles so the handles are freed.
    self->Functions.items.clear();
    first->Functions.items.clear();

    Quelm::Limits limits;
    // Three stitching functions over the identity make four levels, which still pass; the fourth
    // makes five. Input 1 takes the deep branch at each level. The first branch is a plain
    // identity, so counting outputs stays shallow and Execute is what raises.
    limits.functionDepth = 4;
    Quelm::ScopedLimits scoped(limits);
    FunctionPtr chain = identity;
    for (int i = 0; i < 3; ++i)
        chain = Stitching({0, 1}, {identity, chain}, {0.5}, {0, 1, 0, 1});
    EXPECT_DOUBLE_EQ(Eval(chain, {1})[0], 1);
    chain = Stitching({0, 1}, {identity, chain}, {0.5}, {0, 1, 0, 1});
    EXPECT_TRUE(RaisesFrame([&] { Eval(chain, {1}); }, "Folian::ERR_PDF_STRUCTURE", kExecute, 0));
}

TEST(Functions, Calculator)
{
    // For 0.25 the program computes 1 - 0.25 = 0.75, duplicates it and multiplies the copy by 20.
    // That leaves 0.75 and 15, and the second Range pair cuts 15 to 10.
    auto f = Calculator({0, 1}, {0, 1, 0, 10}, "{ 1 exch sub dup 20 mul }");
    EXPECT_EQ(Eval(f, {0.25}), (std::vector<double>{0.75, 10}));
    EXPECT_EQ(Eval(f, {3}), (std::vector<double>{0, 0})); // input clipped, then the output

    // The program leaves a boolean, which cannot become an output. The error carries the operand's
    // kind, 2.
    auto boolean = Calculator({0, 1}, {0, 1}, "{ 0.5 gt }");
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { Eval(boolean, {1}); }, "Folian::ERR_PS_TYPE_CHECK",
                            "Zorvane::Folian::DAL::PSOperand::AsReal", 0, &raised));
    EXPECT_EQ(raised.back().Data1, u"2");
    // The program leaves one value, its input, where the Range asks for two.
    auto few = Calculator({0, 1}, {0, 1, 0, 1}, "{ }");
    EXPECT_TRUE(RaisesFrame([&] { Eval(few, {1}); }, "Folian::ERR_PS_STRUCTURE", kExecute, 0));
    // Each copy doubles the stack, so one input would grow to 128 operands; the stack limit must
    // stop this short program.
    auto doubling = Calculator({0, 1}, {0, 1}, "{ 1 copy 2 copy 4 copy 8 copy 16 copy 32 copy 64 copy }");
    EXPECT_TRUE(RaisesFrame([&] { Eval(doubling, {1}); }, "Folian::ERR_PS_STACK_OVERFLOW",
                            "Zorvane::Folian::DAL::ExecuteOps", 0));
}

TEST(Functions, ArrayForm)
{
    Functions evaluator;
    auto f = Calculator({0, 1, 0, 1}, {0, 2}, "{ add }");
    double in[6] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    double out[3] = {-1, -1, -1};
    // Six inputs at two per tuple make three results. With capacity 0 only the count is returned,
    // and the next check shows that out keeps its -1.
    EXPECT_EQ(evaluator.Execute(f, in, 6, out, 0), 3u);
    EXPECT_EQ(out[0], -1);
    Quelm::Errors raised;
    // Five inputs do not divide into pairs.
    EXPECT_TRUE(RaisesFrame([&] { evaluator.Execute(f, in, 5, out, 3); }, "Folian::ERR_WRONG_PARAM", kExecute, 0,
                            &raised));
    EXPECT_EQ(raised.back().Data1, u"5");
    EXPECT_TRUE(RaisesFrame([&] { evaluator.Execute(f, in, 6, out, 2); }, "Folian::ERR_SMALL_BUFFER", kExecute, 0,
                            &raised));
    EXPECT_EQ(raised.back().Data1, u"2");
    EXPECT_EQ(evaluator.Execute(f, in, 6, out, 3), 3u);
    // 0.5 + 0.6 is not exact in binary, hence the tolerance.
    EXPECT_NEAR(out[2], 1.1, 1e-12);
    EXPECT_TRUE(RaisesFrame([&] { evaluator.Execute(FunctionPtr(), in, 6, out, 3); }, "Folian::ERR_WRONG_PARAM",
                            kExecute, 0));
    EXPECT_TRUE(RaisesFrame([&] { evaluator.Execute(f, nullptr, 6, out, 3); }, "Folian::ERR_WRONG_PARAM",
                            kExecute, 0));

    // A soft mask's transfer function runs in place over 256 values.
    auto invert = Exponential({0, 1}, {1}, {0}, 1);
    double table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = i / 255.0;
    // Each result overwrites the input it came from, which works because a tuple is one value in
    // and one value out.
    EXPECT_EQ(evaluator.Execute(invert, table, 256, table, 256), 256u);
    EXPECT_DOUBLE_EQ(table[0], 1);
    EXPECT_DOUBLE_EQ(table[255], 0);

    auto three = Exponential({0, 1}, {0, 0, 0}, {1, 1, 1}, 1);
    // The form that returns a single double refuses a function of three outputs.
    EXPECT_TRUE(RaisesFrame([&] { evaluator.Execute(three, {0.5}); }, "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
                            kExecute, 0));
    EXPECT_DOUBLE_EQ(evaluator.Execute(invert, {0.25}), 0.75);
}

TEST(Functions, Shapes)
{
    // The counts come from the Domain and Range pairs, three and two, although the empty program
    // would leave three values.
    auto calc = Calculator({0, 1, 0, 1, 0, 1}, {0, 1, 0, 1}, "{ }");
    EXPECT_EQ(GetFuncM(calc), 3u);
    EXPECT_EQ(GetFuncN(calc), 2u);
    auto exp = Exponential({0, 1}, {0, 0, 0}, {1, 1, 1}, 1);
    // Without a Range, the stitching function takes its three outputs from its sub-function.
    auto stitch = Stitching({0, 1}, {exp}, {}, {0, 1});
    EXPECT_EQ(GetFuncM(stitch), 1u);
    EXPECT_EQ(GetFuncN(stitch), 3u);
    // An unknown function type is reported with its number.
    calc->FunctionType = 7;
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { GetFuncN(calc); }, "Folian::ERR_INCONSISTENCY", "Zorvane::Folian::DAL::GetFuncN",
                            0, &raised));
    EXPECT_EQ(raised.back().Data1, u"7");
    EXPECT_TRUE(RaisesFrame([&] { GetFuncM(FunctionPtr()); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::DAL::GetFuncM", 0));
}

TEST(Functions, ReadBitField)
{
    const unsigned char bytes[] = {0xAB, 0xCD, 0xEF, 0x01, 0x23};
    // Bits 4 to 12 are the low half of 0xAB and the high half of 0xCD, which makes 0xBC. An empty
    // field reads as 0.
    EXPECT_EQ(ReadBitField(bytes, 4, 12), 0xBCu);
    EXPECT_EQ(ReadBitField(bytes, 0, 16), 0xABCDu);
    EXPECT_EQ(ReadBitField(bytes, 3, 3), 0u);
    EXPECT_EQ(ReadBitField(bytes, 1, 3), 1u);
    // A full 32 bits starting inside a byte touch five bytes, more than a 32-bit accumulator could
    // hold at once.
    EXPECT_EQ(ReadBitField(bytes, 4, 36), 0xBCDEF012u);
    EXPECT_EQ(ReadBitField(bytes, std::int64_t(8), std::int64_t(24)), 0xCDEFu);
}

} // namespace
} // namespace Zorvane::Folian::DAL
