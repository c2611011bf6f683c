/*
 * Opens password-protected PDF files up to revision 4 of the standard handler and supplies their
 * file key. OnDocumentOpen checks the encryption dictionary, then tries the password through
 * Encrypt_Algorithm_3_6 as the user's and through Encrypt_Algorithm_3_7 as the owner's; the key
 * itself is hashed in Encrypt_Algorithm_3_2. A successful opening leaves the key and its length in
 * the handler, where the Get methods find them. DecryptData works with a key handed to it, so the
 * document has to be opened and the key fetched first.
 */
#include "folian/filters/StandardSecurityHandler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/filters/Md5.h"
#include "folian/filters/ObjectDecryption.h"
#include "folian/filters/Rc4.h"
#include "quelm/Format.h"
#include "quelm/Secret.h"

namespace Zorvane::Folian::COS {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::COS::StandardSecurityHandler::StandardSecurityHandler";
constexpr const char* kOnDocumentOpen = "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentOpen";
constexpr const char* kGetEncryptionKey = "Zorvane::Folian::COS::StandardSecurityHandler::GetEncryptionKey";

// ISO 32000-1, 7.6.3.3, Algorithm 2 step a.
constexpr unsigned char kPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A,
};

using Quelm::Wipe;
using Quelm::WipedString;

void Wipe(void* secret, std::size_t size) { Quelm::WipeBytes(secret, size); }

// Brings a password to exactly 32 bytes: cut if longer, else filled from the start of kPadding.
// "abc" is followed by the first 29 padding bytes, and an empty password gives the whole padding.
std::string PadPassword(const std::string& password)
{
    const std::size_t used = std::min<std::size_t>(password.size(), 32);
    std::string padded = password.substr(0, used);
    padded.append(reinterpret_cast<const char*>(kPadding), 32 - used);
    return padded;
}

// O and U as 32 bytes: a shorter value (only from a direct caller, the
// handler checks them) is zero-filled.
std::string Fixed32(const std::string& value)
{
    std::string fixed = value.substr(0, 32);
    fixed.resize(32, '\0');
    return fixed;
}

// Turns a key length in bits into bytes: 40 into 5, 128 into 16. The callers depend on the upper
// limit, since they use the result as a count into a 16-byte digest.
std::size_t KeyBytes(std::uint8_t keyLength, const char* function, int line)
{
    if (keyLength < 40 || keyLength > 128 || keyLength % 8 != 0)
        Raise(ERR_WRONG_PARAM, function, line, ToWString(keyLength));
    return keyLength / 8;
}

// Replaces the digest 50 times by the MD5 of its first n bytes (R 3 and 4).
void Rehash(std::uint8_t digest[16], std::size_t n)
{
    for (int i = 0; i < 50; ++i) {
        Md5Context context;
        Md5Init(context);
        // The digest is both input and output, so it has to be absorbed before Md5Final overwrites
        // it. With a 40-bit key only 5 of the 16 bytes feed the next round.
        Md5Update(context, digest, static_cast<std::int32_t>(n));
        Md5Final(context, digest);
    }
}

// Runs RC4 over the data under the key with each byte XORed with one value; 0 leaves the key as it
// is. The same call encrypts in Encrypt_Algorithm_3_5 and decrypts in Encrypt_Algorithm_3_7. The
// key must have 1 to 16 bytes, which KeyBytes ensures for the callers here.
void Rc4Pass(const std::string& key, unsigned char xorValue, std::string& data)
{
    std::uint8_t passKey[16];
    for (std::size_t i = 0; i < key.size(); ++i)
        passKey[i] = static_cast<std::uint8_t>(key[i]) ^ xorValue;
    Rc4State state;
    Rc4SetKey(state, passKey, static_cast<std::int32_t>(key.size()));
    Rc4Crypt(state, data.data(), data.size());
    Wipe(passKey, sizeof passKey);
    Wipe(&state, sizeof state);
}

// Key length from the crypt filter of a V 4 dictionary without a Length:
// its Length in bytes, else 128 for AESV2; 0 when the filters tell nothing.
std::uint8_t CryptFilterKeyLength(const Object& encrypt)
{
    const ObjectPtr cf = encrypt.Entries.Get("CF");
    if (!cf || cf->IsNotDictionary())
        return 0;
    for (const char* key : {"StmF", "StrF"}) {
        const ObjectPtr name = encrypt.Entries.Get(key);
        // A missing, non-name or Identity entry leads to no filter in CF, so the loop goes on from
        // StmF to StrF.
        if (!name || name->IsNotName() || name->Text == "Identity")
            continue;
        const ObjectPtr filter = cf->Entries.Get(name->Text);
        if (!filter || filter->IsNotDictionary())
            continue;
        std::int64_t bytes = 0;
        const ObjectPtr length = filter->Entries.Get("Length");
        // Length counts bytes here, so 16 becomes 128 bits and 5 becomes 40. A value outside 5 to
        // 16 is passed over, not raised, and CFM is tried next.
        if (length && length->IsNumber() && length->TryToInt(bytes) && bytes >= 5 && bytes <= 16)
            return static_cast<std::uint8_t>(bytes * 8);
        const ObjectPtr cfm = filter->Entries.Get("CFM");
        if (cfm && cfm->Text == "AESV2")
            return 128;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The algorithms

std::string Encrypt_Algorithm_3_2(const std::string& password, const std::string& firstID, std::uint8_t keyLength,
                                  std::uint8_t r, const std::string& o, std::int32_t p, bool encryptMetadata)
{
    const std::size_t n = KeyBytes(keyLength, "Zorvane::Folian::COS::Encrypt_Algorithm_3_2", 50);

    WipedString padded{PadPassword(password)};
    const std::string fixedO = Fixed32(o);
    const auto permissions = static_cast<std::uint32_t>(p);
    // P is hashed least significant byte first whatever the machine's byte order: -3904, or
    // 0xFFFFF0C0, goes in as C0 F0 FF FF.
    const std::uint8_t pBytes[4] = {
        static_cast<std::uint8_t>(permissions), static_cast<std::uint8_t>(permissions >> 8),
        static_cast<std::uint8_t>(permissions >> 16), static_cast<std::uint8_t>(permissions >> 24)};

    Md5Context context;
    Md5Init(context);
    Md5Update(context, padded.Value.data(), 32);
    Md5Update(context, fixedO.data(), 32);
    Md5Update(context, pBytes, 4);
    // Any length: some writers put IDs of other sizes, and readers hash them
    // as they stand.
    for (std::size_t done = 0; done < firstID.size(); done += 0x40000000) {
        // The length is cast to a signed 32-bit value, so the ID goes in by pieces of at most 1
        // GiB; an empty ID adds nothing.
        const std::size_t piece = std::min<std::size_t>(firstID.size() - done, 0x40000000);
        Md5Update(context, firstID.data() + done, static_cast<std::int32_t>(piece));
    }
    // Below revision 4 the flag has no effect on the key.
    if (r >= 4 && !encryptMetadata) {
        static const std::uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        Md5Update(context, kNoMetadata, 4);
    }
    std::uint8_t digest[16];
    Md5Final(context, digest);
    if (r >= 3)
        Rehash(digest, n);

    std::string key(reinterpret_cast<const char*>(digest), n);
    Wipe(digest, sizeof digest);
    Wipe(&context, sizeof context);
    return key;
}

// The U value for revision 2: the padding constant encrypted once under the file key. All 32 bytes
// depend on the key, so Encrypt_Algorithm_3_6 can compare the whole string.
std::string Encrypt_Algorithm_3_4(const std::string& password, const std::string& firstID, std::uint8_t keyLength,
                                  std::uint8_t r, const std::string& o, std::int32_t p, bool encryptMetadata)
{
    WipedString key{Encrypt_Algorithm_3_2(password, firstID, keyLength, r, o, p, encryptMetadata)};
    std::string u(reinterpret_cast<const char*>(kPadding), 32);
    Rc4Pass(key.Value, 0, u);
    return u;
}

// The U value for revisions 3 and 4: the MD5 of the padding constant and the ID, put through 20
// RC4 passes. Only these 16 bytes depend on the password; the zeros appended at the end bring the
// string to the 32 bytes of U.
std::string Encrypt_Algorithm_3_5(const std::string& password, const std::string& firstID, std::uint8_t keyLength,
                                  std::uint8_t r, const std::string& o, std::int32_t p, bool encryptMetadata)
{
    WipedString key{Encrypt_Algorithm_3_2(password, firstID, keyLength, r, o, p, encryptMetadata)};
    std::string hashInput(reinterpret_cast<const char*>(kPadding), 32);
    hashInput += firstID;
    std::string u = Md5Digest(hashInput);
    for (unsigned char i = 0; i <= 19; ++i)
        Rc4Pass(key.Value, i, u);
    u.append(16, '\0');
    return u;
}

// Tests a password as the user's by computing U from it and comparing that with the stored U. The
// file key is written only on success, so after a false a caller can go on to another password or
// key length.
bool Encrypt_Algorithm_3_6(const std::string& password, const std::string& firstID, std::uint8_t keyLength,
                           std::uint8_t r, const std::string& o, const std::string& u, std::int32_t p,
                           bool encryptMetadata, std::string& fileKey)
{
    const std::string fixedU = Fixed32(u);
    if (r == 2) {
        if (Encrypt_Algorithm_3_4(password, firstID, keyLength, r, o, p, encryptMetadata) != fixedU)
            return false;
    } else if (r >= 3) {
        const std::string computed = Encrypt_Algorithm_3_5(password, firstID, keyLength, r, o, p, encryptMetadata);
        // Only the first 16 bytes are compared, because the rest of the computed value is filler
        // and a file may hold other bytes there.
        if (computed.compare(0, 16, fixedU, 0, 16) != 0)
            return false;
    }
    // R below 2 (absent) has nothing to compare: any password opens.
    fileKey = Encrypt_Algorithm_3_2(password, firstID, keyLength, r, o, p, encryptMetadata);
    return true;
}

// Tests a password as the owner's. O is the padded user password encrypted under a key hashed from
// the owner password, so decrypting it gives a candidate user password, which
// Encrypt_Algorithm_3_6 then checks against U.
bool Encrypt_Algorithm_3_7(const std::string& password, const std::string& firstID, std::uint8_t keyLength,
                           std::uint8_t r, const std::string& o, const std::string& u, std::int32_t p,
                           bool encryptMetadata, std::string& fileKey)
{
    const std::size_t n = KeyBytes(keyLength, "Zorvane::Folian::COS::Encrypt_Algorithm_3_7", 300);

    WipedString padded{PadPassword(password)};
    std::uint8_t digest[16];
    Md5Context context;
    Md5Init(context);
    Md5Update(context, padded.Value.data(), 32);
    Md5Final(context, digest);
    // Re-hashed over the first n bytes, as for the file key: for keys
    // shorter than 128 bits that is not the whole digest.
    if (r >= 3)
        Rehash(digest, n);
    WipedString ownerKey{std::string(reinterpret_cast<const char*>(digest), n)};
    Wipe(digest, sizeof digest);

    // Decrypted in place: O goes in and the user password comes out. It already has 32 bytes, so
    // PadPassword leaves it alone further on.
    WipedString userPassword{Fixed32(o)};
    if (r >= 3) {
        // Undoes the 20 passes that made O. Each is an XOR with the keystream of its own key, so
        // all the values 0 to 19 must be used, while their order does not change the result.
        for (int i = 19; i >= 0; --i)
            Rc4Pass(ownerKey.Value, static_cast<unsigned char>(i), userPassword.Value);
    } else {
        Rc4Pass(ownerKey.Value, 0, userPassword.Value);
    }
    return Encrypt_Algorithm_3_6(userPassword.Value, firstID, keyLength, r, o, u, p, encryptMetadata, fileKey);
}

// ---------------------------------------------------------------------------
// The handler

StandardSecurityHandler::StandardSecurityHandler(const std::string& password)
{
    // PadPassword would cut a longer password, and another one with the same first 32 bytes would
    // then pass for it.
    if (password.size() > 32)
        Raise(ERR_WRONG_PARAM, kConstructor, 537, ToWString(static_cast<unsigned long long>(password.size())));
    for (std::size_t i = 0; i < password.size(); ++i) {
        // The unsigned cast matters: where char is signed, a byte such as 0xE9 would be negative
        // and wrongly count as below 0x20.
        const auto c = static_cast<unsigned char>(password[i]);
        // The position, not the byte: error data must not carry any part of
        // a password.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            Raise(ERR_WRONG_PARAM, kConstructor, 544, ToWString(static_cast<unsigned long long>(i + 1)));
    }
    password_ = password;
}

StandardSecurityHandler::~StandardSecurityHandler()
{
    Wipe(password_);
    Wipe(fileKey_);
}

// Hands out a copy of the dictionary kept by OnDocumentOpen and creates no new one. The ID must
// match because it is hashed into the key: with another ID the copied U would no longer fit the
// password.
void StandardSecurityHandler::OnDocumentCreate(Object& encrypt, int minorVersion, const std::string& firstID)
{
    if (!encrypt_ || minorVersion != minorVersion_ || firstID != firstID_)
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentCreate", 565);
    encrypt = *encrypt_;
}

void StandardSecurityHandler::OnDocumentOpen(const Object& encrypt, int minorVersion, const std::string& firstID,
                                             const std::string& /*secondID*/, std::uint8_t v)
{
    // Nothing of an earlier opening survives a failed one.
    Wipe(fileKey_);
    // Defaults for entries the dictionary may omit; Length and P replace the first two below.
    keyLength_ = 40;
    permissions_ = -3904;
    encryptMetadata_ = true;

    // 1. What OnDocumentCreate reuses.
    encrypt_ = std::make_shared<Object>(encrypt);
    minorVersion_ = minorVersion;
    firstID_ = firstID;
    const Dictionary& entries = encrypt.Entries;

    // 2. Filter.
    const ObjectPtr filter = entries.Get("Filter");
    if (!filter)
        Raise(ERR_PDF_STRUCTURE, kOnDocumentOpen, 762);
    if (filter->IsNotName())
        Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 752);
    if (filter->Text.empty())
        Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 757);

    // 3. SubFilter, from PDF 1.3 on.
    bool subFilterRead = false;
    if (minorVersion >= 3) {
        if (const ObjectPtr subFilter = entries.Get("SubFilter")) {
            if (subFilter->IsNotName())
                Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 771);
            subFilterRead = !subFilter->Text.empty();
        }
    }

    // 4. Length, before the handler's name, so that a bad Length reports
    // its own error for any handler.
    const ObjectPtr lengthObject = entries.Get("Length");
    if (lengthObject) {
        if (lengthObject->IsNotNumber())
            Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 783);
        const std::int64_t length = lengthObject->ToInt();
        // Bits here, unlike the Length of a crypt filter. The limits match those of KeyBytes, so
        // this entry cannot give the algorithms a length they refuse.
        if (length < 40 || length > 128 || length % 8 != 0)
            Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 788);
        keyLength_ = static_cast<std::uint8_t>(length);
    }

    // 5. The handler's name.
    if (filter->Text != "Standard")
        Raise(ERR_PDF_INCOMPATIBLE_SEC_HANDLER, kOnDocumentOpen, subFilterRead ? 915 : 911);

    // 6. R; revisions 5 and 6 (AES-256) are not supported.
    std::uint8_t r = 0;
    if (const ObjectPtr rObject = entries.Get("R")) {
        if (rObject->IsNotNumber())
            Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 829);
        const std::int64_t value = rObject->ToInt();
        if (value < 2 || value > 4)
            Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 834);
        r = static_cast<std::uint8_t>(value);
    }

    // 7. O and U. Both are needed whatever R says: the key is hashed from O,
    // and without U no password could be checked.
    const ObjectPtr oObject = entries.Get("O");
    if (!oObject)
        Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 839);
    if (oObject->IsNotString())
        Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 842);
    if (oObject->Text.size() != 32)
        Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 846);
    const ObjectPtr uObject = entries.Get("U");
    if (!uObject)
        Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 851);
    if (uObject->IsNotString())
        Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 854);
    if (uObject->Text.size() != 32)
        Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 858);

    // 8. P: its low 32 bits, so that an unsigned spelling reads the same.
    if (const ObjectPtr pObject = entries.Get("P")) {
        if (pObject->IsNotNumber())
            Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 866);
        // P is hashed into the key, so both spellings must give the same four bytes: 4294963392
        // and -3904 both become -3904.
        permissions_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(pObject->ToInt()));
    }

    // 9. EncryptMetadata, from PDF 1.5 on.
    bool encryptMetadata = true;
    if (minorVersion >= 5) {
        if (const ObjectPtr metadata = entries.Get("EncryptMetadata")) {
            if (!metadata->IsBoolean())
                Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 877);
            // Kept in a local for now: the member takes it only once a password fits.
            encryptMetadata = metadata->ToBoolean();
        }
    }

    // 10. R and V pair up.
    const bool paired = r == 0 || (r == 2 && v <= 1) || (r == 3 && v >= 1 && v <= 3) || (r == 4 && v == 4);
    if (!paired)
        Raise(ERR_PDF_SYNTAX, kOnDocumentOpen, 886, ToWString(static_cast<unsigned>(r)),
              ToWString(static_cast<unsigned>(v)));

    // 11. Authenticate, at each key length the dictionary may mean.
    std::vector<std::uint8_t> lengths;
    if (lengthObject) {
        lengths.push_back(keyLength_);
    } else {
        // Examples without Length: V 1 tries 40 bits alone; V 2 tries 40, then 128; V 4 tries 128
        // alone if its filter's Length is 16, and 40, then 128 if that is 5.
        const std::uint8_t fromFilter = v == 4 ? CryptFilterKeyLength(encrypt) : 0;
        lengths.push_back(fromFilter ? fromFilter : keyLength_);
        // Writers that leave Length out of a V 2 or 4 dictionary mostly mean
        // 128 bits; U confirms or refutes that, so no wrong key gets in.
        if (v >= 2 && lengths.front() != 128)
            lengths.push_back(128);
    }
    const std::string& o = oObject->Text;
    const std::string& u = uObject->Text;
    for (const std::uint8_t length : lengths) {
        WipedString key;
        // The owner test runs only if the user test fails. Either way the key is the same kind of
        // file key, and nothing records which of the two matched.
        if (Encrypt_Algorithm_3_6(password_, firstID_, length, r, o, u, permissions_, encryptMetadata, key.Value) ||
            Encrypt_Algorithm_3_7(password_, firstID_, length, r, o, u, permissions_, encryptMetadata, key.Value)) {
            // From here on the member holds the length that worked, which GetEncryptionKey
            // compares with. The swap hands the key over without another copy.
            keyLength_ = length;
            encryptMetadata_ = encryptMetadata;
            fileKey_.swap(key.Value);
            return;
        }
    }
    Raise(ERR_PDF_WRONG_PASSWORD, kOnDocumentOpen, 904);
}

// Gives the one file key for any crypt filter whose own Length, if present, agrees with the
// opening: with a 128-bit key 16 passes, while 5 raises. The caller receives a copy, which the
// destructor here does not wipe.
void StandardSecurityHandler::GetEncryptionKey(const Object& cryptFilter, std::string& key) const
{
    if (const ObjectPtr lengthObject = cryptFilter.Entries.Get("Length")) {
        if (lengthObject->IsNotNumber())
            Raise(ERR_PDF_SYNTAX, kGetEncryptionKey, 936);
        // Bytes, not bits, for this handler.
        const std::int64_t length = lengthObject->ToInt();
        if (length < 5 || length > 16)
            Raise(ERR_PDF_SYNTAX, kGetEncryptionKey, 941);
        if (length * 8 != keyLength_)
            Raise(ERR_NOT_IMPLEMENTED, kGetEncryptionKey, 952);
    }
    key = fileKey_;
}

void StandardSecurityHandler::GetDefaultEncryptionKey(std::string& key) const
{
    key = fileKey_;
}

// Uses the key passed in, not the stored one; the method must be kCryptMethodRC4 or
// kCryptMethodAES.
void StandardSecurityHandler::DecryptData(std::string& data, const ObjID& id, const std::string& key,
                                          int method) const
{
    Encrypt_Algorithm_3_1(data, id, key, method);
}

// Raises on every call: this handler decrypts through DecryptData instead.
void StandardSecurityHandler::Decrypt(const Object& /*cryptFilter*/, Object& /*object*/, const ObjID& /*id*/)
{
    Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::StandardSecurityHandler::Decrypt", 959);
}

} // namespace Zorvane::Folian::COS
