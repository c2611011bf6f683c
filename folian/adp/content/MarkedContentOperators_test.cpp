/*
 * Parses small content snippets into the marked-content, compatibility-bracket and unknown-keyword
 * operators and checks their type codes, written form and errors. A table drives the parse, write
 * and failure checks. A second test covers ownership: it changes a clone, or compares pointers, to
 * prove that neither a clone nor a freshly built operator shares its operand objects with its
 * source.
 */
#include "folian/adp/content/MarkedContentOperators.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/ContentCases.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using Testing::CreateAs;
using Testing::RunOperatorCases;

const char* kMarkedContentOperatorsSyntax = "Folian::ERR_PDF_SYNTAX";

TEST(MarkedContentOperatorsTest, Cases)
{
    // A passing row gives the content, the expected type codes and the written form as operands, a
    // bar and the keyword. A failing row leaves codes and text empty and names the error, the
    // raising class and its line value. Property lists come back in key order, so /B 1 /A [...] is
    // written with /A first.
    RunOperatorCases({
        {"/Tag MP", {160}, "/Tag|MP"},
        {"MP", {}, "", kMarkedContentOperatorsSyntax, "Operator_MP", 2931},
        {"(Tag) MP", {}, "", kMarkedContentOperatorsSyntax, "Operator_MP", 2937},
        {"/Tag << /B 1 /A [2 (x)] >> DP", {161}, "/Tag <</A [2 \"x\"] /B 1>>|DP"},
        {"/Tag /P0 DP", {161}, "/Tag /P0|DP"},
        {"/Tag 5 DP", {}, "", kMarkedContentOperatorsSyntax, "Operator_DP", 2989},
        {"/Tag DP", {}, "", kMarkedContentOperatorsSyntax, "Operator_DP", 2962},
        {"(Tag) /P DP", {}, "", kMarkedContentOperatorsSyntax, "Operator_DP", 2972},
        {"/Tag /P DP", {}, "", "Folian::ERR_PDF_UNSUPPORTED_FEATURE", "Operator_DP", 2966, true, 1},
        {"/Span BMC", {162}, "/Span|BMC"},
        {"BMC", {}, "", kMarkedContentOperatorsSyntax, "Operator_BMC", 3030},
        {"1 BMC", {}, "", kMarkedContentOperatorsSyntax, "Operator_BMC", 3036},
        {"/Span << /Lang (en) /ActualText (x) >> BDC", {163}, "/Span <</ActualText \"x\" /Lang \"en\">>|BDC"},
        {"/OC /MC0 BDC", {163}, "/OC /MC0|BDC"},
        {"/Span <<>> BDC", {163}, "/Span <<>>|BDC"},
        {"/OC BDC", {}, "", kMarkedContentOperatorsSyntax, "Operator_BDC", 3061},
        {"1 /MC0 BDC", {}, "", kMarkedContentOperatorsSyntax, "Operator_BDC", 3071},
        {"/OC [1] BDC", {}, "", kMarkedContentOperatorsSyntax, "Operator_BDC", 3088},
        {"/OC /P BDC", {}, "", "Folian::ERR_PDF_UNSUPPORTED_FEATURE", "Operator_BDC", 3065, true, 1},
        {"EMC", {164}, "|EMC"},
        {"1 EMC", {}, "", kMarkedContentOperatorsSyntax, "Operator_EMC", 3129},
        {"BX", {170}, "|BX"},
        {"1 BX", {}, "", kMarkedContentOperatorsSyntax, "Operator_BX", 3151},
        {"EX", {171}, "|EX"},
        {"/a EX", {}, "", kMarkedContentOperatorsSyntax, "Operator_EX", 3173},
        {"1 /A xyz", {1}, "1 /A|xyz"},
        {"<< /K [1 2] >> (s) foo", {1}, "<</K [1 2]>> \"s\"|foo"},
    });
}

TEST(MarkedContentOperatorsTest, DeepCopies)
{
    auto bdc = CreateAs<Operator_BDC>("/Span << /A [1 2] /B << /C 3 >> >> BDC");
    // Two entries, because /C belongs to the dictionary under /B and is not lifted to the top
    // level.
    ASSERT_EQ(bdc->properties.size(), 2u);
    EXPECT_EQ(bdc->properties.begin()->first, "A");
    std::unique_ptr<Operator> copy = bdc->Clone();
    auto& cloned = static_cast<Operator_BDC&>(*copy);
    EXPECT_NE(cloned.properties["A"].get(), bdc->properties["A"].get());
    // If the clone shared the array, clearing it here would also leave the original with 0
    // elements instead of 2.
    cloned.properties["A"]->Elements.Clear();
    EXPECT_EQ(bdc->properties["A"]->Elements.Size(), 2u);

    // The operator's values are not the low-level operator's.
    const COS::Content::Operator low = Testing::Tokenize("/Span << /A [1 2] >> BDC");
    Operator_BDC fromLow(low, 7, false);
    // Operand 0 is the tag, so the dictionary is operand 1.
    EXPECT_NE(fromLow.properties["A"].get(), low.Operands[1]->Entries.Get("A").get());

    auto undocumented = CreateAs<Operator_Undocumented>("[1] xyz");
    EXPECT_EQ(undocumented->keyword, "xyz");
    std::unique_ptr<Operator> undocumentedCopy = undocumented->Clone();
    EXPECT_NE(static_cast<Operator_Undocumented&>(*undocumentedCopy).operands[0].get(),
              undocumented->operands[0].get());
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
