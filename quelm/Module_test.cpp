/*
 * Exercises the counted start and stop of the base library together with the locale that lives
 * between them. The count is process-wide, so both tests start from zero and bring it back to zero
 * for whatever runs next.
 */
#include "quelm/Module.h"

#include <gtest/gtest.h>

#include "quelm/testing/ErrorAssert.h"

namespace Zorvane::Quelm {
namespace {

using Testing::CatchErrors;
using Testing::IsFrame;

TEST(Module, CountsInitialisationsAndRefusesAnExtraUnInitialise)
{
    EXPECT_FALSE(IsInitialized());
    EXPECT_TRUE(IsFrame(CatchErrors([] { GetStdLocale(); }), "Quelm::notInitialized", "Zorvane::Quelm::GetStdLocale",
                        178));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Initialize().HasErrors());
    EXPECT_TRUE(IsInitialized());
    EXPECT_NE(GetStdLocale(), nullptr);
    // The check before each stop shows that the first two of the three stops leave the library
    // running and only the last one ends it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsInitialized());
        EXPECT_FALSE(UnInitialize().HasErrors());
    }
    EXPECT_FALSE(IsInitialized());
    const Errors extra = UnInitialize();
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_TRUE(IsFrame(extra, "Quelm::notInitialized", "Zorvane::Quelm::UnInitialize", 109));
    EXPECT_FALSE(IsInitialized());
    // The refused call changed nothing: one initialise is undone by one.
    EXPECT_FALSE(Initialize().HasErrors());
    EXPECT_FALSE(UnInitialize().HasErrors());
    EXPECT_FALSE(IsInitialized());
}

TEST(Module, ReinitialisingGivesAFreshLocale)
{
    for (int round = 0; round < 100; ++round) {
        ASSERT_FALSE(Initialize().HasErrors());
        ASSERT_NE(GetStdLocale(), nullptr);
        ASSERT_FALSE(UnInitialize().HasErrors());
    }
    // After a hundred balanced rounds no start may be left over, so the locale must be refused
    // again.
    EXPECT_FALSE(IsInitialized());
    EXPECT_THROW(GetStdLocale(), Errors);
}

} // namespace
} // namespace Zorvane::Quelm
