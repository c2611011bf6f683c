/*
 * Copies and edits the element list of a PDF array. Copying goes through one helper that makes a
 * new object for each element, while insertion stores the caller's own handle, so later changes to
 * that object show in the array.
 */
#include "folian/cos/Array.h"

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::COS {

namespace {

// The caller passes its own name and line, so the error points there and not to this helper.
std::vector<ObjectPtr> DeepCopy(const std::vector<ObjectPtr>& source, const char* function, int line)
{
    std::vector<ObjectPtr> copy;
    copy.reserve(source.size());
    for (const ObjectPtr& item : source) {
        if (!item)
            Raise(ERR_INCONSISTENCY, function, line);
        copy.push_back(std::make_shared<Object>(*item));
    }
    return copy;
}

} // namespace

Array::Array(const Array& other) : items_(DeepCopy(other.items_, "Zorvane::Folian::COS::Array::Array", 32)) {}

Array& Array::operator=(const Array& other)
{
    if (this == &other)
        return *this;
    // Copied aside first: the source may live inside one of our elements.
    std::vector<ObjectPtr> copy = DeepCopy(other.items_, "Zorvane::Folian::COS::Array::operator =", 141);
    // This array is unchanged until here, so a failed copy leaves its old elements in place.
    items_ = std::move(copy);
    return *this;
}

Array::~Array() = default;

void Array::PushBack(ObjectPtr object)
{
    // The empty test comes first because Kind is read through the handle.
    if (!object || object->Kind == ObjectKind::Stream)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Array::PushBack", 64);
    items_.push_back(std::move(object));
}

void Array::Insert(ObjectPtr object)
{
    if (!object || object->Kind == ObjectKind::Stream)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Array::Insert", 78);
    items_.insert(items_.begin(), std::move(object));
}

void Array::Erase(std::size_t index)
{
    if (index >= items_.size())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Array::Erase", 92);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Swapping with a temporary releases the capacity too, which clear() would keep.
void Array::Free() { std::vector<ObjectPtr>().swap(items_); }

} // namespace Zorvane::Folian::COS
