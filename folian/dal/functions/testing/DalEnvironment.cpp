#include <gtest/gtest.h>

#include "folian/adp/Module.h"
#include "quelm/Text.h"

// The access layer's tests run with the typed object model initialised (and
// so the base library, whose number parsers the calculator uses), as the
// library always is in use.
namespace {

class FunctionsEnvironment : public ::testing::Environment {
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

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionsEnvironment);

} // namespace
