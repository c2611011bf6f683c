/*
 * Keeps name and value pairs in one vector in insertion order and finds them by exact bytes,
 * scanning while there are few and using a hash index above kIndexThreshold. Find is the one
 * lookup: Get, GetAny, Set and Erase go through it and work on the position it returns. The index
 * is a cache of positions built inside Find, so a method that changes positions must extend it or
 * drop it. Set appends to both, Erase, copy assignment and Free discard it, and moves hand it over
 * along with the entries.
 */
#include "folian/cos/Dictionary.h"

#include <unordered_map>

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::COS {

namespace {

// Dictionaries up to this size are scanned; larger ones get a hash index.
constexpr std::size_t kIndexThreshold = 32;

// Borrows the bytes without copying, so the view lasts no longer than the key.
std::string_view View(const NameString& key)
{
    return {reinterpret_cast<const char*>(key.data()), key.size()};
}

// Gives each entry a new Object in a vector built aside, so a raise leaves the target as it was.
// The function and line arguments let the raise name the calling operation.
std::vector<Dictionary::Entry> DeepCopy(const std::vector<Dictionary::Entry>& source, std::size_t capacity,
                                        const char* function, int line)
{
    std::vector<Dictionary::Entry> copy;
    copy.reserve(capacity);
    for (const Dictionary::Entry& entry : source) {
        if (!entry.Value)
            Raise(ERR_INCONSISTENCY, function, line);
        copy.push_back({entry.Key, std::make_shared<Object>(*entry.Value)});
    }
    return copy;
}

} // namespace

struct Dictionary::Index {
    std::unordered_map<std::string, std::size_t> positions;
};

// Defined here because Index is incomplete in the header and delete needs the full type.
void Dictionary::IndexDeleter::operator()(Index* index) const { delete index; }

Dictionary::Dictionary(const Dictionary& other)
    : entries_(DeepCopy(other.entries_, other.entries_.size(), "Zorvane::Folian::COS::Dictionary::Dictionary", 352))
{
}

// The index stays valid in its new owner since it holds positions, not pointers into the vector.
Dictionary::Dictionary(Dictionary&& other) noexcept
    : entries_(std::move(other.entries_)), index_(std::move(other.index_))
{
    other.entries_.clear();
}

Dictionary& Dictionary::operator=(const Dictionary& other)
{
    if (this == &other)
        return *this;
    // Keeps the storage when it is large enough, else one of exactly the
    // source's count; copied aside first, as the source may live inside one
    // of our values.
    const std::size_t capacity = entries_.capacity() < other.entries_.size() ? other.entries_.size()
                                                                              : entries_.capacity();
    std::vector<Entry> copy = DeepCopy(other.entries_, capacity, "Zorvane::Folian::COS::Dictionary::operator =", 672);
    // The source must not be read after this: replacing our entries may destroy the object that
    // holds it.
    entries_ = std::move(copy);
    index_.reset();
    return *this;
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept
{
    if (this != &other) {
        entries_ = std::move(other.entries_);
        index_ = std::move(other.index_);
        other.entries_.clear();
    }
    return *this;
}

Dictionary::~Dictionary() = default;

std::ptrdiff_t Dictionary::Find(std::string_view key) const
{
    const std::size_t count = entries_.size();
    // 32 entries are still scanned; 33 use the index.
    if (count > kIndexThreshold) {
        if (!index_) {
            index_.reset(new Index);
            index_->positions.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                index_->positions.emplace(entries_[i].Key, i);
        }
        auto it = index_->positions.find(std::string(key));
        return it == index_->positions.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& k = entries_[i].Key;
        if (k.size() == key.size() && k.compare(0, k.size(), key) == 0)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

void Dictionary::DropIndex() { index_.reset(); }

ObjectPtr Dictionary::Get(std::string_view key) const
{
    const std::ptrdiff_t i = Find(key);
    if (i < 0)
        return {};
    if (!entries_[i].Value)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::COS::Dictionary::Get", 430);
    return entries_[i].Value;
}

ObjectPtr Dictionary::Get(const NameString& key) const
{
    const std::ptrdiff_t i = Find(View(key));
    if (i < 0)
        return {};
    if (!entries_[i].Value)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::COS::Dictionary::Get", 406);
    return entries_[i].Value;
}

namespace {

// The earliest position among the matches of the non-empty alternatives.
template <class FindFn>
std::ptrdiff_t FirstOf(FindFn find, std::string_view key, std::string_view alt1, std::string_view alt2)
{
    std::ptrdiff_t best = find(key);
    // With W at 0 and Width at 1, asking for Width or W gives 0: the place in the dictionary
    // decides, not the order of the arguments. Empty alternatives are skipped because they mean
    // "not given"; an empty key is still looked up.
    for (std::string_view alt : {alt1, alt2}) {
        if (alt.empty())
            continue;
        const std::ptrdiff_t i = find(alt);
        if (i >= 0 && (best < 0 || i < best))
            best = i;
    }
    return best;
}

} // namespace

ObjectPtr Dictionary::GetAny(std::string_view key, std::string_view alt1, std::string_view alt2) const
{
    const std::ptrdiff_t i = FirstOf([this](std::string_view k) { return Find(k); }, key, alt1, alt2);
    if (i < 0)
        return {};
    if (!entries_[i].Value)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::COS::Dictionary::GetAny", 454);
    return entries_[i].Value;
}

ObjectPtr Dictionary::GetAny(const NameString& key, const NameString& alt1, const NameString& alt2) const
{
    const std::ptrdiff_t i =
        FirstOf([this](std::string_view k) { return Find(k); }, View(key), View(alt1), View(alt2));
    if (i < 0)
        return {};
    if (!entries_[i].Value)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::COS::Dictionary::GetAny", 478);
    return entries_[i].Value;
}

void Dictionary::Set(std::string key, ObjectPtr value)
{
    if (!value) {
        Erase(key);
        return;
    }
    if (key.find('\0') != std::string::npos)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Dictionary::Set", 501);
    if (value->Kind == ObjectKind::Stream)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Dictionary::Set", 505);
    const std::ptrdiff_t i = Find(key);
    if (i >= 0) {
        // The position is unchanged, so the index needs no update.
        entries_[i].Value = std::move(value);
        return;
    }
    // Requested capacities from empty go 3, 6 and so on to 33, then grow by half: 33 + 16 = 49.
    const std::size_t count = entries_.size();
    if (count == entries_.capacity()) {
        // Three at a time suits the small dictionaries of PDF; large ones
        // grow geometrically so that building one stays linear.
        entries_.reserve(count < kIndexThreshold ? count + 3 : count + count / 2);
    }
    // Must run before key is moved into the entry below; count is the position the new entry will
    // get.
    if (index_)
        index_->positions.emplace(key, count);
    entries_.push_back({std::move(key), std::move(value)});
}

// The view carries the full size, so a NUL inside the name reaches the check in the other Set.
void Dictionary::Set(const NameString& key, ObjectPtr value) { Set(std::string(View(key)), std::move(value)); }

void Dictionary::Erase(std::string_view key)
{
    const std::ptrdiff_t i = Find(key);
    if (i < 0)
        return;
    entries_.erase(entries_.begin() + i);
    // Later entries have moved down by one, so stored positions no longer fit; the next lookup in
    // a large dictionary rebuilds them all.
    DropIndex();
}

const Dictionary::Entry& Dictionary::operator[](std::size_t index) const
{
    if (index >= entries_.size())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Dictionary::operator []", 581);
    return entries_[index];
}

void Dictionary::Reserve(std::size_t capacity)
{
    if (entries_.capacity() < capacity)
        entries_.reserve(capacity);
}

void Dictionary::Free()
{
    // Swapping with an empty temporary releases the buffer, which clear() would keep.
    std::vector<Entry>().swap(entries_);
    index_.reset();
}

} // namespace Zorvane::Folian::COS
