#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace Zorvane::Folian::COS {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

// The elements of an array object: shared handles, in order. Through its
// operations it never receives an empty handle or a stream (streams can only
// be referenced). Copies are deep: every element is copied into a new object.
class Array {
public:
    Array() = default;
    // Deep copy; an empty element raises "Folian::ERR_INCONSISTENCY".
    Array(const Array& other);
    Array(Array&&) noexcept = default;
    // Deep assignment; assigning to itself does nothing. An empty element of
    // the source raises "Folian::ERR_INCONSISTENCY".
    Array& operator=(const Array& other);
    Array& operator=(Array&&) noexcept = default;
    ~Array();

    std::size_t Size() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }

    // Appends the handle itself (shared, not copied). An empty handle or a
    // stream raises "Folian::ERR_WRONG_PARAM".
    void PushBack(ObjectPtr object);
    // Inserts the handle before the first element; the same checks.
    void Insert(ObjectPtr object);
    // Removes the element at the index; an index not below the size raises
    // "Folian::ERR_WRONG_PARAM".
    void Erase(std::size_t index);
    // A copy of the handle; the caller keeps the index below the size.
    ObjectPtr At(std::size_t index) const { return items_[index]; }
    const ObjectPtr& operator[](std::size_t index) const { return items_[index]; }

    void Reserve(std::size_t count) { items_.reserve(count); }
    void Clear() { items_.clear(); }
    // Releases the element handles and their storage.
    void Free();

    std::vector<ObjectPtr>::const_iterator begin() const { return items_.begin(); }
    std::vector<ObjectPtr>::const_iterator end() const { return items_.end(); }

private:
    std::vector<ObjectPtr> items_;
};

} // namespace Zorvane::Folian::COS
