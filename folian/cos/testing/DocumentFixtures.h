#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folian/cos/Document.h"
#include "folian/cos/SecurityHandler.h"
#include "folian/cos/Stream.h"
#include "folian/cos/StreamDecoder.h"

namespace Zorvane::Folian::COS::Testing {

// Writes a small PDF as text, keeping each object's offset, so that a test
// spells out the file it means and leaves offsets and /Length to the
// helper. Damage is then done to Text() in plain view.
class PdfText {
public:
    explicit PdfText(std::string header = "%PDF-1.4\n");

    PdfText& Raw(const std::string& text);
    // "n g obj\n" body "\nendobj\n".
    PdfText& Obj(std::int64_t number, const std::string& body, int generation = 0);
    // A stream object: the dictionary's entries (without << >> and
    // without Length, which is added) and the raw data.
    PdfText& Stream(std::int64_t number, const std::string& entries, const std::string& data, int generation = 0);
    // An object stream without filter holding (number, body) in order; its
    // objects are remembered for XRefStream.
    PdfText& ObjStm(std::int64_t number, const std::vector<std::pair<std::int64_t, std::string>>& objects,
                    const std::string& extraEntries = {});
    // A classic table of one subsection 0..highest over the objects written
    // so far (or only `numbers`); numbers without an object are free rows.
    PdfText& XRef(const std::vector<std::int64_t>& numbers = {});
    PdfText& Trailer(const std::string& entries);
    PdfText& StartXRef(std::int64_t offset);
    // At the last table or cross-reference stream written.
    PdfText& StartXRef();
    // A cross-reference stream (W [1 4 2], no filter) over every object
    // written so far, itself and the compressed ones included, with the
    // extra entries (Root, Prev ...) in its dictionary.
    PdfText& XRefStream(std::int64_t number, const std::string& extraEntries);

    std::int64_t Offset(std::int64_t number) const;
    std::int64_t LastXRef() const { return lastXRef_; }
    std::int64_t Size() const { return static_cast<std::int64_t>(text_.size()); }
    const std::string& Text() const { return text_; }

    // One 20-byte classic row.
    static std::string Row(std::int64_t offset, int generation, char kind);
    // One binary cross-reference stream row of the given widths.
    static std::string StreamRow(const std::vector<int>& widths, const std::vector<std::uint64_t>& fields);

private:
    std::string text_;
    std::map<std::int64_t, std::pair<std::int64_t, int>> offsets_;        // number -> offset, gen
    std::map<std::int64_t, std::pair<std::int64_t, std::uint32_t>> compressed_; // number -> stream, index
    std::int64_t lastXRef_ = -1;
};

// A read-only stream that owns its bytes.
IO::StreamPtr MakeStream(std::string bytes);

std::unique_ptr<Document> OpenDocument(const std::string& bytes, std::shared_ptr<SecurityHandler> handler = {},
                                       Document::Options options = {});

// A short text of an object read from the document, for expectations.
std::string DumpObject(Document& document, const ObjID& id);

// The bytes XOR-ed with k: what FakeSecurityHandler's "decryption" undoes.
std::string Xor(std::string bytes, char k);
// The bytes as a PDF hex string <...>.
std::string Hex(const std::string& bytes);

// A handler that records what the document asks of it. Its "decryption"
// XORs every byte with 1 (RC4) or 2 (AES) and logs the call; Decrypt (CFM
// None) prefixes "none:".
class FakeSecurityHandler : public SecurityHandler {
public:
    struct Call {
        ObjID ID;
        std::string Key;
        int Method;
        std::string Data; // as given, before the XOR
    };

    void OnDocumentCreate(Object&, int, const std::string&) override {}
    void OnDocumentOpen(const Object& encrypt, int minorVersion, const std::string& firstID,
                        const std::string& secondID, std::uint8_t v) override;
    void GetEncryptionKey(const Object& cryptFilter, std::string& key) const override;
    void GetDefaultEncryptionKey(std::string& key) const override { key = "default"; }
    void Decrypt(const Object& cryptFilter, Object& object, const ObjID& id) override;
    void DecryptData(std::string& data, const ObjID& id, const std::string& key, int method) const override;
    bool EncryptsMetadata() const override { return EncryptMetadata; }

    bool EncryptMetadata = true;
    bool RefusePassword = false;
    // What OnDocumentOpen received.
    std::string Encrypt;
    int MinorVersion = -1;
    std::string FirstID, SecondID;
    int V = -1;
    mutable std::vector<Call> Calls;
    mutable int KeyRequests = 0;
};

// A stand-in for the filters layer, registered for its lifetime: the one
// filter "Reverse" reverses the data; every other name raises
// "Folian::ERR_PDF_SYNTAX". Counts the streams it decodes.
class ReverseDecoder : public StreamDecoder {
public:
    ReverseDecoder();
    ~ReverseDecoder();
    ReverseDecoder(const ReverseDecoder&) = delete;
    ReverseDecoder& operator=(const ReverseDecoder&) = delete;

    bool DecodeStream(Object& stream, ObjectSource* source) const override;

    mutable int Decoded = 0;

private:
    const StreamDecoder* previous_;
};

// A stand-in for the filters layer that fails every stream with a filter,
// registered for its lifetime: it raises one frame of the code given
// ("Zorvane::Folian::COS::Testing::FailingDecoder::DecodeStream" line 1),
// or throws std::bad_alloc when the code is empty. Injects the failures a
// reader must tell apart: damage, and memory or state going wrong.
class FailingDecoder : public StreamDecoder {
public:
    explicit FailingDecoder(std::string code);
    ~FailingDecoder();
    FailingDecoder(const FailingDecoder&) = delete;
    FailingDecoder& operator=(const FailingDecoder&) = delete;

    bool DecodeStream(Object& stream, ObjectSource* source) const override;

private:
    std::string code_;
    const StreamDecoder* previous_;
};

} // namespace Zorvane::Folian::COS::Testing
