/*
 * Checks the locking, address checking and growth of the shared scratch buffer, both through the
 * guard and through the module functions beneath it. The buffer is process-wide, so a test that
 * left it locked would make the next one on this thread fail. Several tests therefore prove a
 * release simply by taking the buffer again. Expected errors are matched by name, raising function
 * and line argument.
 */
#include "folian/cos/ScratchBuffer.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "folian/ErrorCodes.h"
#include "folian/cos/Module.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;

TEST(ScratchBufferTest, TheLockIsNotRecursiveButReentryIsCaught)
{
    unsigned char* held = GetBuffer();
    EXPECT_TRUE(RaisesFrame([] { GetBuffer(); }, "Folian::ERR_INCONSISTENCY", "Zorvane::Folian::COS::GetBuffer", 0));
    EXPECT_TRUE(RaisesFrame([] { ScratchBuffer nested; }, "Folian::ERR_INCONSISTENCY", "Zorvane::Folian::COS::GetBuffer", 0));
    // The refused attempts left the first holder's lock alone.
    EXPECT_EQ(GetBufferSize(held), GetBufferSize(held));
    ReleaseBuffer(held);
    // Taking the guard on the same thread succeeds only if the release above really freed the
    // lock; otherwise this constructor would raise as the nested one did.
    ScratchBuffer again;
}

TEST(ScratchBufferTest, EveryPathOutReleases)
{
    // The raise unwinds through the guard's scope before the exception is caught, so by the time
    // `after` is built the destructor must have released the buffer.
    EXPECT_THROW(
        {
            ScratchBuffer buffer;
            buffer.Data()[0] = 1;
            Raise(ERR_PDF_STREAM_CORRUPTED, "Zorvane::Folian::Test", 1);
        },
        Quelm::Errors);
    ScratchBuffer after;
    EXPECT_NE(after.Data(), nullptr);
}

TEST(ScratchBufferTest, AnotherThreadWaitsForTheHolder)
{
    std::atomic<bool> taken{false};
    // Declared outside the block so that it can be joined after the guard is gone; joining it
    // inside would wait forever, since that thread needs the lock held here.
    std::thread other;
    {
        ScratchBuffer buffer;
        other = std::thread([&] {
            ScratchBuffer mine;
            taken = true;
        });
        // Gives the other thread time to reach the lock. A late start cannot make the check below
        // fail, because `taken` stays false as long as this guard lives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(taken);
        // A thread that does not hold the lock cannot release it.
        std::thread stranger([&] {
            EXPECT_TRUE(RaisesFrame([&] { ReleaseBuffer(buffer.Data()); }, "Folian::ERR_WRONG_PARAM",
                                    "Zorvane::Folian::COS::ReleaseBuffer", 0));
            EXPECT_TRUE(RaisesFrame([&] { GetBufferSize(buffer.Data()); }, "Folian::ERR_WRONG_PARAM",
                                    "Zorvane::Folian::COS::GetBufferSize", 0));
        });
        // Joining while the buffer is still held works because the refused calls raise at once
        // instead of waiting for the lock.
        stranger.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(taken);
    }
    other.join();
    EXPECT_TRUE(taken);
}

TEST(ScratchBufferTest, TheAddressMustBeTheCurrentBuffer)
{
    unsigned char* held = GetBuffer();
    unsigned char other = 0;
    unsigned char* wrong = &other;
    EXPECT_TRUE(RaisesFrame([&] { GetBufferSize(wrong); }, "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::COS::GetBufferSize", 0));
    EXPECT_TRUE(RaisesFrame([&] { ExtendBuffer(wrong); }, "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::COS::ExtendBuffer", 740));
    // A wrong address on release is reported, but the lock is given back.
    EXPECT_TRUE(RaisesFrame([&] { ReleaseBuffer(wrong); }, "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::COS::ReleaseBuffer", 0));
    // Getting the buffer again shows that the lock was freed despite the error, and the equal
    // address shows that the buffer itself was not replaced.
    EXPECT_EQ(GetBuffer(), held);
    ReleaseBuffer(held);
}

TEST(ScratchBufferTest, GrowsKeepingItsBytesUpToTheCeiling)
{
    ScratchBuffer buffer;
    const std::size_t start = buffer.Size();
    Quelm::Limits limits = Quelm::GetLimits();
    // Puts the ceiling between one and two times the first size: with a start of 1000 it is 1500,
    // so a doubling to 2000 has to be cut short.
    limits.scratchBufferCeiling = start + start / 2;
    Quelm::ScopedLimits scoped(limits);

    std::memcpy(buffer.Data(), "keep", 4);
    // Marks the last byte of the old size, so a growth that copied only the front of the buffer
    // would be noticed.
    buffer.Data()[start - 1] = 'z';
    buffer.Extend();
    EXPECT_EQ(buffer.Size(), limits.scratchBufferCeiling) << "the doubling stops at the ceiling";
    EXPECT_EQ(std::memcmp(buffer.Data(), "keep", 4), 0);
    EXPECT_EQ(buffer.Data()[start - 1], 'z');
    EXPECT_EQ(GetBufferSize(buffer.Data()), buffer.Size()) << "the module recorded the new buffer";

    unsigned char* before = buffer.Data();
    // With the size already at the ceiling, a further doubling raises instead of returning an
    // unchanged buffer; ExtendTo relies on this to stop.
    EXPECT_TRUE(RaisesFrame([&] { buffer.Extend(); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::ReAllocateBuffer", 0));
    EXPECT_TRUE(RaisesFrame([&] { buffer.Ensure(limits.scratchBufferCeiling + 1); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::ReAllocateBuffer", 0));
    EXPECT_EQ(buffer.Data(), before) << "a refused growth keeps the old buffer";
    EXPECT_EQ(GetBufferSize(before), limits.scratchBufferCeiling);
    EXPECT_EQ(buffer.Ensure(10), before) << "a large enough buffer is not touched";
    EXPECT_EQ(buffer.Copy(4), "keep");
}

// A buffer grown for one large stream does not stay that large: the next
// run starts from the first size again (a decoded scan kept its 200 MB).
TEST(ScratchBufferTest, AGrownBufferGoesBackToTheFirstSizeAtRelease)
{
    std::size_t start = 0;
    {
        ScratchBuffer buffer;
        start = buffer.Size();
        buffer.Extend();
        // If this assertion fails it returns from the test, and the guard still releases the
        // buffer on the way out.
        ASSERT_GT(buffer.Size(), start);
    }
    // Kept only to compare addresses after its guard has gone; it is never read through.
    const unsigned char* kept = nullptr;
    {
        ScratchBuffer next;
        EXPECT_EQ(next.Size(), start);
        EXPECT_EQ(GetBufferSize(next.Data()), start);
        kept = next.Data();
    }
    // A buffer of the first size is kept as it is.
    ScratchBuffer third;
    EXPECT_EQ(third.Data(), kept);
}

} // namespace
} // namespace Zorvane::Folian::COS
