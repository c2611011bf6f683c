#include "folian/filters/ObjectDecryption.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "folian/ErrorCodes.h"
#include "folian/cos/ScratchBuffer.h"
#include "folian/filters/Md5.h"
#include "folian/filters/Rc4.h"
#include "quelm/3rd/aes/AesCipher.h"
#include "quelm/Format.h"
#include "quelm/Secret.h"

namespace Zorvane::Folian::COS {

namespace {

constexpr const char* kFunction = "Zorvane::Folian::COS::Encrypt_Algorithm_3_1";

// The hash input of the object key: the file key, the three low bytes of
// the object number and the two bytes of the generation, least significant
// first, and "sAlT" for AES.
std::string ObjectKeyInput(const std::string& key, const ObjID& id, bool aes)
{
    // Room for all of it first: growing would free a copy of the key unwiped.
    std::string input;
    input.reserve(key.size() + 9);
    input = key;
    const auto number = static_cast<std::uint64_t>(id.Number);
    input.push_back(static_cast<char>(number & 0xFF));
    input.push_back(static_cast<char>((number >> 8) & 0xFF));
    input.push_back(static_cast<char>((number >> 16) & 0xFF));
    input.push_back(static_cast<char>(id.Generation & 0xFF));
    input.push_back(static_cast<char>(id.Generation >> 8));
    if (aes)
        input.append("sAlT", 4);
    return input;
}

void DecryptRC4(std::string& data, const std::string& key, const ObjID& id)
{
    if (data.empty())
        return;
    // The object key, its hash input and the key schedule are secrets like
    // the file key.
    const Quelm::WipedString input{ObjectKeyInput(key, id, false)};
    const Quelm::WipedString digest{Md5Digest(input.Value)};
    const std::size_t keyLength = std::min<std::size_t>(key.size() + 5, 16);
    Rc4State state;
    Rc4SetKey(state, digest.Value.data(), static_cast<std::int32_t>(keyLength));
    Rc4Crypt(state, data.data(), data.size());
    Quelm::WipeBytes(&state, sizeof state);
}

void DecryptAES(std::string& data, const std::string& key, const ObjID& id)
{
    const std::size_t length = data.size();
    if (length % 16 != 0)
        Raise(ERR_PDF_OBJECT_DAMAGED, kFunction, 112);
    if (length == 0)
        return;
    // One block of IV and at least one of ciphertext.
    if (length < 32)
        Raise(ERR_PDF_OBJECT_DAMAGED, kFunction, 120);

    const Quelm::WipedString input{ObjectKeyInput(key, id, true)};
    // A 5- or 6-byte file key would ask for a 112- or 120-bit AES key, which
    // AES does not have; AESV2 is always 128-bit in practice.
    if (input.Value.size() < 16)
        Raise(ERR_PDF_OBJECT_DAMAGED, kFunction, 124);
    const Quelm::WipedString digest{Md5Digest(input.Value)};

    // The buffer's lock also guards the cipher's one-time table set-up.
    ScratchBuffer buffer;
    std::uint8_t* out = buffer.Ensure(length);
    {
        Quelm::AesCipher cipher;
        cipher.SetKeySize(128);
        cipher.SetKey(reinterpret_cast<const std::uint8_t*>(digest.Value.data()));
        // The first block is the IV: its output is dropped, and block 2 is
        // chained to it.
        cipher.DecryptCbc(reinterpret_cast<const std::uint8_t*>(data.data()), out, length / 16);
        // The key schedule is the object key in another form.
        static_assert(std::is_trivially_destructible_v<Quelm::AesCipher>);
        Quelm::WipeBytes(&cipher, sizeof cipher);
    }

    // Lenient unpadding: a last byte of 0 removes nothing.
    const std::uint8_t pad = out[length - 1];
    if (pad > 16)
        Raise(ERR_PDF_OBJECT_DAMAGED, kFunction, 139);
    for (std::size_t i = 1; i < pad; ++i)
        if (out[length - 1 - i] != pad)
            Raise(ERR_PDF_OBJECT_DAMAGED, kFunction, 145);

    data.assign(reinterpret_cast<const char*>(out) + 16, length - 16 - pad);
}

} // namespace

void Encrypt_Algorithm_3_1(std::string& data, const ObjID& id, const std::string& key, int method)
{
    switch (method) {
    case kCryptMethodRC4:
        DecryptRC4(data, key, id);
        break;
    case kCryptMethodAES:
        DecryptAES(data, key, id);
        break;
    default:
        Raise(ERR_WRONG_PARAM, kFunction, 100, ToWString(method));
    }
}

} // namespace Zorvane::Folian::COS
