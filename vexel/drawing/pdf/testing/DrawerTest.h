#pragma once

#include <gtest/gtest.h>

#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/core/testing/Scratch.h"
#include "vexel/drawing/DrawerFactories.h"

namespace Zorvane::Vexel::Testing {

// A suite of drawer tests: the engine up and the drawers installed for
// the suite, the scratch folder removed when every test passed.
class DrawerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        engine_ = new EngineScope;
        InstallDrawerFactories();
    }
    static void TearDownTestSuite()
    {
        delete engine_;
        engine_ = nullptr;
        RemoveScratchFolderIfPassed();
    }

private:
    static inline EngineScope* engine_ = nullptr;
};

} // namespace Zorvane::Vexel::Testing
