/*
 * Checks MD5 against known digests, then the properties a caller of the incremental functions
 * depends on: splitting the input does not matter, empty updates change nothing, the bit count
 * carries and blocks need no alignment. Digests are compared as lowercase hex, so a failure prints
 * readable text. The patterned inputs are generated, with lengths chosen around the 64-byte block
 * and the 56-byte padding edge.
 */
#include "folian/filters/Md5.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace Zorvane::Folian::COS {
namespace {

std::string Md5Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Unsigned, so the shift gives an index from 0 to 15 for bytes above 127 too: 0xd4 becomes
    // "d4".
    for (unsigned char c : bytes) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    return hex;
}

// Bytes 3, 10, 17 and so on; the sequence repeats only after 256 bytes, so neighbouring blocks
// differ and a skipped or swapped one would show.
std::string Pattern(std::size_t n)
{
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 255);
    return bytes;
}

// piece must be above 0, or the loop would not advance.
std::string DigestInPieces(const std::string& data, std::size_t piece)
{
    Md5Context context;
    Md5Init(context);
    for (std::size_t done = 0; done < data.size(); done += piece) {
        const std::size_t n = std::min(piece, data.size() - done);
        Md5Update(context, data.data() + done, static_cast<std::int32_t>(n));
    }
    std::uint8_t digest[16];
    Md5Final(context, digest);
    return std::string(reinterpret_cast<const char*>(digest), 16);
}

// RFC 1321, appendix A.5, and inputs around the block and padding edges
// (digests from Python's hashlib).
const struct {
    const char* name;
    std::string input;
    const char* digest;
} kMd5Vectors[] = {
    {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"alphanumerics", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"80 digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"55 bytes: padding fits the block", Pattern(55), "52c0e574e1198de5fe3f8f11440dcb1b"},
    {"56 bytes: length spills into a second block", Pattern(56), "46c9907fc908ee68b1e7b8e71286a518"},
    {"63 bytes", Pattern(63), "a62f6d59e837867693f042f5b8f5a236"},
    {"64 bytes: one full block", Pattern(64), "7160b8fb5e9e4023d549c3971fbaeead"},
    {"65 bytes", Pattern(65), "70bd662e7aefbda85a0f7244167b7897"},
    {"1000 bytes", Pattern(1000), "10046f077f2082ac19676b8079f1cb1a"},
};

TEST(Md5Test, MatchesTheReferenceDigests)
{
    for (const auto& v : kMd5Vectors) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(Md5Hex(Md5Digest(v.input)), v.digest);
    }
}

TEST(Md5Test, PiecesGiveTheSameDigestAsOneCall)
{
    const std::string data = Pattern(1000);
    // The sizes reach different paths in Update: 64 never leaves a partial block before the last
    // piece, 63 leaves room for one byte, and with 7 the tenth piece ends one block and starts the
    // next.
    for (std::size_t piece : {1, 7, 63, 64, 65, 1000}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(Md5Hex(DigestInPieces(data, piece)), "10046f077f2082ac19676b8079f1cb1a");
    }
}

TEST(Md5Test, UpdateWithoutBytesLeavesTheContextAlone)
{
    Md5Context context;
    Md5Init(context);
    // Leaves three bytes pending, so the comparison covers a record in use rather than a fresh
    // one.
    Md5Update(context, "abc", 3);
    Md5Context before;
    std::memcpy(&before, &context, sizeof context);
    Md5Update(context, "xyz", 0);
    Md5Update(context, "xyz", -5);
    EXPECT_EQ(std::memcmp(&before, &context, sizeof context), 0);
}

TEST(Md5Test, BitCountCarriesIntoTheHighWord)
{
    Md5Context context;
    Md5Init(context);
    // Set by hand to 8 bits below the wrap, instead of hashing half a gigabyte; the 16 bits of
    // "ab" then bring the low word to 8 and carry 1.
    context.BitCount[0] = 0xFFFFFFF8u;
    Md5Update(context, "ab", 2);
    EXPECT_EQ(context.BitCount[0], 8u);
    EXPECT_EQ(context.BitCount[1], 1u);
}

TEST(Md5Test, TransformReadsUnalignedBlocks)
{
    const std::string block = Pattern(64);
    alignas(16) std::uint8_t storage[80];
    std::uint32_t aligned[4] = {1, 2, 3, 4};
    std::uint32_t unaligned[4] = {1, 2, 3, 4};
    std::memcpy(storage, block.data(), 64);
    Md5Transform(aligned, storage);
    // Three bytes past a 16-byte boundary cannot be aligned for 32-bit words; the block ends at
    // byte 67 of the 80.
    std::memcpy(storage + 3, block.data(), 64);
    Md5Transform(unaligned, storage + 3);
    EXPECT_EQ(std::memcmp(aligned, unaligned, sizeof aligned), 0);
}

} // namespace
} // namespace Zorvane::Folian::COS
