#pragma once

#include <cstdint>

#include "quelm/ProgressReporter.h"

namespace Zorvane::Vexel {

// A reporter over [0, total] that, when it comes out active, announces its
// stage code to the sink once. Ends the sink's range as its base does.
class ProgressReporter : public Quelm::ProgressReporter {
public:
    ProgressReporter(Quelm::ProgressSink* sink, std::uint64_t total, unsigned stage);
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;
    ~ProgressReporter() override = default;

    // The sink while active, else null.
    Quelm::ProgressSink* GetStageSink() const { return stageSink_; }

private:
    Quelm::ProgressSink* stageSink_ = nullptr;
};

} // namespace Zorvane::Vexel
