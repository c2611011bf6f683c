#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "folian/cos/CRTEntry.h"
#include "folian/cos/ObjID.h"
#include "folian/cos/ObjectSource.h"
#include "folian/cos/Stream.h"
#include "quelm/Errors.h"
#include "quelm/Secret.h"

namespace Zorvane::Folian::IO {
class TempFile;
}

namespace Zorvane::Folian::COS {

class Object;
class Reader;
class SecurityHandler;
using ObjectPtr = std::shared_ptr<Object>;

// The low-level view of one PDF file. The constructor opens it: header and
// version, the cross-reference data along the Prev chain (classic tables,
// cross-reference streams, hybrid files), rebuilt by a scan of the file when
// a section cannot be loaded, the trailer values and the decryption set-up.
// Afterwards it serves indirect objects by id, from the file or from object
// streams (decoded once and kept in a small cache of temporary files),
// cleared of dangling references and decrypted.
//
// Used by one thread at a time; takes no lock of its own. Entry lookups go
// through an index (a hash while loading; afterwards a direct index by
// number, or a search of the sorted entries when the numbers are sparse).
class Document : public ObjectSource {
public:
    // The four-byte options record; the typed document passes {1, 1, 200, 0}.
    struct Options {
        bool CacheObjectStreams = true;
        // Lets CRTGetFreeEntry reuse free entries once the number space is
        // exhausted.
        bool ReuseFreeEntries = true;
        std::uint8_t Reserved2 = 200;
        std::uint8_t Reserved3 = 0;
    };

    // An undo step: the state, before the change, of each entry changed by
    // a hand-out while the step was the newest.
    using Step = std::vector<CRTEntry>;

    // One object stream's decoded data with First and the header pairs
    // parsed so far, so that each pair is read once however many of its
    // objects are read. A cached one keeps the data in a temporary file
    // ("osm", "cos") and carries the access stamp; an uncached one keeps it
    // in memory.
    class ObjectStream {
    public:
        // The cached form, in a new temporary file or in `reuse` (emptied
        // first). Raises "Folian::ERR_WRONG_PARAM" for number 0; failures
        // of the temporary file pass through.
        ObjectStream(std::int64_t number, const std::string& data, std::int64_t first, std::uint64_t stamp,
                     std::shared_ptr<IO::TempFile> reuse = {});
        // The uncached form, over the data itself.
        ObjectStream(std::int64_t number, std::string&& data, std::int64_t first);
        ~ObjectStream();
        ObjectStream(const ObjectStream&) = delete;
        ObjectStream& operator=(const ObjectStream&) = delete;

        struct Pair {
            bool NumberValid = false;
            std::int64_t ObjectNumber = 0;
            bool OffsetValid = false;
            std::int64_t Offset = 0;
            std::string OffsetText;
        };

        std::int64_t Number;
        std::shared_ptr<IO::TempFile> File;
        std::int64_t First;
        std::uint64_t Stamp = 0;

        std::string Memory;
        IO::StreamPtr Data;
        std::vector<Pair> Pairs;
        bool PairsEnded = false;
        Quelm::Errors PairsError; // what ended the pairs
        // Object number -> pair, built when an index misses.
        bool PairsIndexed = false;
        std::unordered_map<std::int64_t, std::size_t> PairByNumber;
        std::unique_ptr<Reader> PairReader;
        std::unique_ptr<Reader> ObjectReader;
        // Set while one of its objects is being read, so that a nested read
        // never moves the readers under that read.
        bool Busy = false;
    };

    // Opens the file (see the class comment); every failure raises and no
    // document remains: an empty stream or one of size 0
    // ("Folian::ERR_WRONG_PARAM"), no "%PDF-" ("Folian::ERR_PDF_STRUCTURE"),
    // a header version that does not start "1." ("Folian::ERR_PDF_SYNTAX",
    // so PDF 2.0 is refused) or is not "1.0" to "1.7" (GetVersionInt's
    // error), no valid Root even after the repair
    // ("Folian::ERR_PDF_STRUCTURE"), an Encrypt entry without a handler
    // ("Folian::ERR_PDF_NO_SEC_HANDLER") or with bad V, CF, StmF, StrF, EFF;
    // the handler's errors (a wrong password) pass through. The owner
    // pointer is kept for the owner only.
    Document(IO::StreamPtr stream, std::shared_ptr<SecurityHandler> handler, void* owner, Options options);
    // Gives the document id back; the cached object streams' files go.
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The minor version that "1.0" ... "1.7" name; any other text raises
    // "Folian::ERR_WRONG_PARAM" with the text as Data1.
    static int GetVersionInt(const std::string& text);

    // ReadIndirectObjectByID.
    ObjectPtr GetIndirectObject(const ObjID& id) override;

    // The object, new at each call, decrypted and without dangling
    // references. When reading fails for the Root id the default catalog is
    // returned, for the Info id the default Info dictionary; other failures
    // pass through.
    ObjectPtr ReadIndirectObjectByID(const ObjID& id);
    // The same for a look at the object's kind and dictionary: a stream's
    // data is found as that read finds it (the same errors) but not copied,
    // so the stream comes back empty. In an encrypted document, or inside
    // an object stream, the stream keeps its data, so that every error of
    // the full read stays.
    ObjectPtr PeekIndirectObjectByID(const ObjID& id);
    // ReadIndirectObjectByID of the target; an object that is not a
    // Reference raises "Folian::ERR_WRONG_PARAM" with its kind number.
    ObjectPtr ReadIndirectObject(const Object& reference);
    // The reading procedure itself: excludedAllowed admits object streams,
    // cross-reference streams and the Encrypt dictionary; syntaxOnly leaves
    // strings and stream data empty; decrypt asks for DecryptObjectData. A
    // read that leads back to an object being read, or nests deeper than
    // Quelm::GetLimits().referenceDepth, raises "Folian::ERR_PDF_STRUCTURE".
    ObjectPtr ReadIndirectObjectInternal(const ObjID& id, bool excludedAllowed, bool syntaxOnly, bool decrypt);

    // Decodes the stream's data in place through its Filter chain and
    // removes Filter, DecodeParms and DecodeParams; true when a Filter entry
    // was processed. Not a stream: "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION".
    // The chain lives in the filters layer (StreamDecoder.h); while none is
    // registered, a stream with data and a Filter raises
    // "Folian::ERR_NOT_INITIALIZED".
    bool DecodeIndirectObject(Object& stream);

    // The in-use entry with the id's number and generation, else
    // "Folian::ERR_OBJECT_NOT_FOUND". Valid until entries are added.
    const CRTEntry& CRTGetObjEntry(const ObjID& id) const;
    // Replaces, in place and recursively, references to objects that do not
    // exist: array elements become null, dictionary entries are removed.
    void RemoveDanglingReferences(Object& object) const;
    // Decrypts every string and stream of an object stored directly under
    // the id; nothing when the file is not encrypted. An invalid id raises
    // "Folian::ERR_WRONG_PARAM".
    void DecryptObjectData(Object& object, const ObjID& id);

    // Valid, in use with that generation and not excluded; never raises.
    bool CheckIfObjectIDExists(const ObjID& id) const;
    // CheckIfObjectIDExists of a Reference's target; another kind raises
    // "Folian::ERR_WRONG_PARAM" with its kind number.
    bool CheckIfIndirectObjectExists(const Object& reference) const;
    // The valid ids of all in-use, not excluded entries, ascending.
    void GetIndirectObjectIDs(std::vector<ObjID>& ids) const;
    // A new id: the smallest number without an entry, else one past the
    // largest; when the number space is exhausted a free entry is reused if
    // both reuseAllowed and the options allow it, else
    // "Folian::ERR_PDF_CRT_TABLE_FULL". Sets the modified flag.
    ObjID CRTGetFreeEntry(bool reuseAllowed);
    void CRTGetFreeEntry(ObjID& id, bool reuseAllowed) { id = CRTGetFreeEntry(reuseAllowed); }
    // Notes a hand-out in the newest undo step, once per number.
    void RecordNewEntry(const CRTEntry& entry);
    // << /Type /Catalog /Pages null >> and << /Producer (...) >>, new each call.
    static void MakeDefaultCatalog(ObjectPtr& out);
    static void MakeDefaultInfo(ObjectPtr& out);

    // The PDF 1.x minor version of the file.
    int GetMinorVersion() const { return minorVersion_; }
    bool HasCRTStream() const { return crtStreamLoaded_; }
    ObjID GetRootID() const { return rootID_; }
    ObjID GetInfoID() const { return infoID_; }
    // The trailer's Encrypt value (a dictionary or a reference); empty when
    // the file is not encrypted.
    const ObjectPtr& GetEncrypt() const { return encrypt_; }
    const std::string& GetFirstID() const { return firstID_; }
    const std::string& GetSecondID() const { return secondID_; }
    // The offset after "startxref", -1 when there was none or the data had
    // to be rebuilt.
    std::int64_t GetStartXRef() const { return startXRef_; }
    std::uint8_t GetV() const { return v_; }

    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    std::vector<Step>& UndoSteps() { return undoSteps_; }
    std::vector<Step>& RedoSteps() { return redoSteps_; }

    const std::vector<CRTEntry>& GetEntries() const { return entries_; }
    const std::vector<std::int64_t>& GetExcludedNumbers() const { return excluded_; }
    const IO::StreamPtr& GetStream() const { return stream_; }
    void* GetOwner() const { return owner_; }
    const Options& GetOptions() const { return options_; }
    int GetDocumentID() const { return documentID_.Value; }
    std::size_t GetCachedObjectStreamCount() const { return cache_.size(); }

private:
    struct DocumentID {
        int Value = 0;
        ~DocumentID();
    };
    class ReadingGuard;
    class ReaderLease;

    // Cross-reference loading.
    void CRTLoad();
    std::int64_t CRTLoadNormal(std::int64_t offset);
    std::int64_t CRTLoadCRTStream(std::int64_t offset);
    std::int64_t CRTReadTrailerDic(const Object& trailer, std::int64_t& xrefStm);
    void CRTAddEntry(const CRTEntry& entry, bool overwrite);
    void ReserveEntries(std::uint64_t count, std::uint64_t bytesPerEntry, std::int64_t bytesLeft);
    void FinishEntries();
    bool RedefinedElsewhere(std::int64_t number, std::int64_t streamOffset);
    void IndexByNumber();
    void SetSlot(std::size_t position);
    static bool IsValidIDArray(const Object& value);

    // Repair.
    void CRTLoadDamaged();
    void RepairWithoutTrailer();

    // Opening.
    void SettleMinorVersion(int headerVersion);
    void SetUpDecryption();

    // Objects.
    const CRTEntry* FindObjEntry(const ObjID& id) const;
    bool IsExcluded(std::int64_t number) const;
    void AddExcluded(std::int64_t number);
    ObjectPtr ReadByID(const ObjID& id, bool streamData);
    ObjectPtr ReadInternal(const ObjID& id, bool excludedAllowed, bool syntaxOnly, bool decrypt, bool streamData);
    ObjectPtr ReadDirect(const ObjID& id, const CRTEntry& entry, bool syntaxOnly, bool decrypt, bool streamData);
    ObjectPtr ReadCompressed(const ObjID& id, const CRTEntry& entry, bool syntaxOnly);
    bool ReadPairs(ObjectStream& stream, std::size_t index);
    const ObjectStream::Pair* FindPair(ObjectStream& stream, std::int64_t number);
    std::shared_ptr<ObjectStream> LoadObjectStream(std::int64_t number);
    void RemoveDangling(Object& object) const;

    // Decryption.
    void DecryptValue(Object& object, const ObjID& id);
    void DecryptString(Object& string, const ObjID& id);
    void DecryptStream(Object& stream, const ObjID& id);
    std::string StreamCryptFilterName(Object& stream);
    void ApplyCryptFilter(const std::string& name, Object& holder, std::string& bytes, const ObjID& id);

    IO::StreamPtr stream_;
    std::shared_ptr<SecurityHandler> handler_;
    void* owner_;
    Options options_;
    DocumentID documentID_;

    int minorVersion_ = 7;
    bool crtStreamLoaded_ = false;

    std::vector<CRTEntry> entries_;
    // Number -> position in entries_ while loading; once sorted, lookups
    // go through byNumber_ when the numbers are dense, else a search of the
    // sorted entries. A slot repeats what an existence test needs, so that
    // dangling-reference checks do not touch the entries.
    struct NumberSlot {
        std::uint32_t Position = 0; // position + 1; 0 for no entry
        std::uint16_t Generation = 0;
        bool InUse = false;
        bool Excluded = false;
    };
    std::unordered_map<std::int64_t, std::size_t> index_;
    bool sorted_ = false;
    std::vector<NumberSlot> byNumber_;
    // Every position before it has no gap for CRTGetFreeEntry to find.
    std::size_t gapSearchStart_ = 0;
    std::vector<std::int64_t> excluded_;
    // The cross-reference streams read: number and offset.
    std::vector<std::pair<std::int64_t, std::int64_t>> crtStreams_;
    bool excludedSorted_ = false;
    std::int64_t startXRef_ = -1;

    ObjID rootID_;
    ObjID infoID_;
    ObjectPtr encrypt_;
    std::string firstID_;
    std::string secondID_;
    bool trailerRead_ = false;

    std::uint8_t v_ = 0;
    ObjectPtr cryptFilters_;
    std::string stmF_ = "Identity";
    std::string strF_ = "Identity";
    std::string eff_ = "Identity";
    // The handler's keys as the document keeps them: wiped when they go.
    Quelm::WipedString defaultKey_;
    bool encryptMetadata_ = true;
    std::map<std::string, Quelm::WipedString> filterKeys_;

    std::vector<std::shared_ptr<ObjectStream>> cache_;
    std::uint64_t accessCounter_ = 0;
    // Ids whose reading is under way, innermost last.
    std::vector<ObjID> reading_;
    std::unique_ptr<Reader> fileReader_;
    bool fileReaderBusy_ = false;

    bool modified_ = false;
    std::vector<Step> undoSteps_;
    std::vector<Step> redoSteps_;
};

} // namespace Zorvane::Folian::COS
