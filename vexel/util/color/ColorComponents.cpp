/*
 * Maps a colour model number to its component count in one switch; a number without a case raises
 * an error.
 */
#include "vexel/util/color/ColorComponents.h"

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

std::uint8_t GetNumOfColorComponents(int model)
{
    switch (model) {
    case 0: // gsGamma_1_8
    case 1: // gsGamma_2_2
        return 1;
    case 2: // sRGB
    case 3: // adobeRGB
    case 4: // appleRGB
        return 3;
    default:
        // No return follows, so this call has to leave by throwing.
        Raise(inconsistency, "Zorvane::Vexel::GetNumOfColorComponents", 713, ToWString(model));
    }
}

} // namespace Zorvane::Vexel
