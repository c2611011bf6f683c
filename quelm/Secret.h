#pragma once

#include <cstddef>
#include <string>

namespace Zorvane::Quelm {

// Overwrites secrets (passwords, file and object keys, key schedules)
// before their memory goes back; the volatile stores cannot be dropped by
// the compiler as dead.
void WipeBytes(void* secret, std::size_t size);

// Zeroes the string's whole storage, up to its capacity (the inline buffer
// of a short string included), and empties it; the storage stays allocated.
void Wipe(std::string& secret);

// A secret held in a string and wiped on every way out. Copies are secrets
// of their own and wipe themselves too. Keep its size fixed once set: a
// string that grows frees its old storage unwiped.
struct WipedString {
    std::string Value;
    ~WipedString() { Wipe(Value); }
};

} // namespace Zorvane::Quelm
