#include "quelm/Limits.h"

namespace Zorvane::Quelm {

namespace {
Limits gLimits;
} // namespace

const Limits& GetLimits() { return gLimits; }

ScopedLimits::ScopedLimits(const Limits& limits) : saved_(gLimits) { gLimits = limits; }

ScopedLimits::~ScopedLimits() { gLimits = saved_; }

} // namespace Zorvane::Quelm
