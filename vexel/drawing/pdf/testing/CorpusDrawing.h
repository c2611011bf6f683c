#pragma once

#include <filesystem>
#include <fstream>
#include <memory>

#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/drawing/DrawerFactories.h"
#include "vexel/options/Options.h"

// What the PDF drawer's corpus walks over the recorded files share: the
// index of the recorded glyph streams (the files walked), the corpus and
// the folder their listings go to, the engine started with the drawers
// installed, and options that leave pages unturned, as the tools see them.
namespace Zorvane::Vexel::Testing {

struct CorpusDrawing {
    const std::filesystem::path streams = GLYPH_STREAM_DIR;
    const std::filesystem::path corpus = CorpusFolder();
    const std::filesystem::path work = std::filesystem::path(PLOTMERE_BINARY_DIR) / "vexel" / "drawing";
    // One line per recorded file: its corpus path, a tab, its number.
    std::ifstream index;
    const EngineScope engine;
    Options options;
    const std::shared_ptr<FontTrackers> fonts = std::make_shared<FontTrackers>();

    CorpusDrawing()
    {
        std::filesystem::create_directories(work);
        index.open(streams / "index.tsv");
        InstallDrawerFactories();
        options.SetPageAutoRotationThreshold(0);
    }
};

} // namespace Zorvane::Vexel::Testing
