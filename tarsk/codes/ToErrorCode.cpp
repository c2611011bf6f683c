#include "tarsk/codes/ToErrorCode.h"

#include <cstdint>

#include "folian/ErrorCodes.h"
#include "tarsk/ErrorCodes.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Tarsk {
namespace {

struct Vocabulary {
    const char* (*name)(std::uint32_t);
    std::uint32_t first, last;
    int base; // result code of member 0
};

// In the order the names are tried; an unused member has the empty name,
// which must not match an empty code name.
constexpr Vocabulary kVocabularies[] = {
    {Tarsk::ErrorCodeName, 0, 8, 1},
    {Quelm::ErrorCodeName, 0, 14, 1001},
    {Vexel::ErrorCodeName, 0, 38, 3001},
    {Folian::ErrorCodeName, 1, 45, 4000},
};

} // namespace

int ToErrorCode(const Quelm::Errors& errors) noexcept
{
    if (errors.empty())
        return 0;
    for (const Vocabulary& v : kVocabularies) {
        for (std::uint32_t member = v.first; member <= v.last; ++member) {
            const char* name = v.name(member);
            if (*name != '\0' && errors.IsLastName(name))
                return v.base + static_cast<int>(member);
        }
    }
    return 5001;
}

} // namespace Zorvane::Tarsk
