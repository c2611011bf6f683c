/*
 * Checks the colour operators by reading content text and comparing either what is written back or
 * the error raised. The table goes through the shared case runner, and a second test looks at the
 * fields of the built objects. The expected line numbers repeat those passed by the constructors,
 * so a number changed there must be changed here too.
 */
#include "folian/adp/content/ColorOperators.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/ContentCases.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using Testing::CreateAs;
using Testing::RunOperatorCases;

const char* kColorOperatorsSyntax = "Folian::ERR_PDF_SYNTAX";
const char* kVersion = "Folian::ERR_PDF_UNSUPPORTED_FEATURE";

TEST(ColorOperatorsTest, Cases)
{
    // A passing row gives the input, a number that goes with the operator, and the output as
    // operands, a bar and the keyword. A failing row leaves those two empty and names the error,
    // the class and the line. The last two values, where given, are strict mode and the minor
    // version: "/DeviceRGB CS" fails at 2085 in strict mode with version 0 but passes with 1.
    // Numbers are compared as rewritten, so "1 0.50 1.0 SC" comes back as "1 0.5 1|SC".
    RunOperatorCases({
        {"/DeviceRGB CS", {110}, "/DeviceRGB|CS"},
        {"CS", {}, "", kColorOperatorsSyntax, "Operator_CS", 2081},
        {"(x) CS", {}, "", kColorOperatorsSyntax, "Operator_CS", 2091},
        {"/DeviceRGB CS", {}, "", kVersion, "Operator_CS", 2085, true, 0},
        {"/DeviceRGB CS", {110}, "/DeviceRGB|CS", {}, {}, 0, true, 1},
        {"/CS0 cs", {111}, "/CS0|cs"},
        {"1 2 cs", {}, "", kColorOperatorsSyntax, "Operator_cs", 2116},
        {"1 cs", {}, "", kColorOperatorsSyntax, "Operator_cs", 2126},
        {"/a cs", {}, "", kVersion, "Operator_cs", 2120, true, 0},
        {"0.5 SC", {112}, "0.5|SC"},
        {"1 0.50 1.0 SC", {112}, "1 0.5 1|SC"},
        {"0 0 0 1 SC", {112}, "0 0 0 1|SC"},
        {"SC", {}, "", kColorOperatorsSyntax, "Operator_SC", 2152},
        {"1 2 SC", {}, "", kColorOperatorsSyntax, "Operator_SC", 2152},
        {"1 2 3 4 5 SC", {}, "", kColorOperatorsSyntax, "Operator_SC", 2152},
        {"/a SC", {}, "", kColorOperatorsSyntax, "Operator_SC", 2165},
        {"1 SC", {}, "", kVersion, "Operator_SC", 2156, true, 0},
        {"1 (s) 0 sc", {}, "", kColorOperatorsSyntax, "Operator_sc", 2265},
        {"1 2 sc", {}, "", kColorOperatorsSyntax, "Operator_sc", 2252},
        {"1 sc", {}, "", kVersion, "Operator_sc", 2256, true, 0},
        {"1 2 3 sc", {114}, "1 2 3|sc"},
        {"/P1 scn", {115}, "/P1|scn"},
        {"1 2 3 4 5 6 SCN", {113}, "1 2 3 4 5 6|SCN"},
        {"0.2 /P1 SCN", {113}, "0.2 /P1|SCN"},
        {"0.2 /P1 0.3 SCN", {}, "", kColorOperatorsSyntax, "Operator_SCN", 2209},
        {"0.2 (x) SCN", {}, "", kColorOperatorsSyntax, "Operator_SCN", 2219},
        {"SCN", {}, "", kColorOperatorsSyntax, "Operator_SCN", 2194},
        {"1 2 3 SCN", {}, "", kVersion, "Operator_SCN", 2198, true, 1},
        {"1 2 3 SCN", {113}, "1 2 3|SCN", {}, {}, 0, true, 2},
        {"/P1 0.3 scn", {}, "", kColorOperatorsSyntax, "Operator_scn", 2309},
        {"[1] scn", {}, "", kColorOperatorsSyntax, "Operator_scn", 2319},
        {"scn", {}, "", kColorOperatorsSyntax, "Operator_scn", 2294},
        {"1 scn", {}, "", kVersion, "Operator_scn", 2298, true, 1},
        {"0.5 G", {116}, "0.5|G"},
        {"G", {}, "", kColorOperatorsSyntax, "Operator_G", 2351},
        {"/a G", {}, "", kColorOperatorsSyntax, "Operator_G", 2357},
        {"2 g", {117}, "2|g"},
        {"1 2 g", {}, "", kColorOperatorsSyntax, "Operator_g", 2382},
        {"/a g", {}, "", kColorOperatorsSyntax, "Operator_g", 2388},
        {"2 -1 0.5 RG", {118}, "2 -1 0.5|RG"},
        {"2 -1 RG", {}, "", kColorOperatorsSyntax, "Operator_RG", 2413},
        {"1 /a 0 RG", {}, "", kColorOperatorsSyntax, "Operator_RG", 2421},
        {"1 0 0 rg", {119}, "1 0 0|rg"},
        {"1 0 rg", {}, "", kColorOperatorsSyntax, "Operator_rg", 2451},
        {"1 0 /a rg", {}, "", kColorOperatorsSyntax, "Operator_rg", 2459},
        {"0 0 0 1 K", {120}, "0 0 0 1|K"},
        {"0 0 1 K", {}, "", kColorOperatorsSyntax, "Operator_K", 2489},
        {"0 0 0 /a K", {}, "", kColorOperatorsSyntax, "Operator_K", 2497},
        {"0 0 0 1 k", {121}, "0 0 0 1|k"},
        {"0 0 0 k", {}, "", kColorOperatorsSyntax, "Operator_k", 2529},
        {"/a 0 0 0 k", {}, "", kColorOperatorsSyntax, "Operator_k", 2537},
        {"/Sh1 sh", {130}, "/Sh1|sh"},
        {"/Sh1 sh", {130}, "/Sh1|sh", {}, {}, 0, true, 0},
        {"5 sh", {}, "", kColorOperatorsSyntax, "Operator_sh", 2575},
        {"sh", {}, "", kColorOperatorsSyntax, "Operator_sh", 2569},
    });
}

TEST(ColorOperatorsTest, Fields)
{
    auto sc = CreateAs<Operator_SC>("0.25 SC");
    // One operand gives a count of 1. The values in this test have exact binary forms, so
    // comparing doubles for equality is sound.
    EXPECT_EQ(sc->count, 1);
    EXPECT_EQ(sc->components[0], 0.25);
    auto scn = CreateAs<Operator_scn>("/P1 scn");
    // A name alone is a valid colour: it gives no components, and the slash is not part of the
    // stored name.
    EXPECT_TRUE(scn->components.empty());
    EXPECT_EQ(scn->patternName, "P1");
    auto rg = CreateAs<Operator_RG>("2 -1 0.5 RG");
    // Values outside 0 to 1 must come through unclamped, with the operands assigned in the order
    // red, green, blue.
    EXPECT_EQ(rg->red, 2);
    EXPECT_EQ(rg->green, -1);
    EXPECT_EQ(rg->blue, 0.5);
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
