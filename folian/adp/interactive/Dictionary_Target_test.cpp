/*
 * Checks the three tables by reading small dictionaries and comparing what is written back, or the
 * error raised, with the expected text. The second test nests targets through "T" until a limit
 * ends the chain, first from parsed text and then from objects linked in memory. The two ways are
 * needed because parsing has a bound of its own, which would hide the constructor's guard.
 */
#include "folian/adp/interactive/Dictionary_Target.h"

#include <string>

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;

TEST(Target, LaunchParametersTargetsAndIconFit)
{
    // Object 8 is the target of the /T 8 0 R case, where the link must come back as a reference
    // and not as the dictionary.
    auto doc = Testing::OpenWith({{8, "<< /R /C >>"}});
    // "O" must be a string with the exact spelling; a name or (Print) leaves operation at 0, which
    // is not written.
    ExpectCases<Dictionary_WindowsLaunchParameter>(doc.get(), {
        {"<< /O (print) /F (a.exe) >>", "<< /F (a.exe) /O (print) >>"},
        {"<< /O (open) /P (-x) /D (c:\\\\) >>", "<< /D (c:\\\\) /P (-x) >>"},
        {"<< /O (Print) >>", "<< >>"},
        {"<< /O /print >>", "<< >>"},
    });
    // "R" is strict, unlike the choices of the other two classes: an unknown name raises, also
    // from a nested "T", where the error passes out through the outer target.
    ExpectCases<Dictionary_Target>(doc.get(), {
        {"<< >>", "<< /R /P >>"},
        {"<< /R /X >>", Own("ERR_PDF_SYNTAX", "Dictionary_Target", "X")},
        {"<< /R (C) >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /P 3 /R /C >>", "<< /R /C /P 3 >>"},
        {"<< /P (Chapter1) >>", "<< /R /P /P (Chapter1) >>"},
        {"<< /P /Chapter1 /A [1] >>", "<< /R /P >>"},
        {"<< /A 0 >>", "<< /R /P /A 0 >>"},
        {"<< /A (note) /N (embedded.pdf) >>", "<< /R /P /N (embedded.pdf) /A (note) >>"},
        {"<< /T << /R /C /T << /P 2 >> >> >>", "<< /R /P /T << /R /C /T << /R /P /P 2 >> >> >>"},
        {"<< /T << /T 8 0 R >> >>", "<< /R /P /T << /R /P /T 8 0 R >> >>"},
        {"<< /T << /R /Q >> >>", Own("ERR_PDF_SYNTAX", "Dictionary_Target", "Q")},
    });
    EXPECT_FALSE(SwapablePtr<Dictionary_Target>(doc.get(), Testing::Parse("[1]")).IsSet());
    // The ends 0 and 1 are in range. A wrong count gives 0 0 and not the default, so it is
    // written.
    ExpectCases<Dictionary_IconFit>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /SW /B >>", "<< /SW /B >>"},
        {"<< /SW /A /S /P /A [0.5 0.5] /FB false >>", "<< >>"},
        {"<< /SW /Big >>", "<< >>"},
        {"<< /SW (B) /S /A >>", "<< /S /A >>"},
        {"<< /A [0 1] >>", "<< /A [0 1] >>"},
        {"<< /A [1.5 0.5] >>", "<< >>"},
        {"<< /A [0.25] >>", "<< /A [0 0] >>"},
        {"<< /A /Middle >>", "<< /A [0 0] >>"},
        {"<< /A [0.25 /X] >>", "<< /A [0.25 0] >>"},
        {"<< /FB true >>", "<< /FB true >>"},
        {"<< /FB 1 >>", "<< >>"},
    });
}

// A direct chain far beyond the nesting limit ends in an error frame.
TEST(Target, DeepDirectChainsRaise)
{
    auto doc = Testing::OpenWith({});
    const int depth = 100000;
    std::string text;
    // A level takes 9 characters, 6 to open and 3 to close, so 900005 in all fit in the 1000000
    // reserved.
    text.reserve(depth * 10);
    for (int i = 0; i < depth; ++i)
        text += "<< /T ";
    text += "<< >>";
    for (int i = 0; i < depth; ++i)
        text += " >>";
    EXPECT_EQ(Testing::Code([&] {
                  const COS::ObjectPtr chain = Testing::Parse(text);
                  Dictionary_Target target(doc.get(), chain);
              }),
              "Folian::ERR_PDF_SYNTAX");
    // Built in memory, past the reader's own bound: the target's guard ends it.
    const std::uint32_t limit = Quelm::GetLimits().directObjectNesting;
    // The innermost target is empty, which is valid, so only the depth can raise.
    COS::ObjectPtr chain = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    // Wraps from the inside out: limit rounds around the first dictionary give limit + 1 nested
    // targets.
    for (std::uint32_t i = 0; i < limit; ++i) {
        auto outer = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
        outer->Entries.Set("T", chain);
        chain = outer;
    }
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { Dictionary_Target(doc.get(), chain); }, "Folian::ERR_PDF_SYNTAX",
                                             "Zorvane::Folian::ADP::Dictionary_Target::Dictionary_Target", 0));
}

} // namespace
} // namespace Zorvane::Folian::ADP
