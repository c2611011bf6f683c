/*
 * Checks the decryption of string and stream bytes by sealing known text and comparing what
 * Encrypt_Algorithm_3_1 makes of it. The expected object keys are hashed here from literal bytes,
 * so the byte order of object number and generation is tested apart from the code that derives it.
 * Rc4 and AesEncrypt produce the sealed input. The error cases pin the error, function and number
 * passed to Raise, and the AES ones also compare the data with its former value.
 */
#include "folian/filters/ObjectDecryption.h"

#include <string>

#include <gtest/gtest.h>

#include "folian/cos/ScratchBuffer.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/Md5.h"
#include "folian/filters/Rc4.h"
#include "quelm/3rd/aes/AesCipher.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;

constexpr const char* kFunction = "Zorvane::Folian::COS::Encrypt_Algorithm_3_1";
constexpr const char* kDamaged = "Folian::ERR_PDF_OBJECT_DAMAGED";

const std::string kKey5("\x11\x22\x33\x44\x55", 5);
// The explicit length matters: the first byte is zero, so a plain C string would end up empty.
const std::string kKey16("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
// Object number 0x01020304 with generation 258: the hash input gets
// 04 03 02 after the key, then 02 01.
const ObjID kId(0x01020304, 258);
const std::string kIdBytes("\x04\x03\x02\x02\x01", 5);

// RC4 is its own inverse, so this seals the text that the tests decrypt. The data is taken by
// value, and the caller's string stays as it was.
std::string Rc4(const std::string& key, std::string data)
{
    Rc4State state;
    Rc4SetKey(state, key.data(), static_cast<std::int32_t>(key.size()));
    Rc4Crypt(state, data.data(), data.size());
    return data;
}

// AES-128-CBC under `key` of an IV block followed by `plain` (a multiple of
// 16 bytes, padding included): encrypting the IV block first from a zero
// chaining value makes its output the IV of the rest.
std::string AesEncrypt(const std::string& key, const std::string& plain)
{
    const std::string input = std::string(16, '\x5a') + plain;
    std::string out(input.size(), '\0');
    Quelm::AesCipher cipher;
    cipher.SetKeySize(128);
    cipher.ExpandKey(reinterpret_cast<const std::uint8_t*>(key.data()));
    cipher.EncryptCbc(reinterpret_cast<const std::uint8_t*>(input.data()), reinterpret_cast<std::uint8_t*>(out.data()),
                      input.size() / 16);
    return out;
}

std::string AesObjectKey(const std::string& fileKey, const std::string& idBytes)
{
    return Md5Digest(fileKey + idBytes + "sAlT");
}

TEST(ObjectDecryptionTest, Rc4KeyIsTheDigestOfKeyNumberAndGeneration)
{
    const std::string plain = "BT /F1 12 Tf (Hello) Tj ET";
    const struct {
        const char* name;
        std::string fileKey;
        std::size_t objectKeyLength;
    } cases[] = {
        {"5-byte file key gives a 10-byte object key", kKey5, 10},
        {"7-byte file key gives a 12-byte object key", kKey16.substr(0, 7), 12},
        {"16-byte file key gives a 16-byte object key", kKey16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The object key is five bytes longer than the file key and capped at 16: 5 gives 10, 7
        // gives 12, and 16 would give 21 but is cut to 16.
        const std::string objectKey = Md5Digest(c.fileKey + kIdBytes).substr(0, c.objectKeyLength);
        std::string data = Rc4(objectKey, plain);
        Encrypt_Algorithm_3_1(data, kId, c.fileKey, kCryptMethodRC4);
        EXPECT_EQ(data, plain);
    }
}

TEST(ObjectDecryptionTest, HighBytesOfTheObjectNumberAreDropped)
{
    std::string low = "same bytes", high = low;
    Encrypt_Algorithm_3_1(low, ObjID(5, 0), kKey5, kCryptMethodRC4);
    // The low three bytes of 0x105000005 are 05 00 00, the same as for 5, so both calls use one
    // key.
    Encrypt_Algorithm_3_1(high, ObjID(0x105000005LL, 0), kKey5, kCryptMethodRC4);
    EXPECT_EQ(low, high);
}

TEST(ObjectDecryptionTest, AesTakesTheIvFromTheFirstBlockAndUnpads)
{
    const std::string objectKey = AesObjectKey(kKey16, kIdBytes);
    const struct {
        const char* name;
        std::string plainPadded;
        std::string expected;
    } cases[] = {
        {"short text with its padding", "hello" + std::string(11, '\x0b'), "hello"},
        {"a whole block of padding leaves nothing", std::string(16, '\x10'), ""},
        {"full block of text then a padding block", std::string(16, 'x') + std::string(16, '\x10'),
         std::string(16, 'x')},
        {"a last byte of 0 removes nothing", std::string(31, 'y') + '\0', std::string(31, 'y') + '\0'},
        {"padding of 1", std::string(15, 'z') + '\x01', std::string(15, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = AesEncrypt(objectKey, c.plainPadded);
        // The result has the sealed length minus 16 for the IV and minus the pad: "hello" is
        // sealed as 32 bytes, and 32 - 16 - 11 = 5.
        Encrypt_Algorithm_3_1(data, kId, kKey16, kCryptMethodAES);
        EXPECT_EQ(data, c.expected);
    }
}

TEST(ObjectDecryptionTest, DamagedAesDataFailsAndStaysAsItWas)
{
    const std::string objectKey = AesObjectKey(kKey16, kIdBytes);
    const struct {
        const char* name;
        std::string data;
        std::string key;
        // The number tells which check fired, so a case cannot pass by failing for another reason.
        // The 5-byte key hashes 5 + 5 + 4 = 14 bytes, short of the 16 needed; in the bytes 03 04
        // 03 the pad is 3 and the 04 breaks the run.
        int line;
    } cases[] = {
        {"33 bytes", std::string(33, 'a'), kKey16, 112},
        {"15 bytes", std::string(15, 'a'), kKey16, 112},
        {"one block, no room for data after the IV", std::string(16, 'a'), kKey16, 120},
        {"last byte above 16", AesEncrypt(objectKey, std::string(15, 'p') + '\x11'), kKey16, 139},
        {"padding bytes differ", AesEncrypt(objectKey, std::string(13, 'p') + "\x03\x04\x03"), kKey16, 145},
        {"5-byte file key would need a 112-bit AES key", std::string(32, 'a'), kKey5, 124},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = c.data;
        EXPECT_TRUE(RaisesFrame([&] { Encrypt_Algorithm_3_1(data, kId, c.key, kCryptMethodAES); }, kDamaged,
                                kFunction, c.line));
        // Holds because DecryptAES assigns to the data only after its last check.
        EXPECT_EQ(data, c.data);
    }
}

TEST(ObjectDecryptionTest, EmptyDataStaysEmpty)
{
    // Zero is a multiple of 16, so AES gets past the first length check and returns before the
    // 32-byte minimum would raise.
    for (int method : {kCryptMethodRC4, kCryptMethodAES}) {
        SCOPED_TRACE(method);
        std::string data;
        Encrypt_Algorithm_3_1(data, kId, kKey16, method);
        EXPECT_TRUE(data.empty());
    }
}

TEST(ObjectDecryptionTest, AesRunsUnderTheScratchBufferLockAndRc4DoesNot)
{
    const std::string sealed = AesEncrypt(AesObjectKey(kKey16, kIdBytes), "hello" + std::string(11, '\x0b'));
    std::string aes = sealed;
    std::string rc4 = "plain";
    {
        ScratchBuffer held;
        // The lock is not recursive: a caller already holding it is told so
        // instead of deadlocking, and the data is untouched.
        EXPECT_TRUE(RaisesFrame([&] { Encrypt_Algorithm_3_1(aes, kId, kKey16, kCryptMethodAES); },
                                "Folian::ERR_INCONSISTENCY", "Zorvane::Folian::COS::GetBuffer", 0));
        EXPECT_EQ(aes, sealed);
        // RC4 works while the lock is held; the changed text proves that it ran.
        Encrypt_Algorithm_3_1(rc4, kId, kKey16, kCryptMethodRC4);
        EXPECT_NE(rc4, "plain");
    }
    // The buffer is released at the end of the block above, so the same bytes now decrypt.
    Encrypt_Algorithm_3_1(aes, kId, kKey16, kCryptMethodAES);
    EXPECT_EQ(aes, "hello");
}

TEST(ObjectDecryptionTest, AesDecryptsDataLargerThanAnyBlockRun)
{
    std::string plain(1 << 20, '\0');
    // The first term repeats every 256 bytes; the second adds 1 per 512, so neighbouring 512-byte
    // runs differ and a misplaced piece would show.
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i * 31 + (i >> 9));
    std::string data = AesEncrypt(AesObjectKey(kKey16, kIdBytes), plain + std::string(16, '\x10'));
    Encrypt_Algorithm_3_1(data, kId, kKey16, kCryptMethodAES);
    EXPECT_EQ(data, plain);
}

TEST(ObjectDecryptionTest, RefusesAnUnknownMethod)
{
    // 2 is the first value past the two method constants.
    std::string data = "x";
    EXPECT_TRUE(RaisesFrame([&] { Encrypt_Algorithm_3_1(data, kId, kKey16, 2); }, "Folian::ERR_WRONG_PARAM",
                            kFunction, 100));
}

} // namespace
} // namespace Zorvane::Folian::COS
