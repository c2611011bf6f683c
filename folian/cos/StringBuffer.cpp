/*
 * Presents a caller's std::string as a byte stream, in a growable form and a read-only form. Reads
 * check their range against the string's current size and then copy from it. Writes in the
 * growable form enlarge the string first, store the bytes next and publish the view again last,
 * because growth may move the bytes to a new address. The read-only form publishes its view once,
 * in the constructor, and raises on every writing operation. Neither form owns the string.
 */
#include "folian/cos/StringBuffer.h"

#include <cstring>
#include <limits>

#include "folian/ErrorCodes.h"

namespace Zorvane::Folian::IO {

namespace {

// The address is good only until the string reallocates, so it must be taken again after each
// change.
const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

} // namespace

StringBuffer::StringBuffer(std::string* text) : text_(text)
{
    // Has to come before UpdateView, which dereferences the pointer.
    if (!text_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::StringBuffer::StringBuffer", 19);
    UpdateView();
}

// Must follow every operation that may resize the string. Otherwise Peek and Window would go on
// using the old address and length, possibly of freed memory.
void StringBuffer::UpdateView() { SetView(Bytes(*text_), 0, static_cast<std::int64_t>(text_->size())); }

int StringBuffer::GetChar(std::int64_t position)
{
    if (position < 0 || position >= GetSize())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::StringBuffer::GetChar", 28);
    // The cast keeps bytes from 0x80 up positive where char is signed: 0xff is returned as 255.
    return static_cast<unsigned char>((*text_)[static_cast<std::size_t>(position)]);
}

std::int64_t StringBuffer::GetChars(std::int64_t position, std::int64_t count, void* destination)
{
    // Also refuses a count of 0, so the copy below has at least one byte to move.
    CheckRange("Zorvane::Folian::IO::StringBuffer::GetChars", 34, position, count, GetSize());
    if (!destination)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::StringBuffer::GetChars", 36);
    std::memcpy(destination, text_->data() + position, static_cast<std::size_t>(count));
    return count;
}

std::int64_t StringBuffer::GetChars(std::int64_t position, std::int64_t count, std::string& text)
{
    CheckRange("Zorvane::Folian::IO::StringBuffer::GetChars", 43, position, count, GetSize());
    text.assign(text_->data() + position, static_cast<std::size_t>(count));
    return count;
}

std::int64_t StringBuffer::FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction)
{
    return FindStringIn("Zorvane::Folian::IO::StringBuffer::FindString", 50, text, from, to, direction);
}

// Makes the string at least end bytes long, filling with zero bytes, and never shortens it. The
// max_size test turns a length the string would reject into the stream's own error, raised in the
// name of the calling operation. The caller must have ruled out overflow when it computed end, and
// must refresh the view afterwards.
void StringBuffer::Reserve(std::int64_t end, const char* function, int line)
{
    if (end > static_cast<std::int64_t>(text_->max_size()))
        Raise(ERR_SMALL_BUFFER, function, line);
    if (end > GetSize())
        text_->resize(static_cast<std::size_t>(end), '\0');
}

void StringBuffer::PutChar(std::int64_t position, unsigned char value)
{
    if (position < 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::StringBuffer::PutChar", 64);
    // The next step computes position + 1, which would overflow for this one value.
    if (position == std::numeric_limits<std::int64_t>::max())
        Raise(ERR_SMALL_BUFFER, "Zorvane::Folian::IO::StringBuffer::PutChar", 66);
    // Writing at 10 into an empty string grows it to 11 zero bytes; the store then replaces the
    // last one and ten zeros remain before it.
    Reserve(position + 1, "Zorvane::Folian::IO::StringBuffer::PutChar", 67);
    (*text_)[static_cast<std::size_t>(position)] = static_cast<char>(value);
    UpdateView();
}

void StringBuffer::PutChars(std::int64_t position, const void* data, std::int64_t count)
{
    if (position < 0 || count < 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::StringBuffer::PutChars", 75);
    // Compares by subtraction because position + count could overflow. At one below the maximum
    // only 1 is left, so a count of 2 is refused.
    if (count > std::numeric_limits<std::int64_t>::max() - position)
        Raise(ERR_SMALL_BUFFER, "Zorvane::Folian::IO::StringBuffer::PutChars", 77);
    // A null address is accepted when there is nothing to copy.
    if (count > 0 && !data)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::StringBuffer::PutChars", 79);
    if (position == GetSize() && count > 0) {
        // The writers append: no zero fill before the copy.
        if (count > static_cast<std::int64_t>(text_->max_size() - text_->size()))
            Raise(ERR_SMALL_BUFFER, "Zorvane::Folian::IO::StringBuffer::PutChars", 83);
        text_->append(static_cast<const char*>(data), static_cast<std::size_t>(count));
    } else {
        // Covers writes inside the string, across its end and beyond it. Three bytes at 2 in "abc"
        // reserve 5 and overwrite from 2 on. A count of 0 still extends: at 5 in "ab" the string
        // becomes five bytes long.
        Reserve(position + count, "Zorvane::Folian::IO::StringBuffer::PutChars", 80);
        if (count > 0)
            std::memmove(text_->data() + position, data, static_cast<std::size_t>(count));
    }
    UpdateView();
}

void StringBuffer::PutChars(std::int64_t position, const std::string& text)
{
    PutChars(position, text.data(), static_cast<std::int64_t>(text.size()));
}

bool StringBuffer::Resize(std::int64_t size, unsigned char fill)
{
    if (size < 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::StringBuffer::Resize", 94);
    if (size == GetSize())
        return false;
    if (size > static_cast<std::int64_t>(text_->max_size()))
        Raise(ERR_SMALL_BUFFER, "Zorvane::Folian::IO::StringBuffer::Resize", 98);
    // The fill value matters only when growing: "abc" resized to 5 with 'x' becomes "abcxx". When
    // shrinking it is ignored.
    text_->resize(static_cast<std::size_t>(size), static_cast<char>(fill));
    UpdateView();
    return true;
}

ConstStringBuffer::ConstStringBuffer(const std::string* text) : text_(text)
{
    if (!text_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::ConstStringBuffer::ConstStringBuffer", 107);
    // Nothing refreshes this view later. If the string were changed behind the stream, Peek and
    // Window would keep the old address and length while GetChar follows the string.
    SetView(Bytes(*text_), 0, static_cast<std::int64_t>(text_->size()));
}

int ConstStringBuffer::GetChar(std::int64_t position)
{
    if (position < 0 || position >= GetSize())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::ConstStringBuffer::GetChar", 114);
    return static_cast<unsigned char>((*text_)[static_cast<std::size_t>(position)]);
}

std::int64_t ConstStringBuffer::GetChars(std::int64_t position, std::int64_t count, void* destination)
{
    CheckRange("Zorvane::Folian::IO::ConstStringBuffer::GetChars", 120, position, count, GetSize());
    if (!destination)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::IO::ConstStringBuffer::GetChars", 122);
    std::memcpy(destination, text_->data() + position, static_cast<std::size_t>(count));
    return count;
}

std::int64_t ConstStringBuffer::GetChars(std::int64_t position, std::int64_t count, std::string& text)
{
    CheckRange("Zorvane::Folian::IO::ConstStringBuffer::GetChars", 129, position, count, GetSize());
    text.assign(text_->data() + position, static_cast<std::size_t>(count));
    return count;
}

std::int64_t ConstStringBuffer::FindString(const std::string& text, std::int64_t from, std::int64_t to,
                                           int direction)
{
    return FindStringIn("Zorvane::Folian::IO::ConstStringBuffer::FindString", 137, text, from, to, direction);
}

// Raises before looking at the arguments, so a negative position gives this same error and not the
// one for a wrong parameter.
void ConstStringBuffer::PutChar(std::int64_t, unsigned char)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::IO::ConstStringBuffer::PutChar", 142);
}

void ConstStringBuffer::PutChars(std::int64_t, const void*, std::int64_t)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::IO::ConstStringBuffer::PutChars", 147);
}

void ConstStringBuffer::PutChars(std::int64_t, const std::string&)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::IO::ConstStringBuffer::PutChars", 152);
}

bool ConstStringBuffer::Resize(std::int64_t, unsigned char)
{
    // There is no return statement after this call; the function depends on Raise not returning.
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::IO::ConstStringBuffer::Resize", 157);
}

} // namespace Zorvane::Folian::IO
