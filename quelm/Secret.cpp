#include "quelm/Secret.h"

namespace Zorvane::Quelm {

void WipeBytes(void* secret, std::size_t size)
{
    volatile unsigned char* p = static_cast<unsigned char*>(secret);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

void Wipe(std::string& secret)
{
    // Within the capacity the resize does not reallocate; it makes the
    // whole storage part of the string, so that every byte may be written.
    secret.resize(secret.capacity());
    WipeBytes(secret.data(), secret.size());
    secret.clear();
}

} // namespace Zorvane::Quelm
