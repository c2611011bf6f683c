/*
 * Checks Rc4SetKey and Rc4Crypt against published keystreams, then their behaviour as a pair. The
 * vectors in kVectors are compared at their offsets within one long run of encrypted zeros; the
 * other tests cover a stream split over two calls, a round trip under one key and the refusal of
 * an empty key.
 */
#include "folian/filters/Rc4.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;

// Two digits make one byte; an odd last digit would be dropped.
std::vector<std::uint8_t> Rc4FromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

struct Sample {
    // Position in bytes from the start of the keystream; the 16 bytes found there are compared.
    std::size_t offset;
    const char* keystream;
};

// RFC 6229, section 2: the keystream of the keys 0x0102...; the 40- and
// 128-bit keys are the lengths of PDF's file keys, the 80-bit one the object
// key of a 40-bit file key.
const struct {
    const char* name;
    const char* key;
    std::vector<Sample> samples;
} kVectors[] = {
    {"40-bit key",
     "0102030405",
     {{0x0000, "b2396305f03dc027ccc3524a0a1118a8"},
      {0x0010, "6982944f18fc82d589c403a47a0d0919"},
      {0x00f0, "28cb1132c96ce286421dcaadb8b69eae"},
      {0x0100, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {0x01f0, "42b7d0cdd918a8a33dd51781c81f4041"},
      {0x0200, "6459844432a7da923cfb3eb4980661f6"},
      {0x03f0, "45129048e6a0ed0b56b490338f078da5"},
      {0x0400, "30abbcc7c20b01609f23ee2d5f6bb7df"},
      {0x0ff0, "068326a2118416d21f9d04b2cd1ca050"},
      {0x1000, "ff25b58995996707e51fbdf08b34d875"}}},
    {"80-bit key",
     "0102030405060708090a",
     {{0x0000, "ede3b04643e586cc907dc21851709902"},
      {0x0010, "03516ba78f413beb223aa5d4d2df6711"},
      {0x0ff0, "1f135ed14ce60a91369d2322bef25e3c"},
      {0x1000, "08b6be45124a43e2eb77953f84dc8553"}}},
    {"128-bit key",
     "0102030405060708090a0b0c0d0e0f10",
     {{0x0000, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {0x0010, "5248c4959014126a6e8a84f11d1a9e1c"},
      {0x00f0, "065902e4b620f6cc36c8589f66432f2b"},
      {0x0100, "d39d566bc6bce3010768151549f3873f"},
      {0x05f0, "b40110c4190b5622a96116b0017ed297"},
      {0x0ff0, "ff38265c1642c1abe8d3c2fe5e572bf8"},
      {0x1000, "a36a4c301ae8ac13610ccbc12256cacc"}}},
};

TEST(Rc4Test, KeystreamMatchesRfc6229)
{
    for (const auto& v : kVectors) {
        SCOPED_TRACE(v.name);
        const std::vector<std::uint8_t> key = Rc4FromHex(v.key);
        // Zeros XORed with the keystream give the keystream itself. 0x1010 bytes are just enough
        // for the last sample, 16 bytes at 0x1000.
        std::vector<std::uint8_t> stream(0x1010, 0);
        Rc4State state;
        Rc4SetKey(state, key.data(), static_cast<std::int32_t>(key.size()));
        Rc4Crypt(state, stream.data(), stream.size());
        for (const Sample& s : v.samples) {
            SCOPED_TRACE(s.offset);
            const std::vector<std::uint8_t> expected = Rc4FromHex(s.keystream);
            EXPECT_EQ(std::vector<std::uint8_t>(stream.begin() + s.offset, stream.begin() + s.offset + 16), expected);
        }
    }
}

TEST(Rc4Test, ContinuesTheKeystreamAcrossCalls)
{
    const std::vector<std::uint8_t> key = Rc4FromHex("0102030405");
    std::vector<std::uint8_t> whole(300, 0), pieces(300, 0);
    Rc4State state;
    Rc4SetKey(state, key.data(), 5);
    Rc4Crypt(state, whole.data(), whole.size());
    // Setting the key again puts X, Y and S back to the start; without it the second run would
    // continue after byte 300.
    Rc4SetKey(state, key.data(), 5);
    // 17 and 283 make 300, and the second call must resume at keystream byte 17 from the stored
    // state.
    Rc4Crypt(state, pieces.data(), 17);
    Rc4Crypt(state, pieces.data() + 17, 283);
    EXPECT_EQ(whole, pieces);
}

TEST(Rc4Test, TheSameKeyRestoresTheInput)
{
    const std::string plain = "The quick brown fox jumps over the lazy dog";
    std::string data = plain;
    Rc4State state;
    Rc4SetKey(state, "Secret", 6);
    Rc4Crypt(state, data.data(), data.size());
    EXPECT_NE(data, plain);
    // A fresh schedule makes the second pass XOR the same keystream, which cancels the first.
    Rc4SetKey(state, "Secret", 6);
    Rc4Crypt(state, data.data(), data.size());
    EXPECT_EQ(data, plain);
}

TEST(Rc4Test, RefusesAnEmptyKey)
{
    Rc4State state;
    // Length 0 is refused before the key bytes are read.
    EXPECT_TRUE(RaisesFrame([&] { Rc4SetKey(state, "", 0); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Rc4SetKey", 14));
}

} // namespace
} // namespace Zorvane::Folian::COS
