/*
 * Starts and stops the engine around a test and builds the paths that tests read from, as UTF-16
 * where the engine takes them so.
 */
#include "vexel/core/pdf/testing/EngineTesting.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "quelm/Text.h"
#include "vexel/core/module/Module.h"
#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel::Testing {

EngineScope::EngineScope()
{
    const Quelm::Errors errors = Initialize({LibraryFolder()}, u"");
    // EXPECT only records the failure: the scope still gets built, and its destructor still calls
    // UnInitialize.
    EXPECT_FALSE(errors.HasErrors()) << Describe(errors);
}

EngineScope::~EngineScope()
{
    const Quelm::Errors errors = UnInitialize();
    EXPECT_FALSE(errors.HasErrors()) << Describe(errors);
}

Quelm::WString WidePath(const std::string& path)
{
    Quelm::WString wide;
    Quelm::U8ToU16(path, wide);
    return wide;
}

Quelm::WString LibraryFolder() { return WidePath(PLOTMERE_LIB_DIR); }

std::string FixturePath(const std::string& name) { return std::string(ENGINE_FIXTURES_DIR) + "/" + name; }

std::string CorpusFolder()
{
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("PLOTMERE_CORPUS_DIR"); dir && *dir)
        return dir;
    return std::string(PLOTMERE_SOURCE_DIR) + "/../shared/corpus";
}

} // namespace Zorvane::Vexel::Testing
