#include <gtest/gtest.h>

#include "folian/adp/core/Module.h"
#include "quelm/Text.h"

// Every test of the folder runs with the typed object model initialised, as
// the library always is in use. Module tests that need the uninitialised
// state take the count down and put it back themselves.
namespace {

class AdpEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Zorvane::Quelm::WString folder;
        Zorvane::Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
        const Zorvane::Quelm::Errors errors = Zorvane::Folian::ADP::Initialize({folder}, u"");
        ASSERT_FALSE(errors.HasErrors()) << errors.front().Code;
    }
    void TearDown() override { Zorvane::Folian::ADP::UnInitialize(); }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AdpEnvironment);

} // namespace
