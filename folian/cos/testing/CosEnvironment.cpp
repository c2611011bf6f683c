#include <gtest/gtest.h>

#include "folian/cos/Module.h"
#include "quelm/Text.h"

// Every test of the folder runs with the low-level layer initialised, as the
// library always is in use: the data folder beside the library, the default
// temporary folder. Module tests that need the uninitialised state take this
// count down and put it back themselves.
namespace {

class CosEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Zorvane::Quelm::WString folder;
        Zorvane::Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
        const Zorvane::Quelm::Errors errors = Zorvane::Folian::COS::Initialize({folder}, u"");
        ASSERT_FALSE(errors.HasErrors()) << errors.front().Code;
    }
    void TearDown() override { Zorvane::Folian::COS::UnInitialize(); }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CosEnvironment);

} // namespace
