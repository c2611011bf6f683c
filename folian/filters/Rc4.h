#pragma once

#include <cstddef>
#include <cstdint>

namespace Zorvane::Folian::COS {

// RC4 (ARCFOUR) on a caller-owned record; nothing is allocated. Each use
// sets a key and then runs one Rc4Crypt over its whole input.
struct Rc4State {
    std::int32_t X;
    std::int32_t Y;
    std::int32_t S[256];
};

// The key schedule over `length` key bytes; a length below 1 raises
// "Folian::ERR_WRONG_PARAM".
void Rc4SetKey(Rc4State& state, const void* key, std::int32_t length);
// XORs the data in place with the next keystream bytes; encryption and
// decryption are the same operation.
void Rc4Crypt(Rc4State& state, void* data, std::size_t length);

} // namespace Zorvane::Folian::COS
