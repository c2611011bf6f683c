#include <gtest/gtest.h>

#include "folian/cos/Module.h"
#include "folian/filters/FilterChain.h"
#include "quelm/Text.h"

// The tests of this folder run with the low-level layer initialised and the
// filter chain registered, as the library always runs.
namespace {

class CorpusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Zorvane::Quelm::WString folder;
        Zorvane::Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
        Zorvane::Quelm::Errors errors = Zorvane::Folian::COS::Initialize({folder}, u"");
        ASSERT_FALSE(errors.HasErrors()) << errors.front().Code;
        errors = Zorvane::Folian::COS::Filter::Initialize();
        ASSERT_FALSE(errors.HasErrors()) << errors.front().Code;
    }
    void TearDown() override
    {
        Zorvane::Folian::COS::Filter::UnInitialize();
        Zorvane::Folian::COS::UnInitialize();
    }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CorpusEnvironment);

} // namespace
