#pragma once

#include <memory>
#include <vector>

#include "vexel/core/document/Document.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/tokenizer/ConversionSwitches.h"
#include "vexel/writer/drawer/LookAhead.h"

namespace Zorvane::Vexel {

class Draw;
class FontTrackers;
class Tokenizer;

// Hands the conversion driver each page drawn into its tokenizer, with the
// drawer that drew it. With MultithreadedConversion a worker draws the
// pages in list order, at most three beyond those taken; without it each
// page is drawn when it is asked for. Either way the driver sees the same
// results and the same errors, at the same page. Not copyable.
class AsyncPageDrawer {
public:
    // An empty list, a null font table or (threaded) a record without a
    // page raise "Vexel::wrongParam" before any thread exists.
    AsyncPageDrawer(const Options& options, const ConversionSwitches& switches, std::shared_ptr<FontTrackers> fonts,
                    const std::vector<PageToConvert>& pages);
    // Stops the worker after at most the page in hand and joins it; pages
    // drawn and never taken go with it.
    ~AsyncPageDrawer();
    AsyncPageDrawer(const AsyncPageDrawer&) = delete;
    AsyncPageDrawer& operator=(const AsyncPageDrawer&) = delete;

    // The page's tokenizer and drawer. Pages are asked for in list order,
    // each once; a page not in the list, or asked for out of turn, raises
    // "Vexel::inconsistency" (Data1 its number). The worker's failure on
    // this page is raised here with the frames it had.
    void Draw(std::shared_ptr<Page> page, std::shared_ptr<Tokenizer>& tokenizer, std::shared_ptr<Vexel::Draw>& drawer);

    bool IsThreaded() const { return worker_ != nullptr; }

private:
    struct Drawn {
        std::shared_ptr<Tokenizer> tokenizer;
        std::shared_ptr<Vexel::Draw> drawer;
    };
    Drawn DrawPage(Page& page) const;

    Options options_;
    ConversionSwitches switches_;
    std::shared_ptr<FontTrackers> fonts_;
    std::vector<std::shared_ptr<Page>> pages_;
    std::unique_ptr<LookAhead<Drawn>> worker_;
};

} // namespace Zorvane::Vexel
