// The stored crashers and hangs of the census's fuzz entry, each replayed
// through the function the entry calls (the layout and the bounds are those
// of the layers below, folian/testing/FuzzReplay.h).
#include <gtest/gtest.h>

#include "folian/census/testing/CensusFuzzEntries.h"
#include "folian/testing/FuzzReplay.h"

namespace Zorvane::Folian::Census::Testing {
namespace {

TEST(FuzzRegressionsTest, CensusInputsEndCleanlyAndInTime)
{
    EXPECT_GT(Folian::Testing::ReplayUpperLayerInputs(CensusFuzzEntriesBegin(), CensusFuzzEntriesEnd()), 0);
}

} // namespace
} // namespace Zorvane::Folian::Census::Testing
