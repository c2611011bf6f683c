#include <gtest/gtest.h>

#include "folian/cos/Module.h"
#include "folian/filters/FilterChain.h"
#include "quelm/Text.h"

// Every test of the folder runs with the low-level layer initialised and the
// filter chain registered, as the library always is in use.
namespace {

class FiltersEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Zorvane::Quelm::WString folder;
        Zorvane::Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
        const Zorvane::Quelm::Errors errors = Zorvane::Folian::COS::Initialize({folder}, u"");
        ASSERT_FALSE(errors.HasErrors()) << errors.front().Code;
        ASSERT_FALSE(Zorvane::Folian::COS::Filter::Initialize().HasErrors());
    }
    void TearDown() override
    {
        Zorvane::Folian::COS::Filter::UnInitialize();
        Zorvane::Folian::COS::UnInitialize();
    }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new FiltersEnvironment);

} // namespace
