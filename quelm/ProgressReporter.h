#pragma once

#include <cstdint>

namespace Zorvane::Quelm {

// Receives the progress of long operations; implemented by the caller of the
// whole operation, which may be driving several operations on several
// threads at once (keeping itself consistent is the sink's business).
class ProgressSink {
public:
    // Arrives holding the operation's own range; the sink may replace it with
    // the sub-range of its scale this operation fills. False declines.
    virtual bool BeginRange(std::int64_t* low, std::int64_t* high) = 0;
    // Always within the accepted sub-range.
    virtual void Report(std::int64_t value) = 0;
    // Once per accepted range, when its reporter goes.
    virtual void EndRange() = 0;
    virtual bool IsCancelled() = 0;
    // Called only by the engine's reporter when it becomes active.
    virtual void SetStage(unsigned stage) = 0;
    virtual ~ProgressSink() = default;
};

// Maps an operation's range [from, to] linearly onto the sub-range the sink
// grants, passes on only changed values and turns cancellation into
// "Quelm::aborted". Without a sink, with from == to, or when the sink
// declines, the reporter is inactive and never calls the sink.
class ProgressReporter {
public:
    ProgressReporter(ProgressSink* sink, std::int64_t from, std::int64_t to);
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;
    // Ends the sink's range when active.
    virtual ~ProgressReporter();

    // Raises "Quelm::aborted" when the mapped value changed and the sink
    // asks to cancel; the last reported value then stays as it was.
    void SetProgress(std::int64_t position);
    // SetProgress of the last position given plus one.
    void Step();
    // The sink while active, else null: what a nested operation reports
    // to, under a reporter of its own.
    ProgressSink* Sink() const { return sink_; }

protected:
    bool IsActive() const { return sink_ != nullptr; }

private:
    ProgressSink* sink_;
    std::int64_t from_;
    std::int64_t to_;
    bool cancelCheck_;
    std::int64_t low_;
    std::int64_t high_;
    double scale_;
    std::int64_t lastInput_;
    std::int64_t lastReported_;
};

} // namespace Zorvane::Quelm
