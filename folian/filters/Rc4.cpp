/*
 * Implements the RC4 stream cipher on a caller's record. Rc4SetKey must run first to fill S and
 * reset X and Y; Rc4Crypt then swaps entries of S as it goes and stores X and Y back, so a later
 * call continues the keystream.
 */
#include "folian/filters/Rc4.h"

#include "folian/ErrorCodes.h"

namespace Zorvane::Folian::COS {

void Rc4SetKey(Rc4State& state, const void* key, std::int32_t length)
{
    // Also keeps i % length below from dividing by zero.
    if (length < 1)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Rc4SetKey", 14);
    const auto* k = static_cast<const std::uint8_t*>(key);
    state.X = 0;
    state.Y = 0;
    for (int i = 0; i < 256; ++i)
        state.S[i] = i;
    std::int32_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + k[i % length] + state.S[i]) & 0xFF;
        const std::int32_t t = state.S[i];
        state.S[i] = state.S[j];
        state.S[j] = t;
    }
}

void Rc4Crypt(Rc4State& state, void* data, std::size_t length)
{
    auto* p = static_cast<std::uint8_t*>(data);
    std::int32_t x = state.X;
    std::int32_t y = state.Y;
    std::int32_t* s = state.S;
    for (std::size_t i = 0; i < length; ++i) {
        x = (x + 1) & 0xFF;
        y = (y + s[x]) & 0xFF;
        const std::int32_t t = s[x];
        s[x] = s[y];
        s[y] = t;
        p[i] ^= static_cast<std::uint8_t>(s[(s[x] + s[y]) & 0xFF]);
    }
    state.X = x;
    state.Y = y;
}

} // namespace Zorvane::Folian::COS
