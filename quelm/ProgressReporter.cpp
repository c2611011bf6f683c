#include "quelm/ProgressReporter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quelm/Errors.h"

namespace Zorvane::Quelm {

namespace {

using Limits64 = std::numeric_limits<std::int64_t>;

// a - b in double precision. Sinks may grant ranges near the 64-bit limits,
// where the plain signed difference would overflow.
double Difference(std::int64_t a, std::int64_t b)
{
    if (a >= b)
        return static_cast<double>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
    return -static_cast<double>(static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a));
}

// Halves away from zero, held inside the 64-bit range so the conversion is
// defined for any sink range.
std::int64_t RoundToInt64(double value)
{
    const double rounded = std::round(value);
    if (rounded >= 9223372036854775808.0)
        return Limits64::max();
    if (rounded <= -9223372036854775808.0)
        return Limits64::min();
    return static_cast<std::int64_t>(rounded);
}

} // namespace

ProgressReporter::ProgressReporter(ProgressSink* sink, std::int64_t from, std::int64_t to)
    : sink_(sink), from_(from), to_(to), cancelCheck_(true), low_(from), high_(to),
      scale_(0), lastInput_(from), lastReported_(0)
{
    if (!sink_)
        return;
    if (from_ == to_ || !sink_->BeginRange(&low_, &high_)) {
        sink_ = nullptr;
        return;
    }
    // A value no mapped position equals, so the first change is reported.
    const std::int64_t top = std::max(low_, high_);
    const std::int64_t bottom = std::min(low_, high_);
    if (top < Limits64::max())
        lastReported_ = top + 1;
    else if (bottom > Limits64::min())
        lastReported_ = bottom - 1;
    else
        lastReported_ = Limits64::min();
    scale_ = Difference(high_, low_) / Difference(to_, from_);
}

ProgressReporter::~ProgressReporter()
{
    if (sink_)
        sink_->EndRange();
}

void ProgressReporter::SetProgress(std::int64_t position)
{
    if (!sink_)
        return;
    lastInput_ = position;
    const std::int64_t clamped = std::clamp(position, std::min(from_, to_), std::max(from_, to_));
    const std::int64_t value =
        RoundToInt64(Difference(clamped, from_) * scale_ + static_cast<double>(low_));
    if (value == lastReported_)
        return;
    if (cancelCheck_ && sink_->IsCancelled())
        Raise(ErrorData(aborted), "Zorvane::Quelm::ProgressReporter::SetProgress", 74);
    sink_->Report(std::clamp(value, std::min(low_, high_), std::max(low_, high_)));
    lastReported_ = value;
}

void ProgressReporter::Step()
{
    if (!sink_)
        return;
    SetProgress(lastInput_ < Limits64::max() ? lastInput_ + 1 : lastInput_);
}

} // namespace Zorvane::Quelm
