/*
 * Provides the shared range check, window loading and string search for input streams. The search
 * reads through a window of bytes in memory and asks for another when it leaves the current one,
 * so it can scan large runs without a call per byte. Where a stream shows no view, the same code
 * falls back to single bytes. Loading a window can move the view, so pointers into it are fetched
 * again after each step.
 */
#include "folian/cos/Stream.h"

#include <algorithm>
#include <cstring>

#include "folian/ErrorCodes.h"

namespace Zorvane::Folian::IO {

InputStream::~InputStream() = default;

void InputStream::CheckRange(const char* function, int line, std::int64_t position, std::int64_t count,
                             std::int64_t size)
{
    // Comparing with `size - position` avoids the overflow that `position + count` could cause.
    // With size 10 and position 8, a count of 2 passes and 3 raises; a count of zero is refused as
    // well.
    if (position < 0 || count <= 0 || position >= size || count > size - position)
        Raise(ERR_WRONG_PARAM, function, line);
}

const unsigned char* InputStream::LoadWindow(std::int64_t position, std::int64_t& available)
{
    available = 0;
    if (position < 0 || position >= GetSize())
        return nullptr;
    // The file streams move their window on a GetChar miss; the memory
    // streams show everything already, so a miss inside them is impossible.
    const int value = GetChar(position);
    // The unsigned subtraction lets one comparison cover both ends of the view. For a view of 50
    // bytes from 100, position 120 gives offset 20 with 30 bytes available, while position 90
    // wraps to a huge offset and is rejected.
    const std::uint64_t offset = static_cast<std::uint64_t>(position) - static_cast<std::uint64_t>(viewStart_);
    if (offset < viewLength_) {
        available = static_cast<std::int64_t>(viewLength_ - offset);
        return view_ + offset;
    }
    // One byte per thread, overwritten by the next call on that thread that ends here, so the
    // returned pointer must be used before then.
    static thread_local unsigned char single;
    single = static_cast<unsigned char>(value);
    available = 1;
    return &single;
}

// Returns the lowest matching start for direction 0, the highest for direction 1, and -1 for none.
// `from` and `to` bound where a match may start, not where it ends.
std::int64_t InputStream::FindStringIn(const char* function, int line, const std::string& text, std::int64_t from,
                                       std::int64_t to, int direction)
{
    if (text.empty() || (direction != 0 && direction != 1))
        Raise(ERR_WRONG_PARAM, function, line);
    const std::int64_t n = static_cast<std::int64_t>(text.size());
    const std::int64_t size = GetSize();
    if (n > size)
        return -1;
    const std::int64_t last = size - n;
    if (from >= 0 && from > last)
        return -1;
    const std::int64_t low = std::max<std::int64_t>(from, 0);
    // A negative `to` means the last possible start, and a `to` below `low` is raised to it: from
    // 5 to 2 tests start 5 alone.
    const std::int64_t high = (to < 0 || to > last) ? last : std::max(to, low);
    const unsigned char first = static_cast<unsigned char>(text[0]);
    const unsigned char* rest = reinterpret_cast<const unsigned char*>(text.data()) + 1;

    // Whether the bytes after the first one match at the start s; the match
    // may run past the current window.
    auto matchesAt = [&](std::int64_t s) {
        if (n == 1)
            return true;
        std::int64_t available = 0;
        const unsigned char* p = Window(s + 1, available);
        if (p && available >= n - 1)
            return std::memcmp(p, rest, static_cast<std::size_t>(n - 1)) == 0;
        for (std::int64_t k = 1; k < n; ++k)
            if (Peek(s + k) != rest[k - 1])
                return false;
        return true;
    };

    if (direction == 0) {
        std::int64_t pos = low;
        while (pos <= high) {
            std::int64_t available = 0;
            const unsigned char* p = Window(pos, available);
            // Cuts the scan at `high`, since later bytes may belong to a match but may not begin
            // one.
            const std::int64_t span = std::min(available, high - pos + 1);
            const void* hit = std::memchr(p, first, static_cast<std::size_t>(span));
            if (!hit) {
                pos += span;
                continue;
            }
            const std::int64_t candidate = pos + (static_cast<const unsigned char*>(hit) - p);
            if (matchesAt(candidate))
                return candidate;
            // Steps one byte past the failed candidate, so overlapping matches are not missed.
            pos = candidate + 1;
        }
        return -1;
    }

    std::int64_t pos = high;
    while (pos >= low) {
        std::int64_t available = 0;
        // Called for its effect on the view; the backward search needs the bytes before `pos`,
        // which the returned pointer and count do not describe.
        Window(pos, available);
        if (static_cast<std::uint64_t>(pos) - static_cast<std::uint64_t>(viewStart_) >= viewLength_) {
            // A stream without a view: one position at a time.
            if (Peek(pos) == first && matchesAt(pos))
                return pos;
            --pos;
            continue;
        }
        // The view holds pos; search down to its start or to low.
        const std::int64_t bottom = std::max(low, viewStart_);
        const unsigned char* base = view_ + (bottom - viewStart_);
        const void* hit = memrchr(base, first, static_cast<std::size_t>(pos - bottom + 1));
        if (!hit) {
            // Goes on just before the searched part: with a view from 100 and `low` 30, the next
            // position is 99. Once `bottom` equals `low`, this ends the loop.
            pos = bottom - 1;
            continue;
        }
        const std::int64_t candidate = bottom + (static_cast<const unsigned char*>(hit) - base);
        if (matchesAt(candidate))
            return candidate;
        pos = candidate - 1;
    }
    return -1;
}

} // namespace Zorvane::Folian::IO
