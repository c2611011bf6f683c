// The stored crashers and hangs of the options reader's fuzz entry, each
// replayed through the function the entry calls (the layout and the bounds
// are those of the PDF layers, folian/filters/testing/FuzzReplay.h).
#include <gtest/gtest.h>

#include "folian/testing/FuzzReplay.h"
#include "vexel/options/testing/OptionsFuzzEntries.h"

namespace Zorvane::Vexel::Testing {
namespace {

TEST(FuzzRegressionsTest, OptionsInputsEndCleanlyAndInTime)
{
    EXPECT_GT(Folian::Testing::ReplayUpperLayerInputs(OptionsFuzzEntriesBegin(), OptionsFuzzEntriesEnd()), 0);
}

} // namespace
} // namespace Zorvane::Vexel::Testing
