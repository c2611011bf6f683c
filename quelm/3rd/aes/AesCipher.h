#pragma once

#include <cstddef>
#include <cstdint>

namespace Zorvane::Quelm {

// AES (FIPS-197): 128-bit blocks, 128-, 192- and 256-bit keys, and CBC with
// an all-zero initial chaining value. Blocks and keys are byte strings in
// FIPS-197 byte order. The lookup tables are computed once per process, on
// the first construction; an object is used by one thread at a time and
// allocates nothing.
//
// Typical decryption: SetKeySize(128), SetKey(key), DecryptCbc(...).
class AesCipher {
public:
    // Raises "Quelm::inconsistency" when the tables fail their self-test.
    AesCipher();

    // 128, 192 or 256; any other value leaves Nb, Nk and Nr at 0, and the
    // cipher must then not be keyed.
    void SetKeySize(int bits);

    // Key schedule for encryption from 4 * Nk key bytes. A valid key size
    // must have been set.
    void ExpandKey(const std::uint8_t* key);
    // Key schedule of the equivalent inverse cipher, for decryption.
    void SetKey(const std::uint8_t* key);

    // Raise "Quelm::notInitialized" when no valid key size is set.
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

    // CBC over `blocks` 16-byte blocks, chaining from 16 zero bytes. A caller
    // whose data begins with an IV decrypts it as the first block and drops
    // the first output block. Input and output may be the same buffer.
    void EncryptCbc(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;
    void DecryptCbc(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;

    int Nb() const { return Nb_; }
    int Nk() const { return Nk_; }
    int Nr() const { return Nr_; }

private:
    static constexpr int kMaxRoundKeyWords = 4 * (14 + 1);

    std::int32_t Nb_ = 0;
    std::int32_t Nk_ = 0;
    std::int32_t Nr_ = 0;
    std::uint32_t roundKeys_[kMaxRoundKeyWords] = {};
};

} // namespace Zorvane::Quelm
