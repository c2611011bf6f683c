#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Zorvane::Folian::IO {

// The reading half of a byte stream. There is no current position: every
// operation names the absolute byte position it works at (0 is the first
// byte). A stream is used by one thread at a time; its owner decides which.
//
// Besides the virtual operations, a stream exposes a view: a run of bytes
// that can be read with no virtual call. Memory streams show all their bytes,
// the file streams their 256 KiB window. Parsers read through Peek or Window,
// so only a window change costs a call.
class InputStream {
public:
    InputStream() = default;
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    virtual ~InputStream();

    // The byte at the position (0..255). A position below 0 or at or beyond
    // the size raises "Folian::ERR_WRONG_PARAM".
    virtual int GetChar(std::int64_t position) = 0;
    // Copies count bytes from the position and returns count. A negative
    // position, a count of 0 (not an empty read) or a range that does not lie
    // wholly inside the stream raises "Folian::ERR_WRONG_PARAM".
    virtual std::int64_t GetChars(std::int64_t position, std::int64_t count, void* destination) = 0;
    // As above; afterwards the text holds exactly count bytes.
    virtual std::int64_t GetChars(std::int64_t position, std::int64_t count, std::string& text) = 0;
    virtual std::int64_t GetSize() = 0;
    // The start of the first match of text (direction 0 forward, 1 backward),
    // or -1. From and to bound the start of the match, not its end: a negative
    // from means the beginning, a negative to (or one beyond the last
    // possible start) the last possible start, and a to below from is raised
    // to from. An empty text or another direction raises
    // "Folian::ERR_WRONG_PARAM".
    virtual std::int64_t FindString(const std::string& text, std::int64_t from, std::int64_t to,
                                    int direction) = 0;

    // The byte at the position like GetChar, without a virtual call while
    // the position lies in the view.
    int Peek(std::int64_t position)
    {
        const std::uint64_t offset = static_cast<std::uint64_t>(position) - static_cast<std::uint64_t>(viewStart_);
        if (offset < viewLength_)
            return view_[offset];
        return GetChar(position);
    }

    // The bytes from the position on, as far as they are contiguous in
    // memory: returns their address and sets available (at least 1), or
    // returns null with available 0 when the position lies outside the
    // stream. Valid until the next operation on the stream: a read of a file
    // stream may move its window, and writes and resizes invalidate it.
    const unsigned char* Window(std::int64_t position, std::int64_t& available)
    {
        const std::uint64_t offset = static_cast<std::uint64_t>(position) - static_cast<std::uint64_t>(viewStart_);
        if (offset < viewLength_) {
            available = static_cast<std::int64_t>(viewLength_ - offset);
            return view_ + offset;
        }
        return LoadWindow(position, available);
    }

protected:
    void SetView(const unsigned char* data, std::int64_t start, std::int64_t length)
    {
        view_ = data;
        viewStart_ = start;
        viewLength_ = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    }
    void ClearView() { SetView(nullptr, 0, 0); }

    // Raises "Folian::ERR_WRONG_PARAM" unless count > 0 and the bytes from
    // position to position + count - 1 lie inside a stream of the size.
    static void CheckRange(const char* function, int line, std::int64_t position, std::int64_t count,
                           std::int64_t size);

    // The search that every stream shares; function names the raising
    // operation in its error frame.
    std::int64_t FindStringIn(const char* function, int line, const std::string& text, std::int64_t from,
                              std::int64_t to, int direction);

private:
    const unsigned char* LoadWindow(std::int64_t position, std::int64_t& available);

    const unsigned char* view_ = nullptr;
    std::int64_t viewStart_ = 0;
    std::uint64_t viewLength_ = 0;
};

// A byte stream that may also be written. Every concrete stream derives from
// it; the read-only ones refuse the writing operations.
class Stream : public InputStream {
public:
    // Store bytes at the position. A negative position raises
    // "Folian::ERR_WRONG_PARAM"; what a write beyond the end does depends on
    // the class.
    virtual void PutChar(std::int64_t position, unsigned char value) = 0;
    virtual void PutChars(std::int64_t position, const void* data, std::int64_t count) = 0;
    // Exactly the first form with the text's bytes and length.
    virtual void PutChars(std::int64_t position, const std::string& text) = 0;
    virtual bool IsReadOnly() const = 0;
    // Sets the size; new bytes take the value fill. Returns false (and does
    // nothing) when the size does not change. A negative size raises
    // "Folian::ERR_WRONG_PARAM".
    virtual bool Resize(std::int64_t size, unsigned char fill) = 0;
};

using StreamPtr = std::shared_ptr<Stream>;
using InputStreamPtr = std::shared_ptr<InputStream>;

} // namespace Zorvane::Folian::IO
