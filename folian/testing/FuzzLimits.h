#pragma once

#include <algorithm>
#include <cstdint>

#include "quelm/Limits.h"

namespace Zorvane::Folian::Testing {

// Lowered for every fuzz entry: a run under ASan must stay well inside its
// memory limit, and a bomb is found just as well at 16 MiB as at 1 GiB.
class FuzzLimits {
public:
    FuzzLimits() : scoped_(Lowered()) {}

private:
    static Quelm::Limits Lowered()
    {
        Quelm::Limits limits = Quelm::GetLimits();
        limits.streamDecodedSize = std::min<std::uint64_t>(limits.streamDecodedSize, 16 << 20);
        limits.scratchBufferCeiling = std::min<std::uint64_t>(limits.scratchBufferCeiling, 64 << 20);
        return limits;
    }
    Quelm::ScopedLimits scoped_;
};

} // namespace Zorvane::Folian::Testing
