// The stored inputs of the glyph-text fuzz entry, each replayed through the
// function the entry calls (the layout and the bounds are those of the PDF
// layers, folian/testing/FuzzReplay.h).
#include <gtest/gtest.h>

#include "folian/testing/FuzzReplay.h"
#include "vexel/tokens/testing/TokensFuzzEntries.h"

namespace Zorvane::Vexel::Testing {
namespace {

TEST(FuzzRegressionsTest, TokenTextInputsEndCleanlyAndInTime)
{
    using namespace Folian::Testing;
    for (const FuzzEntry* entry = TokensFuzzEntriesBegin(); entry != TokensFuzzEntriesEnd(); ++entry)
        EXPECT_TRUE(IsFuzzEntryOfAnUpperLayer(entry->Name)) << entry->Name;
    EXPECT_GE(ReplayStoredInputs(TokensFuzzEntriesBegin(), TokensFuzzEntriesEnd()), 6);
}

} // namespace
} // namespace Zorvane::Vexel::Testing
