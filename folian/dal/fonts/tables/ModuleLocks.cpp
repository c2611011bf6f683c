/*
 * Returns references to two file-local mutexes; constinit makes the compiler reject any dynamic
 * initialisation of them.
 */
#include "ModuleLocks.h"

namespace Zorvane::Folian::DAL {

namespace {
constinit std::mutex gAccessLayerLock;
constinit std::mutex gFontCollectorLock;
} // namespace

std::mutex& AccessLayerLock()
{
    return gAccessLayerLock;
}

std::mutex& FontCollectorLock()
{
    return gFontCollectorLock;
}

} // namespace Zorvane::Folian::DAL
