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
    EXPECT_GT(Folian::Testing::ReplayUpperLayerInputs(DalFuzzEntriesBegin(), DalFuzzEntriesEnd()), 0);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Testing
