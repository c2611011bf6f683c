#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "folian/cos/Object.h"
#include "folian/cos/ObjID.h"

namespace Zorvane::Folian::IO {
class TempFile;
}

namespace Zorvane::Folian::COS {

// Keeps indirect objects outside memory as PDF object text in temporary
// files ("swp", "cos"), read back on demand: the typed document's swap store
// and the store of each undo step. An index of (id -> file, offset, length)
// over a growing set of files, with first-fit reuse of freed space; files
// never shrink. Used by one thread at a time; takes no lock.
class TempStore {
public:
    struct Entry {
        ObjID ID;
        std::uint8_t File = 0;
        std::int64_t Offset = 0;
        std::int64_t Length = 0;
    };

    // No file is filled beyond this offset, and a store has at most
    // kMaxFiles files (the file index of an entry is 8 bits).
    static constexpr std::int64_t kFileLimit = 2147483647;
    static constexpr std::size_t kMaxFiles = 256;

    // An empty store with its first file.
    TempStore();
    // The same with a smaller file limit, so that tests reach the limits
    // without writing gigabytes.
    explicit TempStore(std::int64_t fileLimit);
    // Releases the files, which removes them from disk.
    virtual ~TempStore();
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    // One more file; beyond kMaxFiles "Folian::ERR_NOT_ENOUGH_RESOURCES".
    void AddFile();

    // Stores the object under the id, replacing what was stored under it. An
    // invalid id or a Keyword raises "Folian::ERR_WRONG_PARAM"; an object
    // whose text would not fit in one file "Folian::ERR_NOT_ENOUGH_RESOURCES".
    // A failure of the serializer leaves the store as it was.
    void WriteIndirectObject(const ObjID& id, const Object& object);
    // A new object parsed from the stored text (its id (0, 0)); a body that
    // is a reference comes back as that reference. With remove the entry is
    // dropped afterwards. An invalid id raises "Folian::ERR_WRONG_PARAM", an
    // id not stored "Folian::ERR_OBJECT_NOT_FOUND".
    ObjectPtr ReadIndirectObject(const ObjID& id, bool remove);
    // Copies the stored text of the id from the source into this store,
    // replacing what this store held under it; the source keeps its copy.
    // Errors as ReadIndirectObject.
    void TransferObject(TempStore& source, const ObjID& id);

    // The index, sorted by file and offset, and the files, for inspection.
    const std::list<Entry>& GetEntries() const { return entries_; }
    std::size_t GetFileCount() const { return files_.size(); }
    const std::shared_ptr<IO::TempFile>& GetFile(std::size_t index) const { return files_.at(index); }

private:
    using EntryIter = std::list<Entry>::iterator;

    struct Placement {
        std::size_t file;
        std::int64_t offset;
        EntryIter before;
    };

    Placement Place(std::int64_t count);
    void Store(const ObjID& id, const std::string& bytes);
    void Drop(const ObjID& id);
    std::string ReadBytes(const Entry& entry);

    std::int64_t fileLimit_;
    std::list<Entry> entries_;
    std::unordered_map<ObjID, EntryIter, ObjIDHash> index_;
    std::vector<std::shared_ptr<IO::TempFile>> files_;
};

} // namespace Zorvane::Folian::COS
