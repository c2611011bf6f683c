#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "folian/cos/SecurityHandler.h"

namespace Zorvane::Folian::COS {

// The standard security handler, revisions 2 to 4 (RC4 with 40- to 128-bit
// keys, crypt filters V2 and AESV2). It only opens documents, authenticating
// the password first as the user's and then as the owner's, and enforces no
// permission. The password and the file key never leave the handler except
// as the key handed to the document, and are wiped when it goes.
class StandardSecurityHandler : public SecurityHandler {
public:
    // The password's bytes exactly as given. More than 32 bytes raises
    // "Folian::ERR_WRONG_PARAM" with the length as Data1; a byte below 0x20
    // or from 0x7F to 0x9F raises it with the byte's position (counted from
    // 1) as Data1, never the byte itself.
    explicit StandardSecurityHandler(const std::string& password);
    ~StandardSecurityHandler() override;

    // A deep copy of the opened document's Encrypt dictionary when the minor
    // version and first ID are the opened ones; otherwise
    // "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION" (no owner password to build a
    // new one from).
    void OnDocumentCreate(Object& encrypt, int minorVersion, const std::string& firstID) override;
    // Checks the Encrypt dictionary, then authenticates. Without a top-level
    // Length, a V 4 dictionary takes the key length of its StmF (or StrF)
    // crypt filter, 128 for AESV2; a V 2 to 4 dictionary whose password does
    // not match at that length is tried at 128 bits too, the length U shows
    // the writer used. A first ID of any length is used as it is. Neither
    // password matching raises "Folian::ERR_PDF_WRONG_PASSWORD"; the file key
    // then stays empty.
    void OnDocumentOpen(const Object& encrypt, int minorVersion, const std::string& firstID,
                        const std::string& secondID, std::uint8_t v) override;
    // The file key, after checking the filter's Length (bytes, 5 to 16,
    // matching the file key's length).
    void GetEncryptionKey(const Object& cryptFilter, std::string& key) const override;
    void GetDefaultEncryptionKey(std::string& key) const override;
    // Crypt filters with CFM None are not supported: always raises
    // "Folian::ERR_PDF_STRUCTURE".
    void Decrypt(const Object& cryptFilter, Object& object, const ObjID& id) override;
    // Encrypt_Algorithm_3_1 (ObjectDecryption.h).
    void DecryptData(std::string& data, const ObjID& id, const std::string& key, int method) const override;
    bool EncryptsMetadata() const override { return encryptMetadata_; }

    std::uint8_t GetKeyLength() const { return keyLength_; }
    std::int32_t GetPermissions() const { return permissions_; }

private:
    std::string password_;
    std::uint8_t keyLength_ = 40; // bits
    std::string fileKey_;
    std::int32_t permissions_ = -3904;
    std::shared_ptr<Object> encrypt_;
    int minorVersion_ = 0;
    std::string firstID_;
    bool encryptMetadata_ = true;
};

// The algorithms of the standard handler (ISO 32000-1, 7.6.3). Each takes
// the password's bytes, the first ID, the key length in bits (40 to 128, a
// multiple of 8, else "Folian::ERR_WRONG_PARAM"), R, O and (for the checks)
// U as 32-byte strings, P and EncryptMetadata. R 0 (absent) derives as R 2.

// The file key.
std::string Encrypt_Algorithm_3_2(const std::string& password, const std::string& firstID, std::uint8_t keyLength,
                                  std::uint8_t r, const std::string& o, std::int32_t p, bool encryptMetadata);
// U for R 2.
std::string Encrypt_Algorithm_3_4(const std::string& password, const std::string& firstID, std::uint8_t keyLength,
                                  std::uint8_t r, const std::string& o, std::int32_t p, bool encryptMetadata);
// U for R 3 and 4.
std::string Encrypt_Algorithm_3_5(const std::string& password, const std::string& firstID, std::uint8_t keyLength,
                                  std::uint8_t r, const std::string& o, std::int32_t p, bool encryptMetadata);
// User password check; true sets fileKey. R below 2 accepts any password.
bool Encrypt_Algorithm_3_6(const std::string& password, const std::string& firstID, std::uint8_t keyLength,
                           std::uint8_t r, const std::string& o, const std::string& u, std::int32_t p,
                           bool encryptMetadata, std::string& fileKey);
// Owner password check; true sets fileKey to the key of the user password
// recovered from O.
bool Encrypt_Algorithm_3_7(const std::string& password, const std::string& firstID, std::uint8_t keyLength,
                           std::uint8_t r, const std::string& o, const std::string& u, std::int32_t p,
                           bool encryptMetadata, std::string& fileKey);

} // namespace Zorvane::Folian::COS
