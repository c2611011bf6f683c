/*
 * Checks AesCipher against published vectors, against itself by round trips, and on its error
 * paths. The vectors are kept as hex text and turned into bytes by FromHex in each test.
 * Encryption and decryption use separate objects, because one object holds the key schedule of one
 * direction. Error tests compare the whole reported frame, so the function names and numbers
 * passed to Raise in the cipher are part of what is tested.
 */
#include "quelm/3rd/aes/AesCipher.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quelm/Errors.h"

namespace Zorvane::Quelm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Two digits make one byte, so "2b7e" gives 0x2B, 0x7E. The bound i + 1 < size drops an odd last
// digit, and std::stoi throws when a pair does not begin with a hex digit.
Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// One block encrypted under one key. The key text needs bits / 4 digits, for example 48 for 192
// bits, since ExpandKey reads its length from the key size and not from the buffer.
struct BlockVector {
    const char* name;
    int bits;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 Appendix C.
const BlockVector kFipsVectors[] = {
    {"C.1 AES-128", 128, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"C.2 AES-192", 192, "000102030405060708090a0b0c0d0e0f1011121314151617",
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"C.3 AES-256", 256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

// NIST SP 800-38A F.2.1 / F.2.2, CBC-AES128.
const char* const kCbcKey = "2b7e151628aed2a6abf7158809cf4f3c";
const char* const kCbcIv = "000102030405060708090a0b0c0d0e0f";
const char* const kCbcPlain =
    "6bc1bee22e409f96e93d7e117393172a" "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef" "f69f2445df4f9b17ad2b417be66c3710";
const char* const kCbcCipher =
    "7649abac8119b246cee98e9b12e9197d" "5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e22229516" "3ff1caa1681fac09120eca307586e1a7";

TEST(AesCipherTest, FipsVectorsBothWays)
{
    for (const BlockVector& v : kFipsVectors) {
        SCOPED_TRACE(v.name);
        const Bytes key = FromHex(v.key), plain = FromHex(v.plain), cipher = FromHex(v.cipher);
        Bytes out(16);

        AesCipher encryptor;
        encryptor.SetKeySize(v.bits);
        encryptor.ExpandKey(key.data());
        encryptor.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(out, cipher);

        AesCipher decryptor;
        decryptor.SetKeySize(v.bits);
        decryptor.SetKey(key.data());
        decryptor.DecryptBlock(cipher.data(), out.data());
        EXPECT_EQ(out, plain);
    }
}

TEST(AesCipherTest, KeySizes)
{
    struct Case {
        int bits, nb, nk, nr;
    };
    const Case cases[] = {
        {128, 4, 4, 10}, {192, 4, 6, 12}, {256, 4, 8, 14},
        {112, 0, 0, 0},  {160, 0, 0, 0},  {320, 0, 0, 0}, {0, 0, 0, 0}, {-128, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        AesCipher cipher;
        // A valid size is set first, so that the zeros expected for refused sizes must come from
        // SetKeySize itself and not from the initial member values.
        cipher.SetKeySize(256);
        cipher.SetKeySize(c.bits);
        EXPECT_EQ(cipher.Nb(), c.nb);
        EXPECT_EQ(cipher.Nk(), c.nk);
        EXPECT_EQ(cipher.Nr(), c.nr);
    }
}

// A refused key size leaves Nr at 0, which both block functions report. The CBC calls with zero
// blocks reach neither function and so must return without raising.
TEST(AesCipherTest, BlocksWithoutAValidKeySizeRaise)
{
    std::uint8_t in[16] = {}, out[16];
    AesCipher cipher;
    cipher.SetKeySize(112);
    struct Case {
        const char* function;
        int line;
        void (AesCipher::*op)(const std::uint8_t*, std::uint8_t*) const;
    };
    const Case cases[] = {
        {"Zorvane::Quelm::AesCipher::EncryptBlock", 301, &AesCipher::EncryptBlock},
        {"Zorvane::Quelm::AesCipher::DecryptBlock", 341, &AesCipher::DecryptBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        try {
            (cipher.*c.op)(in, out);
            // Reached only if the call returned; FAIL records the failure and leaves the test.
            FAIL() << "no error";
        } catch (const Errors& errors) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(errors.IsLast(notInitialized));
            EXPECT_STREQ(errors[0].Function, c.function);
            EXPECT_EQ(errors[0].Line, c.line);
        }
    }
    // No blocks, no work.
    cipher.EncryptCbc(in, out, 0);
    cipher.DecryptCbc(in, out, 0);
}

#ifdef NDEBUG
// Built only with NDEBUG, because in other builds the assert in ExpandKey would end the process
// before Raise is reached. SetKey is called, yet the frame names ExpandKey, where the check lies.
TEST(AesCipherTest, KeyingWithoutAValidKeySizeRaisesInReleaseBuilds)
{
    const std::uint8_t key[32] = {};
    AesCipher cipher;
    cipher.SetKeySize(100);
    try {
        cipher.SetKey(key);
        FAIL() << "no error";
    } catch (const Errors& errors) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors.IsLast(notInitialized));
        EXPECT_STREQ(errors[0].Function, "Zorvane::Quelm::AesCipher::ExpandKey");
        EXPECT_EQ(errors[0].Line, 205);
    }
}
#endif

TEST(AesCipherTest, CbcMatchesTheNistVector)
{
    const Bytes key = FromHex(kCbcKey), iv = FromHex(kCbcIv);
    const Bytes plain = FromHex(kCbcPlain), cipherText = FromHex(kCbcCipher);

    // Zero chaining value: fold the IV into the first block by hand.
    Bytes input = plain;
    // The cipher XORs the first block with zeros, so XORing the IV in beforehand gives the same
    // cipher input as a real IV would.
    for (int i = 0; i < 16; ++i)
        input[i] ^= iv[i];
    AesCipher encryptor;
    encryptor.SetKeySize(128);
    encryptor.ExpandKey(key.data());
    Bytes out(input.size());
    encryptor.EncryptCbc(input.data(), out.data(), 4);
    EXPECT_EQ(out, cipherText);

    // IV followed by ciphertext: the plaintext from the second block on.
    Bytes prefixed = iv;
    // Five blocks: the IV and four of ciphertext. Output block 0 is the decrypted IV and is
    // dropped; block 1 is chained with the IV and so gives the first plaintext block.
    prefixed.insert(prefixed.end(), cipherText.begin(), cipherText.end());
    AesCipher decryptor;
    decryptor.SetKeySize(128);
    decryptor.SetKey(key.data());
    Bytes decrypted(prefixed.size());
    decryptor.DecryptCbc(prefixed.data(), decrypted.data(), 5);
    EXPECT_EQ(Bytes(decrypted.begin() + 16, decrypted.end()), plain);

    // In place gives the same.
    decryptor.DecryptCbc(prefixed.data(), prefixed.data(), 5);
    EXPECT_EQ(prefixed, decrypted);
}

// The 32-byte key serves all sizes, as the shorter ones read only its first 16 or 24 bytes. The
// two objects are reused, so changing the key size of a keyed cipher is covered too.
TEST(AesCipherTest, CbcRoundTrips)
{
    const BlockVector& v = kFipsVectors[2];
    const Bytes key = FromHex(v.key);
    AesCipher encryptor, decryptor;
    for (int bits : {128, 192, 256}) {
        encryptor.SetKeySize(bits);
        encryptor.ExpandKey(key.data());
        decryptor.SetKeySize(bits);
        decryptor.SetKey(key.data());
        for (size_t blocks : {1u, 2u, 100u}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(blocks) + " blocks");
            // Equal plaintext blocks: chaining must still vary the ciphertext.
            Bytes plain(16 * blocks);
            for (size_t i = 0; i < plain.size(); ++i)
                plain[i] = static_cast<std::uint8_t>(7 * (i % 16));
            Bytes cipherText(plain.size()), back(plain.size());
            encryptor.EncryptCbc(plain.data(), cipherText.data(), blocks);
            // Compares each ciphertext block with the one before it. Without chaining they would
            // be equal, as every plaintext block is 0, 7, 14 up to 105. A single block leaves
            // nothing to compare.
            for (size_t n = 1; n < blocks; ++n)
                EXPECT_NE(Bytes(cipherText.begin() + 16 * (n - 1), cipherText.begin() + 16 * n),
                          Bytes(cipherText.begin() + 16 * n, cipherText.begin() + 16 * (n + 1)));
            decryptor.DecryptCbc(cipherText.data(), back.data(), blocks);
            EXPECT_EQ(back, plain);
        }
    }
}

TEST(AesCipherTest, CiphersConstructedOnSeveralThreadsAgree)
{
    const BlockVector& v = kFipsVectors[0];
    const Bytes key = FromHex(v.key), plain = FromHex(v.plain), cipher = FromHex(v.cipher);
    // Sized before any thread starts and not resized later, so the data pointers handed to the
    // threads stay valid. Each thread writes to its own element.
    std::vector<Bytes> results(8, Bytes(16));
    std::vector<std::thread> threads;
    for (Bytes& result : results)
        threads.emplace_back([&key, &plain, out = result.data()] {
            AesCipher c;
            c.SetKeySize(128);
            c.ExpandKey(key.data());
            c.EncryptBlock(plain.data(), out);
        });
    // The threads hold references to key and plain, and results are read below, so all must be
    // joined first.
    for (std::thread& t : threads)
        t.join();
    for (const Bytes& result : results)
        EXPECT_EQ(result, cipher);
}

} // namespace
} // namespace Zorvane::Quelm
