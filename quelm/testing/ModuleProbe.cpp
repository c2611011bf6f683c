#include "quelm/Files.h"
#include "quelm/Text.h"

// Returns the path that the base library reports for the module it is linked
// into, as UTF-8 in a buffer the caller owns.
extern "C" __attribute__((visibility("default"))) int QuelmProbeModulePath(char* buffer, int size)
{
    try {
        const std::string path = Zorvane::Quelm::U16ToU8Sys(Zorvane::Quelm::GetModuleFilePath());
        if (static_cast<int>(path.size()) >= size)
            return -1;
        path.copy(buffer, path.size());
        buffer[path.size()] = 0;
        return static_cast<int>(path.size());
    } catch (...) {
        return -2;
    }
}
