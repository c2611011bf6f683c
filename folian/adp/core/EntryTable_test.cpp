/*
 * Exercises the row builders together through one class, Probe. The case lists pair an input
 * dictionary with either the dictionary expected back or the error expected, so a row's reading
 * and writing are tested as one path. The other tests cover which objects a handle accepts and how
 * deep direct children may nest.
 */
#include "folian/adp/core/EntryTable.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"
#include "folian/adp/values/Values.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {

// One member of every row kind, in a class of its own.
class Probe : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Probe)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Integer> count;
    SwapablePtr<Integer> checkedCount;
    SwapablePtr<Stub> anything;
    std::string name;
    std::string bytes;
    Quelm::WString text;
    ASCIIString ascii;
    bool flag = false;
    double width = 1;
    int mode = 0;
    // Starts at B, the index its row leaves unwritten; from 0 an absent L would come back as /A.
    int lenientMode = 1;
    int stringMode = 0;
    SwapablePtr<Probe> child;
    SwapablePtr<Number> needed;
    // ReadRows and WriteRows look for a member of this name at compile time; without it a
    // malformed R would be dropped on writing.
    Detail::KeptEntries asRead;
};

namespace {

using namespace Detail;

constexpr const char* kModes[] = {"A", "B"};
constexpr const char* kWords[] = {"open", "print"};

} // namespace

// The order here is the order of the output, whatever order the input had, so moving a row changes
// the expected texts below.
PLOTMERE_TABLE(Probe, "Probe", Handle<&Probe::count>("N"), Handle<&Probe::checkedCount, true>("K"),
               AnyStub<&Probe::anything>("X"), NameText<&Probe::name, true>("Nm"), Bytes<&Probe::bytes, false>("B"),
               Text<&Probe::text>("T"), Ascii<&Probe::ascii>("U"), Flag<&Probe::flag>("F"),
               (Real<&Probe::width, 1.0>("W")), (Choice<&Probe::mode, kModes, ChoiceRule{.unwritten = 0}>("M")),
               (Choice<&Probe::lenientMode, kModes, ChoiceRule{.strict = false, .unwritten = 1}>("L")),
               (Choice<&Probe::stringMode, kWords, ChoiceRule{.strict = false, .fromString = true}>("S")),
               Handle<&Probe::child>("C"), Required(Handle<&Probe::needed>("R"), ERR_PDF_SYNTAX));
PLOTMERE_TABLE_ONLY(Probe)

namespace {

using Testing::Case;
using Testing::ExpectCases;
using Testing::From;
using Testing::Own;

TEST(EntryTable, RowsReadAndWriteInTableOrderUnderTheirRules)
{
    // 9 a string: shared unseen, refused by the checking handle.
    auto doc = Testing::OpenWith({{9, "(nine)"}});
    // S has no unwritten index, so it comes back as (open) even when absent. In the second case /L
    // /Q matches no name and the member stays 1, its unwritten index, so L is left out; /M /B
    // gives 1, not M's unwritten 0, and is written.
    ExpectCases<Probe>(doc.get(), {
        {"<< /R 1 >>", "<< /Type /Probe /S (open) /R 1 >>"},
        {"<< /R 2.5 /C << /R 0 >> /S (print) /L /Q /M /B /W 1 /F true /U (abc) /T <FEFF00610062> /B (x y) "
         "/Nm /Nm1 /X [1 /a] /K 9 0 R /N 9 0 R /Type /Probe /Zed 1 >>",
         "<< /Type /Probe /N 9 0 R /X [1 /a] /Nm /Nm1 /B (x y) /T (ab) /U (abc) /F true /M /B /S (print) "
         "/C << /Type /Probe /S (open) /R 0 >> /R 2.5 >>"},
        // Defaults and empties are left out; a lenient miss keeps the member.
        {"<< /R 1 /W 1.00000000001 /M /A /L /B /F false /B () /T <FEFF00> /X 9 0 R /S /print >>",
         "<< /Type /Probe /X 9 0 R /S (open) /R 1 >>"},
        {"<< /R 1 /L /A /S (Print) /W 0.5 /K 3 /N (x) >>", "<< /Type /Probe /K 3 /W 0.5 /L /A /S (open) /R 1 >>"},
        // A required key present without a member is kept as read.
        {"<< /R (s) >>", "<< /Type /Probe /S (open) /R (s) >>"},
        {"<< /C << /R /n >> /R 1 >>", "<< /Type /Probe /S (open) /C << /Type /Probe /S (open) /R /n >> /R 1 >>"},
    });
}

TEST(EntryTable, StrictRowsAndRequiredKeysRaise)
{
    auto doc = Testing::OpenWith({});
    // R is given wherever another error is meant, because its absence raises too. In the last case
    // only the child lacks it, so the error must come from the inner table.
    ExpectCases<Probe>(doc.get(), {
        {"<< >>", Own("ERR_PDF_SYNTAX", "Probe")},
        {"<< /M /Z /R 1 >>", Own("ERR_PDF_SYNTAX", "Probe", "Z")},
        {"<< /M (B) /R 1 >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /Nm 1 /R 1 >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /U <E9> /R 1 >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /U /u /R 1 >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /Type /Other /R 1 >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        // A child's error leaves the owner.
        {"<< /C << >> /R 1 >>", Own("ERR_PDF_SYNTAX", "Probe")},
    });
}

TEST(EntryTable, FactoryTestsTheTablesType)
{
    auto doc = Testing::OpenWith({{9, "<< /Type /Other >>"}});
    // A refused object leaves the handle unset, while the constructor raises on the same wrong
    // "Type".
    EXPECT_FALSE(SwapablePtr<Probe>(doc.get(), Testing::Parse("<< /Type /Other /R 1 >>")).IsSet());
    EXPECT_TRUE(SwapablePtr<Probe>(doc.get(), Testing::Parse("<< /R 1 >>")).IsSet());
    // A reference is shared unseen.
    EXPECT_TRUE(SwapablePtr<Probe>(doc.get(), Testing::Ref(9)).IsSet());
    EXPECT_FALSE(SwapablePtr<Probe>(doc.get(), Testing::Parse("[1]")).IsSet());
}

// A chain of direct children built in memory: within the limit it reads,
// one level beyond raises.
COS::ObjectPtr Chain(std::uint32_t depth)
{
    // Each level carries R, since a missing one would raise the same code from the same frame as
    // the nesting limit and hide which of the two was met.
    auto make = [] {
        auto level = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
        level->Entries.Set("R", MakeInteger(std::int64_t{1}));
        return level;
    };
    COS::ObjectPtr top = make();
    COS::ObjectPtr at = top;
    for (std::uint32_t i = 1; i < depth; ++i) {
        COS::ObjectPtr next = make();
        at->Entries.Set("C", next);
        at = next;
    }
    return top;
}

TEST(EntryTable, DirectChainsStopAtTheNestingLimit)
{
    auto doc = Testing::OpenWith({});
    const std::uint32_t limit = Quelm::GetLimits().directObjectNesting;
    // ReadRows holds its guard while the C row builds the child, so the innermost of n levels runs
    // under n guards.
    EXPECT_NO_THROW(Probe(doc.get(), Chain(limit)));
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { Probe(doc.get(), Chain(limit + 1)); }, "Folian::ERR_PDF_SYNTAX",
                                             "Zorvane::Folian::ADP::Probe::Probe", 0));
}

} // namespace
} // namespace Zorvane::Folian::ADP
