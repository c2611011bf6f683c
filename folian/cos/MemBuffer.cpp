/*
 * Implements two streams over memory the caller owns, one writable and one read-only. Reads check
 * the position against the stored size and then access the block directly, with no copy held in
 * between, so the caller must keep the memory alive as long as the stream is used. Both
 * constructors also register the whole block with the base class through SetView. Refused
 * operations end in Raise, which does not return.
 */
#include "folian/cos/MemBuffer.h"

#include <cstring>

#include "folian/ErrorCodes.h"

namespace Zorvane::Folian::IO {

MemBuffer::MemBuffer(void* data, std::int64_t size) : data_(static_cast<unsigned char*>(data)), size_(size)
{
    // Checked before SetView, so the base class never gets a view of a missing or empty block.
    if (!data_ || size_ <= 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::MemBuffer::MemBuffer", 12);
    SetView(data_, 0, size_);
}

int MemBuffer::GetChar(std::int64_t position)
{
    if (position < 0 || position >= size_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::MemBuffer::GetChar", 19);
    // The bytes are unsigned, so the result is 0 to 255 and never negative.
    return data_[position];
}

std::int64_t MemBuffer::GetChars(std::int64_t position, std::int64_t count, void* destination)
{
    CheckRange("Zorvane::Folian::IO::MemBuffer::GetChars", 25, position, count, size_);
    // A null destination is refused even for a count of 0, unlike null data in PutChars.
    if (!destination)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::MemBuffer::GetChars", 27);
    // memmove, because the destination may overlap the block.
    std::memmove(destination, data_ + position, static_cast<std::size_t>(count));
    return count;
}

std::int64_t MemBuffer::GetChars(std::int64_t position, std::int64_t count, std::string& text)
{
    CheckRange("Zorvane::Folian::IO::MemBuffer::GetChars", 34, position, count, size_);
    // Replaces the previous text; the explicit length keeps zero bytes inside the range.
    text.assign(reinterpret_cast<const char*>(data_) + position, static_cast<std::size_t>(count));
    return count;
}

std::int64_t MemBuffer::FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction)
{
    return FindStringIn("Zorvane::Folian::IO::MemBuffer::FindString", 41, text, from, to, direction);
}

void MemBuffer::PutChar(std::int64_t position, unsigned char value)
{
    if (position < 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::MemBuffer::PutChar", 47);
    // A negative position is a wrong parameter, but one at or past the end means the block is too
    // small.
    if (position >= size_)
        Raise(ERR_SMALL_BUFFER, "Zorvane::Folian::IO::MemBuffer::PutChar", 49);
    data_[position] = value;
}

void MemBuffer::PutChars(std::int64_t position, const void* data, std::int64_t count)
{
    if (position < 0 || count < 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::MemBuffer::PutChars", 56);
    // Comparing with the room left avoids the overflow that position + count could cause, and the
    // first test keeps the subtraction from going negative. With size 8, position 7 and count 2, 2
    // > 1 raises; position 8 with count 0 passes.
    if (position > size_ || count > size_ - position)
        Raise(ERR_SMALL_BUFFER, "Zorvane::Folian::IO::MemBuffer::PutChars", 58);
    if (count == 0)
        return;
    // Tested after the empty write has returned, so null data is accepted when count is 0.
    if (!data)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::MemBuffer::PutChars", 62);
    std::memmove(data_ + position, data, static_cast<std::size_t>(count));
}

void MemBuffer::PutChars(std::int64_t position, const std::string& text)
{
    PutChars(position, text.data(), static_cast<std::int64_t>(text.size()));
}

bool MemBuffer::Resize(std::int64_t, unsigned char)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::IO::MemBuffer::Resize", 73);
}

// Unlike MemBuffer this does not raise: a null address or a negative size becomes size 0. The
// range test in GetChar then fails for any position, so a null block is never read.
ConstMemBuffer::ConstMemBuffer(const void* data, std::int64_t size)
    : data_(static_cast<const unsigned char*>(data)), size_(data && size > 0 ? size : 0)
{
    SetView(data_, 0, size_);
}

int ConstMemBuffer::GetChar(std::int64_t position)
{
    if (position < 0 || position >= size_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::ConstMemBuffer::GetChar", 85);
    return data_[position];
}

std::int64_t ConstMemBuffer::GetChars(std::int64_t position, std::int64_t count, void* destination)
{
    CheckRange("Zorvane::Folian::IO::ConstMemBuffer::GetChars", 91, position, count, size_);
    if (!destination)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::ConstMemBuffer::GetChars", 93);
    std::memmove(destination, data_ + position, static_cast<std::size_t>(count));
    return count;
}

std::int64_t ConstMemBuffer::GetChars(std::int64_t position, std::int64_t count, std::string& text)
{
    CheckRange("Zorvane::Folian::IO::ConstMemBuffer::GetChars", 100, position, count, size_);
    text.assign(reinterpret_cast<const char*>(data_) + position, static_cast<std::size_t>(count));
    return count;
}

std::int64_t ConstMemBuffer::FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction)
{
    return FindStringIn("Zorvane::Folian::IO::ConstMemBuffer::FindString", 107, text, from, to, direction);
}

// The write methods and Resize raise without looking at their arguments, so even an empty write is
// refused.
void ConstMemBuffer::PutChar(std::int64_t, unsigned char)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::IO::ConstMemBuffer::PutChar", 112);
}

void ConstMemBuffer::PutChars(std::int64_t, const void*, std::int64_t)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::IO::ConstMemBuffer::PutChars", 117);
}

void ConstMemBuffer::PutChars(std::int64_t, const std::string&)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::IO::ConstMemBuffer::PutChars", 122);
}

bool ConstMemBuffer::Resize(std::int64_t, unsigned char)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::IO::ConstMemBuffer::Resize", 127);
}

} // namespace Zorvane::Folian::IO
