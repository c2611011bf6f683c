/*
 * Computes MD5 digests, either piece by piece on a caller's record or in one call through
 * Md5Digest. Md5Init has to come first, then any number of Md5Update calls, then Md5Final. Update
 * passes full 64-byte blocks to Md5Transform and keeps the remainder in Buffer; the fill level is
 * not stored but derived from BitCount, so the two must stay in step. Final sends its padding
 * through Update as well, which makes the last block take the same path as the others.
 */
#include "folian/filters/Md5.h"

#include <algorithm>
#include <cstring>

#include "quelm/Secret.h"

namespace Zorvane::Folian::COS {

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the amounts in kShift run from 4
// to 23.
constexpr std::uint32_t RotateLeft(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Bitwise choice: where x has a 1 the bit comes from y, elsewhere from z. G chooses in the same
// way with z as the selector.
constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) | (y & ~z); }
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// The sine table T[i] = floor(2^32 * |sin(i + 1)|) of RFC 1321, 3.4.
constexpr std::uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// One row per round; the column is the step number modulo 4.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Low byte first whatever the host's byte order, as MD5 needs for both the length field and the
// digest.
void PutWordLE(std::uint8_t* out, std::uint32_t w)
{
    out[0] = static_cast<std::uint8_t>(w);
    out[1] = static_cast<std::uint8_t>(w >> 8);
    out[2] = static_cast<std::uint8_t>(w >> 16);
    out[3] = static_cast<std::uint8_t>(w >> 24);
}

} // namespace

// Also readies a used record for another message; the zeroed count puts the next byte at the start
// of Buffer.
void Md5Init(Md5Context& context)
{
    context.BitCount[0] = 0;
    context.BitCount[1] = 0;
    context.State[0] = 0x67452301;
    context.State[1] = 0xefcdab89;
    context.State[2] = 0x98badcfe;
    context.State[3] = 0x10325476;
    std::memset(context.Buffer, 0, sizeof context.Buffer);
}

void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64])
{
    // Reading the words byte by byte makes any alignment of the block safe.
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* p = block + 4 * i;
        x[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int k;
        // k picks the message word. The factors 5, 3 and 7 are odd, so each round uses each of the
        // 16 words once, in its own order: step 16 takes word 1, step 17 word 6, step 32 word 5.
        switch (round) {
        case 0: f = F(b, c, d); k = i; break;
        case 1: f = G(b, c, d); k = (5 * i + 1) % 16; break;
        case 2: f = H(b, c, d); k = (3 * i + 5) % 16; break;
        default: f = I(b, c, d); k = (7 * i) % 16; break;
        }
        // Unsigned sums wrap modulo 2^32, which the algorithm relies on. This must be computed
        // before the four variables move along.
        const std::uint32_t rotated = b + RotateLeft(a + f + x[k] + kT[i], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = rotated;
    }
    // Added to the old state rather than replacing it, which chains each block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Md5Update(Md5Context& context, const void* data, std::int32_t length)
{
    if (length <= 0)
        return;
    const auto* input = static_cast<const std::uint8_t*>(data);
    const auto count = static_cast<std::uint32_t>(length);

    // Taken before the count changes, because it is the fill level left by earlier calls: 24 bits
    // give 3 bytes.
    std::uint32_t used = (context.BitCount[0] >> 3) & 0x3F;
    // The shift drops the top three bits of the byte count; count >> 29 adds them to the high word
    // below. For 2^29 bytes, low gains 0 and the high word 1.
    const std::uint32_t low = context.BitCount[0] + (count << 3);
    // A sum smaller than its old value has wrapped, so one is carried.
    if (low < context.BitCount[0])
        ++context.BitCount[1];
    context.BitCount[0] = low;
    context.BitCount[1] += count >> 29;

    std::uint32_t done = 0;
    if (used != 0) {
        const std::uint32_t room = 64 - used;
        // Strictly less: with 60 bytes held and 4 arriving, the block is full and has to be
        // transformed now.
        if (count < room) {
            std::memcpy(context.Buffer + used, input, count);
            return;
        }
        std::memcpy(context.Buffer + used, input, room);
        Md5Transform(context.State, context.Buffer);
        done = room;
    }
    for (; done + 64 <= count; done += 64)
        Md5Transform(context.State, input + done);
    // Fewer than 64 bytes remain, possibly none; they start the next block at the front of Buffer.
    std::memcpy(context.Buffer, input + done, count - done);
}

void Md5Final(Md5Context& context, std::uint8_t digest[16])
{
    // Saved before padding, since the Update calls below advance BitCount and the length field
    // must cover the message alone.
    std::uint8_t bits[8];
    PutWordLE(bits, context.BitCount[0]);
    PutWordLE(bits + 4, context.BitCount[1]);

    static const std::uint8_t kPadding[64] = {0x80};
    const std::uint32_t used = (context.BitCount[0] >> 3) & 0x3F;
    // Fills up to 56 bytes modulo 64, leaving 8 for the length, with at least the 0x80 byte: 55
    // bytes held take 1, 56 take 64.
    const std::uint32_t padLength = used < 56 ? 56 - used : 120 - used;
    Md5Update(context, kPadding, static_cast<std::int32_t>(padLength));
    Md5Update(context, bits, 8);

    for (int i = 0; i < 4; ++i)
        PutWordLE(digest + 4 * i, context.State[i]);
}

std::string Md5Digest(std::string_view data)
{
    Md5Context context;
    Md5Init(context);
    // Update takes a signed 32-bit count; longer inputs go in pieces.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    for (std::size_t done = 0; done < data.size(); done += kPiece) {
        const std::size_t piece = std::min(kPiece, data.size() - done);
        Md5Update(context, data.data() + done, static_cast<std::int32_t>(piece));
    }
    std::uint8_t digest[16];
    Md5Final(context, digest);
    // The explicit length keeps zero bytes inside the digest, and the copy is made before the wipe
    // below.
    std::string result(reinterpret_cast<const char*>(digest), 16);
    // The digests made here are keys: the state that held the key's bytes
    // goes with them.
    Quelm::WipeBytes(&context, sizeof context);
    Quelm::WipeBytes(digest, sizeof digest);
    return result;
}

} // namespace Zorvane::Folian::COS
