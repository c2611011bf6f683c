#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folian/cos/Names.h"

namespace Zorvane::Folian::COS {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

// The entries of a dictionary or of a stream's dictionary, in the order of
// first insertion. Keys are unique, compared by exact bytes, and never hold a
// NUL; a value stored through Set is never empty and never a stream. Copies
// are deep. Lookups in a large dictionary build an index on first use, so
// even reading one is for one thread at a time.
class Dictionary {
public:
    struct Entry {
        std::string Key; // the name without its solidus
        ObjectPtr Value;
    };

    Dictionary() = default;
    // Deep copy with exactly the source's count as capacity; an empty value
    // raises "Folian::ERR_INCONSISTENCY".
    Dictionary(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    // Deep assignment; an empty value of the source raises
    // "Folian::ERR_INCONSISTENCY".
    Dictionary& operator=(const Dictionary& other);
    Dictionary& operator=(Dictionary&& other) noexcept;
    ~Dictionary();

    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

    // The value under the key, or an empty handle when the key is absent. A
    // matching entry with an empty value raises "Folian::ERR_INCONSISTENCY".
    ObjectPtr Get(std::string_view key) const;
    ObjectPtr Get(const NameString& key) const;
    // The value of the first entry, in dictionary order, whose key equals key
    // or one of the non-empty alternatives (long and abbreviated keys such as
    // "Width" and "W"), or an empty handle.
    ObjectPtr GetAny(std::string_view key, std::string_view alt1 = {}, std::string_view alt2 = {}) const;
    ObjectPtr GetAny(const NameString& key, const NameString& alt1 = {}, const NameString& alt2 = {}) const;

    // Stores the handle (shared, not copied): an existing key keeps its
    // place, a new one is appended. An empty value erases the key. A key with
    // a NUL or a stream value raises "Folian::ERR_WRONG_PARAM" and leaves the
    // dictionary unchanged.
    void Set(std::string key, ObjectPtr value);
    void Set(const NameString& key, ObjectPtr value);
    // Removes the key if present; later entries move up.
    void Erase(std::string_view key);

    // The entry at that position in dictionary order; an index not below the
    // count raises "Folian::ERR_WRONG_PARAM".
    const Entry& operator[](std::size_t index) const;

    // Grows the storage to exactly that capacity when it is smaller.
    void Reserve(std::size_t capacity);
    std::size_t Capacity() const { return entries_.capacity(); }
    // Releases every entry and the storage (count and capacity 0).
    void Free();

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    struct Index;
    struct IndexDeleter {
        void operator()(Index* index) const;
    };

    std::ptrdiff_t Find(std::string_view key) const;
    void DropIndex();

    std::vector<Entry> entries_;
    // Built only for large dictionaries, so that a hostile one with many keys
    // does not make reading quadratic; small ones are scanned.
    mutable std::unique_ptr<Index, IndexDeleter> index_;
};

} // namespace Zorvane::Folian::COS
