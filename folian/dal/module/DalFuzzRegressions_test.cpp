// The stored crashers and hangs of the access layer's fuzz entries, each
// replayed through the function its entry calls (the layout and the bounds
// are those of the layers below, folian/filters/testing/FuzzReplay.h).
#include <gtest/gtest.h>

#include "folian/dal/module/testing/DalFuzzEntries.h"
#include "folian/testing/FuzzReplay.h"

namespace Zorvane::Folian::DAL::Testing {
namespace {

TEST(FuzzRegressionsTest, AccessLayerInputsEndCleanlyAndInTime)
{
    for (const FuzzEntry* entry = DalFuzzEntriesBegin(); entry != DalFuzzEntriesEnd(); ++entry)
        EXPECT_TRUE(Folian::Testing::IsFuzzEntryOfAnUpperLayer(entry->Name)) << entry->Name;
    EXPECT_GT(Folian::Testing::ReplayStoredInputs(DalFuzzEntriesBegin(), DalFuzzEntriesEnd()), 0);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Testing
