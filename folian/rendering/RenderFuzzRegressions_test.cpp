// The stored crashers and hangs of the renderer's fuzz entry, each replayed
// through the function the entry calls (folian/testing/FuzzReplay.h).
#include <gtest/gtest.h>

#include "folian/rendering/testing/RenderFuzzEntries.h"
#include "folian/testing/FuzzReplay.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {
namespace {

TEST(FuzzRegressionsTest, RendererInputsEndCleanlyAndInTime)
{
    EXPECT_GT(Folian::Testing::ReplayUpperLayerInputs(RenderFuzzEntriesBegin(), RenderFuzzEntriesEnd()), 0);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering::Testing
