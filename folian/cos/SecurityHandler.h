#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "folian/cos/ObjID.h"

namespace Zorvane::Folian::COS {

class Object;

// What the low-level document asks of the handler of an encrypted file. The
// document calls OnDocumentOpen once while it is being constructed, before
// it is shared; afterwards only the const getters run, from whichever thread
// reads the document's objects. The engine and the document share one
// handler per document.
class SecurityHandler {
public:
    SecurityHandler() = default;
    SecurityHandler(const SecurityHandler&) = delete;
    SecurityHandler& operator=(const SecurityHandler&) = delete;
    virtual ~SecurityHandler() = default;

    // Fills `encrypt` with the Encrypt dictionary for a document being
    // written with this minor version and first ID.
    virtual void OnDocumentCreate(Object& encrypt, int minorVersion, const std::string& firstID) = 0;
    // Validates the Encrypt dictionary (kind Dictionary), authenticates and
    // keeps the file key. `v` is the dictionary's V as the document read it
    // (0 when absent); the IDs are the trailer's ID strings, empty when
    // absent. Raises on every failure, a wrong password included.
    virtual void OnDocumentOpen(const Object& encrypt, int minorVersion, const std::string& firstID,
                                const std::string& secondID, std::uint8_t v) = 0;
    // The key for strings and streams under this crypt filter dictionary.
    virtual void GetEncryptionKey(const Object& cryptFilter, std::string& key) const = 0;
    // The key for documents whose V is not 4.
    virtual void GetDefaultEncryptionKey(std::string& key) const = 0;
    // Decrypts `object` in place for a crypt filter whose CFM is None.
    virtual void Decrypt(const Object& cryptFilter, Object& object, const ObjID& id) = 0;

    // Decrypts one string or stream body of object `id` in place under `key`
    // (the default key or a crypt filter's), method 0 RC4 or 1 AES, as
    // Algorithm 3.1 does; the document calls this because the cipher code
    // lives in the layer above. Raises for damaged AES data.
    virtual void DecryptData(std::string& data, const ObjID& id, const std::string& key, int method) const = 0;

    // False when the opened document keeps its Metadata stream in the clear
    // (EncryptMetadata false), so the document must not decrypt that stream.
    virtual bool EncryptsMetadata() const { return true; }
};

using SecurityHandlerPtr = std::shared_ptr<SecurityHandler>;

} // namespace Zorvane::Folian::COS
