/*
 * Sets up the base reporter over a capped total, then announces the stage only if it is active.
 */
#include "vexel/drawing/base/ProgressReporter.h"

#include <limits>

namespace Zorvane::Vexel {

namespace {

std::int64_t ClampTotal(std::uint64_t total)
{
    // Without the cap, totals above the signed maximum would turn negative.
    const auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(total > most ? most : total);
}

} // namespace

ProgressReporter::ProgressReporter(Quelm::ProgressSink* sink, std::uint64_t total, unsigned stage)
    : Quelm::ProgressReporter(sink, 0, ClampTotal(total))
{
    if (IsActive()) {
        Sink()->SetStage(stage);
        stageSink_ = Sink();
    }
}

} // namespace Zorvane::Vexel
