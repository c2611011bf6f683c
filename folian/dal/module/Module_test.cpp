/*
 * Tests the counted start and stop with an image library that only records its calls. The fixture
 * stops the typed model before each test and starts it again afterwards, so that the last stop in
 * a test really is the last one. One test also reads the colour kinds while a second thread starts
 * and stops the module.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "folian/adp/core/Module.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/dal/colors/Profiles.h"
#include "folian/dal/module/ImageLibrary.h"
#include "folian/dal/module/Module.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL {
namespace {

// Stands in for FreeImage and starts nothing itself. The counters are plain ints, so a test may
// read them only when no other thread is starting or stopping the module.
class RecordingImageLibrary final : public ImageLibrary {
public:
    void Initialise(bool builtInOnly) override
    {
        ++starts;
        lastBuiltInOnly = builtInOnly;
    }
    void DeInitialise() override { ++stops; }

    int starts = 0;
    int stops = 0;
    bool lastBuiltInOnly = false;
};

Quelm::WString LibDir()
{
    Quelm::WString folder;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    return folder;
}

// The environment keeps the typed model started; these tests need its
// count to be DAL's own, so they hand the environment's start back first.
class DalModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stopped before the swap below, since an image library may only be installed while the
        // access layer is down.
        ASSERT_FALSE(ADP::UnInitialize().HasErrors());
        previous_ = SetImageLibrary(&recorder);
    }
    void TearDown() override
    {
        // Gives back starts that a test left behind when it ended early. A refused stop leaves
        // TearDown through the ASSERT, so the loop can't spin.
        while (IsInitialized())
            ASSERT_FALSE(UnInitialize().HasErrors());
        // The recorder dies with the fixture, so the global pointer must let go of it here.
        SetImageLibrary(previous_);
        ASSERT_FALSE(ADP::Initialize({LibDir()}, u"").HasErrors());
    }

    RecordingImageLibrary recorder;

private:
    ImageLibrary* previous_ = nullptr;
};

TEST_F(DalModule, CountsStartsAndCallsTheImageLibraryOnFirstStartAndLastStop)
{
    EXPECT_FALSE(IsInitialized());
    ASSERT_FALSE(Initialize({LibDir()}, u"").HasErrors());
    ASSERT_FALSE(Initialize({LibDir()}, u"").HasErrors());
    EXPECT_TRUE(IsInitialized());
    EXPECT_EQ(recorder.starts, 1);
    EXPECT_TRUE(recorder.lastBuiltInOnly);
    EXPECT_EQ(GetBestMatchGray(), 1);
    EXPECT_EQ(GetBestMatchRGB(), 3);
    EXPECT_EQ(GetBestMatchCMYK(), 6);

    // The count goes from two to one, so nothing below is stopped yet.
    EXPECT_FALSE(UnInitialize().HasErrors());
    EXPECT_TRUE(IsInitialized());
    EXPECT_EQ(recorder.stops, 0);
    EXPECT_FALSE(UnInitialize().HasErrors());
    EXPECT_FALSE(IsInitialized());
    EXPECT_EQ(recorder.stops, 1);

    const Quelm::Errors third = UnInitialize();
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].Code, "Folian::ERR_NOT_INITIALIZED");
    EXPECT_STREQ(third[0].Function, "Zorvane::Folian::DAL::UnInitialize");
    // This is the number Module.cpp passes by hand, so it holds even when lines move there.
    EXPECT_EQ(third[0].Line, 154);

    // A second life starts everything again, the kinds as before.
    ASSERT_FALSE(Initialize({LibDir()}, u"").HasErrors());
    EXPECT_EQ(recorder.starts, 2);
    EXPECT_EQ(GetBestMatchGray(), 1);
    EXPECT_EQ(GetBestMatchRGB(), 3);
    EXPECT_EQ(GetBestMatchCMYK(), 6);
    EXPECT_FALSE(UnInitialize().HasErrors());
    EXPECT_EQ(recorder.stops, 2);
}

TEST_F(DalModule, LastStopRefusedWhileADocumentIsOpenKeepsTheImageLibrary)
{
    ASSERT_FALSE(Initialize({LibDir()}, u"").HasErrors());
    auto document = ADP::Testing::OpenWith({});
    const Quelm::Errors busy = UnInitialize();
    ASSERT_FALSE(busy.empty());
    EXPECT_EQ(busy.back().Code, "Folian::ERR_OBJECT_BUSY");
    EXPECT_TRUE(IsInitialized());
    EXPECT_EQ(recorder.stops, 0);

    // The refused stop left the count at one, so with the document gone a single further stop is
    // enough.
    document.reset();
    EXPECT_FALSE(UnInitialize().HasErrors());
    EXPECT_FALSE(IsInitialized());
    EXPECT_EQ(recorder.stops, 1);
    EXPECT_EQ(recorder.starts, 1);
}

// The kinds are 1, 3 and 6 whether the module runs or not, read while
// another thread starts and stops it.
TEST_F(DalModule, DefaultKindsThroughTheGettersWhileTheModuleStartsAndStops)
{
    EXPECT_EQ(GetBestMatchGray(), 1);
    EXPECT_EQ(GetBestMatchRGB(), 3);
    EXPECT_EQ(GetBestMatchCMYK(), 6);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread toggler([&] {
        for (int i = 0; i < 20; ++i) {
            // A failed start skips the stop, because || ends at the first true.
            if (Initialize({LibDir()}, u"").HasErrors() || UnInitialize().HasErrors())
                ++failures;
        }
        done = true;
    });
    int reads = 0;
    // The second condition guarantees one round of reads even if the other thread finishes first.
    while (!done || reads == 0) {
        EXPECT_EQ(GetBestMatchGray(), 1);
        EXPECT_EQ(GetBestMatchRGB(), 3);
        EXPECT_EQ(GetBestMatchCMYK(), 6);
        ++reads;
    }
    // Joined before recorder.starts is read, as the other thread writes that plain int.
    toggler.join();
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(IsInitialized());
    // Each stop brings the count back to zero, so all 20 starts reach the image library.
    EXPECT_EQ(recorder.starts, 20);
}

} // namespace
} // namespace Zorvane::Folian::DAL
