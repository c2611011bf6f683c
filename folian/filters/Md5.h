#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Zorvane::Folian::COS {

// MD5 (RFC 1321) on a caller-owned record; nothing is allocated.
struct Md5Context {
    std::uint32_t BitCount[2]; // message length in bits, low word first
    std::uint32_t State[4];    // A, B, C, D
    std::uint8_t Buffer[64];   // bytes of the unfinished block
};

void Md5Init(Md5Context& context);
// A length of 0 or less does nothing.
void Md5Update(Md5Context& context, const void* data, std::int32_t length);
// Pads, appends the bit count and writes the 16-byte digest.
void Md5Final(Md5Context& context, std::uint8_t digest[16]);
// The four rounds over one 64-byte block at any alignment.
void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64]);

// The digest of `data` as 16 bytes.
std::string Md5Digest(std::string_view data);

} // namespace Zorvane::Folian::COS
