/*
 * Drives the marked-content stack with short text steps and checks the controls and depth that
 * remain. Step turns each string into an operator built by Raw, or into a direct call on the
 * stack. The Walks table runs each list of steps on a fresh stack, and the second test covers the
 * raised errors and Clear.
 */
#include "vexel/core/pdf/MCStack.h"

#include <gtest/gtest.h>

#include "folian/adp/content/MarkedContentOperators.h"
#include "folian/dal/document/RawContent.h"
#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel::PDF {
namespace {

namespace COS = Folian::COS;
namespace Typed = Folian::ADP::Content;

COS::Content::Operator Raw(const std::string& keyword, std::vector<COS::ObjectPtr> operands)
{
    return COS::Content::Operator(keyword, std::move(operands));
}

// The key is set even for an empty text, so "bdc:Span:" tests an empty ActualText and not a
// missing one.
COS::ObjectPtr Properties(const std::string& actualText)
{
    auto d = std::make_shared<COS::Object>();
    d->MakeDictionary();
    d->Entries.Set("ActualText", COS::MakeStringObject(actualText));
    return d;
}

// One step of a walk: "bmc:<tag>", "bdc:<tag>:<ActualText bytes>", "emc",
// "save", "restore", "raw-bmc:<tag>", "raw-bdc".
void Step(MCStack& stack, const std::string& step)
{
    // Only the first colon splits off the kind, so "bmc:Vexel::DoNotConvert" keeps the colons
    // inside its tag. A step without a colon is all kind, because substr with npos runs to the
    // end.
    const auto colon = step.find(':');
    const std::string kind = step.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : step.substr(colon + 1);
    if (kind == "bmc") {
        stack.BeginMarkedContent(Typed::Operator_BMC(Raw("BMC", {COS::MakeNameObject(rest)}), 7, false));
    } else if (kind == "bdc") {
        // The rest is split at its first colon: "Span:Hi" gives the tag "Span" and the text "Hi".
        const auto second = rest.find(':');
        const std::string tag = rest.substr(0, second);
        const std::string text = second == std::string::npos ? "" : rest.substr(second + 1);
        stack.BeginMarkedContentDict(
            Typed::Operator_BDC(Raw("BDC", {COS::MakeNameObject(tag), Properties(text)}), 7, false));
    } else if (kind == "bdc-named") {
        // A name stands where the dictionary would be, so there is no inline ActualText to read
        // and a stub is expected.
        stack.BeginMarkedContentDict(
            Typed::Operator_BDC(Raw("BDC", {COS::MakeNameObject("Span"), COS::MakeNameObject("P0")}), 7, false));
    } else if (kind == "emc") {
        stack.EndMarkedContent();
    } else if (kind == "save") {
        stack.Save();
    } else if (kind == "restore") {
        stack.Restore();
    } else if (kind == "raw-bmc") {
        stack.BeginContentOperator(Raw("BMC", {COS::MakeNameObject(rest)}));
    } else if (kind == "raw-bdc") {
        // The operands carry a usable ActualText on purpose: the typed call would apply "x", while
        // this level must leave the text empty.
        stack.BeginContentOperator(Raw("BDC", {COS::MakeNameObject("Span"), Properties("x")}));
    } else if (kind == "raw-other") {
        stack.BeginContentOperator(Raw("re", {}));
    }
}

TEST(MCStack, Walks)
{
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        Quelm::WString actualText;
        bool doNotConvert;
        bool convertInvisible;
        // Stubs count as well, which tells a section without effect (1) from an operator that
        // opens none (0).
        std::size_t entries;
    };
    // Strings with zero bytes need an explicit length: 9 characters of "bdc:Span:" plus 4 bytes
    // make 13. The literal is split before "a" because the hex escape would otherwise take that
    // letter as a digit. In the "restore brings them back" case the depth goes 1, 2, 5 with the
    // save, stays 5 at the emc, reaches 6 with "Open", and returns to 2.
    const Case cases[] = {
        {"do not convert", {"bmc:Vexel::DoNotConvert"}, u"", true, false, 1},
        {"and its end", {"bmc:Vexel::DoNotConvert", "emc"}, u"", false, false, 0},
        {"nested keeps the outer", {"bmc:Vexel::DoNotConvert", "bmc:Other", "emc"}, u"", true, false, 1},
        {"invisible text", {"bmc:Vexel::ConvertInvisibleText"}, u"", false, true, 1},
        {"case-sensitive", {"bmc:vexel::DoNotConvert"}, u"", false, false, 1},
        {"actual text", {"bdc:Span:Hi"}, u"Hi", false, false, 1},
        {"actual text ends", {"bdc:Span:Hi", "emc"}, u"", false, false, 0},
        {"nested actual texts", {"bdc:Span:A", "bdc:Span:B", "emc"}, u"A", false, false, 1},
        {"UTF-16 actual text", {std::string("bdc:Span:\xfe\xff\x00\xe9", 13)}, u"\u00e9", false, false, 1},
        {"a control character", {std::string("bdc:Span:\xfe\xff\x00" "a\x00\x01", 15)}, u"", false, false, 1},
        {"a byte without a character is a space", {"bdc:Span:a\x01"}, u"a ", false, false, 1},
        {"a tab is fine", {"bdc:Span:a\tb"}, u"a\tb", false, false, 1},
        {"empty ActualText", {"bdc:Span:"}, u"", false, false, 1},
        {"not a Span", {"bdc:P:Hi"}, u"", false, false, 1},
        {"a property-list name", {"bdc-named"}, u"", false, false, 1},
        {"a BDC sets no flag", {"bdc:Vexel::DoNotConvert:x"}, u"", false, false, 1},
        {"unbalanced EMC clears", {"bmc:Vexel::DoNotConvert", "bdc:Span:T", "save", "emc"}, u"", false, false, 5},
        {"form keeps the controls", {"bmc:Vexel::DoNotConvert", "bdc:Span:T", "save"}, u"T", true, false, 5},
        {"restore brings them back",
         {"bmc:Vexel::DoNotConvert", "bdc:Span:T", "save", "emc", "bmc:Open", "restore"}, u"T", true, false, 2},
        {"raw BMC", {"raw-bmc:Vexel::ConvertInvisibleText"}, u"", false, true, 1},
        {"raw BDC is a stub", {"raw-bdc"}, u"", false, false, 1},
        {"raw other", {"raw-other"}, u"", false, false, 0},
        {"EMC on empty", {"emc", "emc"}, u"", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stack for each case keeps controls and save points from leaking into the next one.
        MCStack stack;
        for (const std::string& step : c.steps)
            Step(stack, step);
        EXPECT_EQ(stack.actualText, c.actualText);
        EXPECT_EQ(stack.doNotConvert, c.doNotConvert);
        EXPECT_EQ(stack.convertInvisibleText, c.convertInvisible);
        EXPECT_EQ(stack.entries.size(), c.entries);
    }
}

TEST(MCStack, RestoreWithoutSaveAndClear)
{
    MCStack stack;
    Step(stack, "bmc:Vexel::DoNotConvert");
    // Restore raises before it changes anything, so the one open section is still there
    // afterwards.
    EXPECT_TRUE(Testing::HasFrames(Testing::Raised([&] { stack.Restore(); }),
                                   {Testing::Frame{"Vexel::inconsistency", "Zorvane::Vexel::PDF::MCStack::Restore"}}));
    EXPECT_EQ(stack.entries.size(), 1u);
    // The save brings the depth to four and leaves a save point, so Clear has both containers and
    // a set flag to reset.
    Step(stack, "save");
    stack.Clear();
    EXPECT_TRUE(stack.entries.empty());
    EXPECT_TRUE(stack.savePoints.empty());
    EXPECT_FALSE(stack.doNotConvert);
    // The stub is built first and passes with its own name; the raise comes from the empty name.
    EXPECT_TRUE(Testing::HasFrames(Testing::Raised([] { StubMCStackData stub; MCStackData(""); }),
                                   {Testing::Frame{"Vexel::wrongParam", "Zorvane::Vexel::PDF::MCStackData::MCStackData"}}));
}

} // namespace
} // namespace Zorvane::Vexel::PDF
