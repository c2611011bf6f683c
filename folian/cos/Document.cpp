#include "folian/cos/Document.h"

#include <algorithm>
#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/cos/SecurityHandler.h"
#include "folian/cos/TempFile.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::COS {

Document::DocumentID::~DocumentID()
{
    if (Value > 0)
        ReleaseDocumentID(Value);
}

Document::Document(IO::StreamPtr stream, std::shared_ptr<SecurityHandler> handler, void* owner, Options options)
    : stream_(std::move(stream)), handler_(std::move(handler)), owner_(owner), options_(options)
{
    if (!stream_ || stream_->GetSize() == 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Document::Document", 317);
    // Given back by the member's destructor, also when this constructor
    // raises below.
    documentID_.Value = COS::GetDocumentID();

    // The header may stand anywhere; offsets in the file are used as they
    // are, never shifted by its position.
    const std::int64_t header = stream_->FindString("%PDF-", 0, -1, 0);
    if (header < 0)
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::Document", 336);
    std::string version;
    if (stream_->GetSize() - (header + 5) < 3)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::Document", 347);
    stream_->GetChars(header + 5, 3, version);
    if (version[0] != '1' || version[1] != '.')
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::Document", 347);
    const int headerVersion = GetVersionInt(version);

    CRTLoad();
    if (!rootID_.IsValid())
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::Document", 358);

    // A catalog inside an object stream of an encrypted file can only be
    // read once the object stream can be decrypted, so its Version waits
    // for the handler. The handler loses nothing by it: object streams come
    // with cross-reference streams, so the version is 5 or more already.
    const CRTEntry* root = FindObjEntry(rootID_);
    const bool catalogLater = encrypt_ && root && root->ObjStmNumber != 0;
    if (catalogLater)
        minorVersion_ = headerVersion;
    else
        SettleMinorVersion(headerVersion);
    if (crtStreamLoaded_ && minorVersion_ < 5)
        minorVersion_ = 5;

    if (encrypt_)
        SetUpDecryption();
    if (catalogLater) {
        SettleMinorVersion(headerVersion);
        if (minorVersion_ < 5)
            minorVersion_ = 5;
    }

    // Reading the reserved id later yields the default Info dictionary.
    if (!infoID_.IsValid())
        infoID_ = CRTGetFreeEntry(options_.ReuseFreeEntries);
}

Document::~Document() = default;

int Document::GetVersionInt(const std::string& text)
{
    if (text.size() == 3 && text[0] == '1' && text[1] == '.' && text[2] >= '0' && text[2] <= '7')
        return text[2] - '0';
    Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Document::GetVersionInt", 3410, ToWString(text));
}

void Document::SettleMinorVersion(int headerVersion)
{
    minorVersion_ = headerVersion;
    if (headerVersion < 4)
        return;
    // Syntax only and without decryption: the catalog's strings are neither
    // needed nor decryptable before the handler is set up.
    const ObjectPtr root = ReadIndirectObjectInternal(rootID_, true, true, false);
    ObjectPtr version = root->Entries.Get("Version");
    if (version && version->IsReference())
        version = ReadIndirectObjectInternal(version->ID, false, true, false);
    if (version && version->IsName())
        minorVersion_ = std::max(GetVersionInt(version->Text), headerVersion);
}

void Document::SetUpDecryption()
{
    if (!handler_)
        Raise(ERR_PDF_NO_SEC_HANDLER, "Zorvane::Folian::COS::Document::Document", 415);
    // The Encrypt dictionary itself is never decrypted; its number is
    // excluded, so it is read with excluded numbers allowed.
    ObjectPtr dictionary = encrypt_;
    if (dictionary->IsReference())
        dictionary = ReadIndirectObjectInternal(dictionary->ID, true, false, false);

    const Dictionary& entries = dictionary->Entries;
    if (const ObjectPtr v = entries.Get("V")) {
        std::int64_t value = 0;
        if (!v->IsNumber())
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::Document", 468);
        if (!v->TryToInt(value) || value < 1 || value > 4)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::Document", 473);
        v_ = static_cast<std::uint8_t>(value);
    }
    if (v_ == 4) {
        if (const ObjectPtr cf = entries.Get("CF")) {
            if (!cf->IsDictionary())
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::Document", 512);
            cryptFilters_ = cf;
        }
        if (const ObjectPtr stmF = entries.Get("StmF")) {
            if (!stmF->IsName())
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::Document", 520);
            stmF_ = stmF->Text;
        }
        if (const ObjectPtr strF = entries.Get("StrF")) {
            if (!strF->IsName())
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::Document", 528);
            strF_ = strF->Text;
        }
        eff_ = stmF_;
        if (const ObjectPtr eff = entries.Get("EFF")) {
            if (!eff->IsName())
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::Document", 536);
            eff_ = eff->Text;
        }
        if (eff_ != stmF_)
            Raise(ERR_NOT_IMPLEMENTED, "Zorvane::Folian::COS::Document::Document", 548);
    }

    handler_->OnDocumentOpen(*dictionary, minorVersion_, firstID_, secondID_, v_);
    // EncryptMetadata false: the producer wrote the Metadata stream in the
    // clear, so decrypting it would garble it.
    encryptMetadata_ = handler_->EncryptsMetadata();
    if (v_ != 4)
        handler_->GetDefaultEncryptionKey(defaultKey_.Value);
}

} // namespace Zorvane::Folian::COS
