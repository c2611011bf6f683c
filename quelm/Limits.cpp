#include "quelm/Limits.h"

#include <cstdlib>
#include <cstring>

namespace Zorvane::Quelm {

namespace {

// Built on first use: other files' static objects may read the limits.
Limits& Current()
{
    static Limits limits;
    return limits;
}

} // namespace

bool EvictEveryLoad()
{
    static const bool on = [] {
        const char* value = std::getenv("PLOTMERE_EVICT_EVERY_LOAD");
        return value && std::strcmp(value, "1") == 0;
    }();
    return on;
}

const Limits& GetLimits() { return Current(); }

ScopedLimits::ScopedLimits(const Limits& limits) : saved_(Current()) { Current() = limits; }

ScopedLimits::~ScopedLimits() { Current() = saved_; }

} // namespace Zorvane::Quelm
