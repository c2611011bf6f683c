/*
 * Computes the AES block cipher from lookup tables that are derived at run time. The first
 * AesCipher constructed in a process fills the shared g_tables, which are only read afterwards. An
 * object then goes through SetKeySize, one of the two key schedules and the block or CBC calls, in
 * that order. ExpandKey leaves a schedule that fits EncryptBlock and SetKey one that fits
 * DecryptBlock, so an object serves one direction at a time. State columns and round keys are
 * 32-bit words with row 0 in the top byte.
 */
#include "quelm/3rd/aes/AesCipher.h"

#include <cassert>
#include <cstring>
#include <mutex>
#include <utility>

#include "quelm/Errors.h"
#include "quelm/Format.h"

namespace Zorvane::Quelm {

namespace {

// GF(2^8) with the AES polynomial x^8 + x^4 + x^3 + x + 1.
std::uint8_t GF2_8_mult(std::uint8_t a, std::uint8_t b)
{
    // Shift-and-add multiplication: a is doubled once per bit of b and XORed in where the bit is
    // set. For 0x57 * 0x13 the set bits pick 0x57, 0xAE and 0x07, whose XOR is 0xFE.
    std::uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        // The cast drops bit 8, and 0x1B, the rest of the polynomial, reduces the value when bit 7
        // was set: 0xAE becomes 0x47.
        a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
        b >>= 1;
    }
    return product;
}

std::uint8_t RotateLeft8(std::uint8_t x, int n)
{
    return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

std::uint32_t RotateRight32(std::uint32_t x, int n)
{
    // Zero is handled apart, because shifting a 32-bit value by 32 is undefined.
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

struct Tables {
    std::uint8_t inverse[256];
    std::uint8_t sbox[256];
    std::uint8_t invSbox[256];
    std::uint8_t rcon[58];
    // SubBytes + MixColumns, and InvSubBytes + InvMixColumns, per row.
    std::uint32_t enc[4][256];
    std::uint32_t dec[4][256];
    // The (inverse) S-box at each byte position, for the last round.
    std::uint32_t encLast[4][256];
    std::uint32_t decLast[4][256];
};

Tables g_tables;
bool g_tablesReady = false;
std::once_flag g_tablesOnce;

bool CheckFieldMultiplication()
{
    // The results are kept in variables because assert vanishes under NDEBUG; release builds
    // report a failure through the return value.
    const bool first = GF2_8_mult(0x57, 0x13) == 0xFE;
    const bool second = GF2_8_mult(0x01, 0x01) == 0x01;
    const bool third = GF2_8_mult(0xFF, 0x55) == 0xF8;
    assert(first && "GF2_8_mult(0x57,0x13) == 0xFE");
    assert(second && "GF2_8_mult(0x01,0x01) == 0x01");
    assert(third && "GF2_8_mult(0xFF,0x55) == 0xF8");
    return first && second && third;
}

// Tries every m until b * m is 1; b = 2 ends at m = 0x8D. Zero has no inverse and is mapped to 0,
// as the S-box requires.
bool ComputeInverses(Tables& t)
{
    t.inverse[0] = 0;
    for (int b = 1; b < 256; ++b) {
        int m = 1;
        while (m < 256 && GF2_8_mult(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(m)) != 1)
            ++m;
        if (m == 256)
            return false;
        t.inverse[b] = static_cast<std::uint8_t>(m);
    }
    return true;
}

// The affine step of AES on the inverse. Input 0 gives 0x63; input 1 gives 0x1F ^ 0x63 = 0x7C.
void ComputeSbox(Tables& t)
{
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t x = t.inverse[b];
        t.sbox[b] = static_cast<std::uint8_t>(x ^ RotateLeft8(x, 1) ^ RotateLeft8(x, 2) ^
                                              RotateLeft8(x, 3) ^ RotateLeft8(x, 4) ^ 0x63);
    }
}

// The search also checks that the S-box is a permutation: a value that no x maps to returns false.
bool ComputeInverseSbox(Tables& t)
{
    for (int v = 0; v < 256; ++v) {
        int x = 0;
        while (x < 256 && t.sbox[x] != v)
            ++x;
        if (x == 256)
            return false;
        t.invSbox[v] = static_cast<std::uint8_t>(x);
    }
    return true;
}

// Entry k holds 2^k in the field: 0x01 up to 0x80, then 0x1B and 0x36. ExpandKey reads at most the
// first ten.
void ComputeRoundConstants(Tables& t)
{
    std::uint8_t power = 1;
    for (std::uint8_t& r : t.rcon) {
        r = power;
        power = GF2_8_mult(power, 2);
    }
}

std::uint32_t Column(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    return (std::uint32_t(b0) << 24) | (std::uint32_t(b1) << 16) | (std::uint32_t(b2) << 8) | b3;
}

void ComputeLookupTables(Tables& t)
{
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = t.sbox[x];
        const std::uint8_t si = t.invSbox[x];
        // What a row 0 byte adds to its column after SubBytes and MixColumns. For x = 0, s is 0x63
        // and the word 0xC66363A5; row 1 gets it rotated to 0xA5C66363.
        const std::uint32_t enc = Column(GF2_8_mult(s, 2), s, s, GF2_8_mult(s, 3));
        const std::uint32_t dec = Column(GF2_8_mult(si, 14), GF2_8_mult(si, 9),
                                         GF2_8_mult(si, 13), GF2_8_mult(si, 11));
        for (int row = 0; row < 4; ++row) {
            t.enc[row][x] = RotateRight32(enc, 8 * row);
            t.dec[row][x] = RotateRight32(dec, 8 * row);
            t.encLast[row][x] = std::uint32_t(s) << (24 - 8 * row);
            t.decLast[row][x] = std::uint32_t(si) << (24 - 8 * row);
        }
    }
}

// The S-box needs the inverses, its inverse needs the S-box, and the lookup tables need both.
// g_tablesReady is set last, so an early return leaves it false.
void BuildTables()
{
    Tables& t = g_tables;
    if (!CheckFieldMultiplication() || !ComputeInverses(t))
        return;
    ComputeSbox(t);
    if (!ComputeInverseSbox(t))
        return;
    ComputeRoundConstants(t);
    ComputeLookupTables(t);
    g_tablesReady = true;
}

std::uint32_t Load(const std::uint8_t* p)
{
    return Column(p[0], p[1], p[2], p[3]);
}

void Store(std::uint32_t w, std::uint8_t* p)
{
    p[0] = static_cast<std::uint8_t>(w >> 24);
    p[1] = static_cast<std::uint8_t>(w >> 16);
    p[2] = static_cast<std::uint8_t>(w >> 8);
    p[3] = static_cast<std::uint8_t>(w);
}

inline std::uint8_t B0(std::uint32_t w) { return static_cast<std::uint8_t>(w >> 24); }
inline std::uint8_t B1(std::uint32_t w) { return static_cast<std::uint8_t>(w >> 16); }
inline std::uint8_t B2(std::uint32_t w) { return static_cast<std::uint8_t>(w >> 8); }
inline std::uint8_t B3(std::uint32_t w) { return static_cast<std::uint8_t>(w); }

std::uint32_t SubWord(std::uint32_t w)
{
    const std::uint8_t* s = g_tables.sbox;
    return Column(s[B0(w)], s[B1(w)], s[B2(w)], s[B3(w)]);
}

// One table lookup per state byte per round; the round count is a constant
// of each instance, so the rounds unroll.
template <int Rounds>
void EncryptRounds(const std::uint32_t* rk, const std::uint8_t* in, std::uint8_t* out)
{
    const auto& T = g_tables.enc;
    const auto& L = g_tables.encLast;
    // The whole block is read before anything is stored, so in and out may be the same 16 bytes.
    std::uint32_t s0 = Load(in) ^ rk[0], s1 = Load(in + 4) ^ rk[1];
    std::uint32_t s2 = Load(in + 8) ^ rk[2], s3 = Load(in + 12) ^ rk[3];
    for (int r = 1; r < Rounds; ++r) {
        rk += 4;
        // ShiftRows lies in the choice of source columns: row r of column c comes from column (c +
        // r) % 4, so t1 takes s1, s2, s3, s0. Every t needs the old s values, which are therefore
        // replaced only after all four.
        const std::uint32_t t0 = T[0][B0(s0)] ^ T[1][B1(s1)] ^ T[2][B2(s2)] ^ T[3][B3(s3)] ^ rk[0];
        const std::uint32_t t1 = T[0][B0(s1)] ^ T[1][B1(s2)] ^ T[2][B2(s3)] ^ T[3][B3(s0)] ^ rk[1];
        const std::uint32_t t2 = T[0][B0(s2)] ^ T[1][B1(s3)] ^ T[2][B2(s0)] ^ T[3][B3(s1)] ^ rk[2];
        const std::uint32_t t3 = T[0][B0(s3)] ^ T[1][B1(s0)] ^ T[2][B2(s1)] ^ T[3][B3(s2)] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    // The last round has no MixColumns, so these tables only put the S-box byte in its row.
    Store(L[0][B0(s0)] ^ L[1][B1(s1)] ^ L[2][B2(s2)] ^ L[3][B3(s3)] ^ rk[0], out);
    Store(L[0][B0(s1)] ^ L[1][B1(s2)] ^ L[2][B2(s3)] ^ L[3][B3(s0)] ^ rk[1], out + 4);
    Store(L[0][B0(s2)] ^ L[1][B1(s3)] ^ L[2][B2(s0)] ^ L[3][B3(s1)] ^ rk[2], out + 8);
    Store(L[0][B0(s3)] ^ L[1][B1(s0)] ^ L[2][B2(s1)] ^ L[3][B3(s2)] ^ rk[3], out + 12);
}

// The equivalent inverse cipher: the same shape as encryption, with the
// rows shifted the other way.
template <int Rounds>
void DecryptRounds(const std::uint32_t* rk, const std::uint8_t* in, std::uint8_t* out)
{
    const auto& T = g_tables.dec;
    const auto& L = g_tables.decLast;
    std::uint32_t s0 = Load(in) ^ rk[0], s1 = Load(in + 4) ^ rk[1];
    std::uint32_t s2 = Load(in + 8) ^ rk[2], s3 = Load(in + 12) ^ rk[3];
    for (int r = 1; r < Rounds; ++r) {
        rk += 4;
        // Row r now comes from column (c - r) mod 4: t0 takes s0, s3, s2, s1.
        const std::uint32_t t0 = T[0][B0(s0)] ^ T[1][B1(s3)] ^ T[2][B2(s2)] ^ T[3][B3(s1)] ^ rk[0];
        const std::uint32_t t1 = T[0][B0(s1)] ^ T[1][B1(s0)] ^ T[2][B2(s3)] ^ T[3][B3(s2)] ^ rk[1];
        const std::uint32_t t2 = T[0][B0(s2)] ^ T[1][B1(s1)] ^ T[2][B2(s0)] ^ T[3][B3(s3)] ^ rk[2];
        const std::uint32_t t3 = T[0][B0(s3)] ^ T[1][B1(s2)] ^ T[2][B2(s1)] ^ T[3][B3(s0)] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    Store(L[0][B0(s0)] ^ L[1][B1(s3)] ^ L[2][B2(s2)] ^ L[3][B3(s1)] ^ rk[0], out);
    Store(L[0][B0(s1)] ^ L[1][B1(s0)] ^ L[2][B2(s3)] ^ L[3][B3(s2)] ^ rk[1], out + 4);
    Store(L[0][B0(s2)] ^ L[1][B1(s1)] ^ L[2][B2(s0)] ^ L[3][B3(s3)] ^ rk[2], out + 8);
    Store(L[0][B0(s3)] ^ L[1][B1(s2)] ^ L[2][B2(s1)] ^ L[3][B3(s0)] ^ rk[3], out + 12);
}

void Xor16(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out)
{
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
}

} // namespace

AesCipher::AesCipher()
{
    // Constructors on other threads wait here until the build has finished. A build that returned
    // early counts as done and is not retried, so later constructors raise too.
    std::call_once(g_tablesOnce, BuildTables);
    if (!g_tablesReady)
        Raise(ErrorData(inconsistency), "Zorvane::Quelm::AesCipher::AesCipher", 118,
              ToWString("Tables failed to initialize"));
}

// Changes the sizes only and leaves the round keys as they were, so a key schedule must follow.
void AesCipher::SetKeySize(int bits)
{
    switch (bits) {
    case 128: Nb_ = 4, Nk_ = 4, Nr_ = 10; break;
    case 192: Nb_ = 4, Nk_ = 6, Nr_ = 12; break;
    case 256: Nb_ = 4, Nk_ = 8, Nr_ = 14; break;
    default: Nb_ = 0, Nk_ = 0, Nr_ = 0; break;
    }
}

void AesCipher::ExpandKey(const std::uint8_t* key)
{
    assert(Nk_ > 0 && "Nk > 0");
    // Release builds keep the check: i % Nk below must not divide by zero.
    if (Nk_ <= 0)
        Raise(ErrorData(notInitialized), "Zorvane::Quelm::AesCipher::ExpandKey", 205);
    const int words = 4 * (Nr_ + 1);
    for (int i = 0; i < Nk_; ++i)
        roundKeys_[i] = Load(key + 4 * i);
    for (int i = Nk_; i < words; ++i) {
        std::uint32_t temp = roundKeys_[i - 1];
        // Rotating right by 24 is the schedule's left rotation by one byte. With Nk = 4, word 4
        // uses rcon[0] and word 40 uses rcon[9]. Only 256-bit keys take the extra SubWord, at
        // words 12, 20 and so on.
        if (i % Nk_ == 0)
            temp = SubWord(RotateRight32(temp, 24)) ^ (std::uint32_t(g_tables.rcon[i / Nk_ - 1]) << 24);
        else if (Nk_ > 6 && i % Nk_ == 4)
            temp = SubWord(temp);
        roundKeys_[i] = roundKeys_[i - Nk_] ^ temp;
    }
}

// Rewrites the words of ExpandKey in place, so the object cannot encrypt again until ExpandKey is
// called. Round keys 0 and Nr skip InvMixColumns, as the inverse cipher uses them unmixed.
void AesCipher::SetKey(const std::uint8_t* key)
{
    ExpandKey(key);
    const auto& D = g_tables.dec;
    const std::uint8_t* s = g_tables.sbox;
    // InvMixColumns through the decryption tables: their inverse S-box
    // undoes the S-box applied here.
    for (int i = 4; i < 4 * Nr_; ++i) {
        const std::uint32_t w = roundKeys_[i];
        roundKeys_[i] = D[0][s[B0(w)]] ^ D[1][s[B1(w)]] ^ D[2][s[B2(w)]] ^ D[3][s[B3(w)]];
    }
    // Reverses the round keys but not the four words within each. With Nr = 10, round 0 trades
    // places with 10, 4 with 6, and 5 stays.
    for (int lo = 0, hi = Nr_; lo < hi; ++lo, --hi)
        for (int j = 0; j < 4; ++j)
            std::swap(roundKeys_[4 * lo + j], roundKeys_[4 * hi + j]);
}

void AesCipher::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const
{
    switch (Nr_) {
    case 10: EncryptRounds<10>(roundKeys_, in, out); break;
    case 12: EncryptRounds<12>(roundKeys_, in, out); break;
    case 14: EncryptRounds<14>(roundKeys_, in, out); break;
    default: Raise(ErrorData(notInitialized), "Zorvane::Quelm::AesCipher::EncryptBlock", 301);
    }
}

void AesCipher::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const
{
    switch (Nr_) {
    case 10: DecryptRounds<10>(roundKeys_, in, out); break;
    case 12: DecryptRounds<12>(roundKeys_, in, out); break;
    case 14: DecryptRounds<14>(roundKeys_, in, out); break;
    default: Raise(ErrorData(notInitialized), "Zorvane::Quelm::AesCipher::DecryptBlock", 341);
    }
}

// Each call starts from a zero chain, so a message split over two calls does not give the
// ciphertext of one. With blocks = 0 the key size is not checked either.
void AesCipher::EncryptCbc(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const
{
    std::uint8_t chain[16] = {};
    for (std::size_t n = 0; n < blocks; ++n, in += 16, out += 16) {
        std::uint8_t x[16];
        Xor16(in, chain, x);
        EncryptBlock(x, out);
        std::memcpy(chain, out, 16);
    }
}

void AesCipher::DecryptCbc(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const
{
    std::uint8_t previous[16] = {};
    for (std::size_t n = 0; n < blocks; ++n, in += 16, out += 16) {
        // Copied first, so that output may overwrite input.
        std::uint8_t current[16];
        std::memcpy(current, in, 16);
        std::uint8_t plain[16];
        DecryptBlock(current, plain);
        Xor16(plain, previous, out);
        // Chains the saved ciphertext, since in may already hold plaintext.
        std::memcpy(previous, current, 16);
    }
}

} // namespace Zorvane::Quelm
