#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Zorvane::Folian::COS {

class ScratchBuffer;

namespace Filter {

// Where a codec core writes its output: one block from the start, grown on
// request. The room it shows never exceeds Limits::streamDecodedSize, so a
// decompression bomb ends in "Folian::ERR_NOT_ENOUGH_MEMORY" from Ensure or
// Grow instead of exhausting the machine. The contents are meaningless
// before the core writes them.
//
// The filters write through a ScratchOutput (the process-wide scratch
// buffer under its lock); tests and fuzz runs of a core alone use a
// HeapOutput, which needs no initialised module.
class FilterOutput {
public:
    virtual ~FilterOutput();
    FilterOutput(const FilterOutput&) = delete;
    FilterOutput& operator=(const FilterOutput&) = delete;

    unsigned char* Data() const { return data_; }
    // The room available from Data(), at most the limit.
    std::size_t Capacity() const { return capacity_; }

    // Makes room for at least `bytes` (grown to exactly that when smaller),
    // keeping what was written. Beyond the limit: "Folian::ERR_NOT_ENOUGH_MEMORY".
    unsigned char* Ensure(std::size_t bytes);
    // Doubles the room (the last step stops at the limit), keeping what was
    // written. At the limit: "Folian::ERR_NOT_ENOUGH_MEMORY".
    unsigned char* Grow();

    // The first `count` bytes as a byte string (count at most Capacity()).
    std::string Copy(std::size_t count) const;

protected:
    FilterOutput() = default;
    // Makes the block hold at least `bytes`; `exact` asks for no more than
    // that, otherwise the block may double. Sets data_ and size_.
    virtual void Reserve(std::size_t bytes, bool exact) = 0;
    void Update();

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0; // of the block itself, may exceed the limit

private:
    std::size_t capacity_ = 0;
};

// The process-wide scratch buffer, held (locked) from construction to
// destruction, released on every path out. Construct it only after every
// parameter is read and resolved.
class ScratchOutput final : public FilterOutput {
public:
    ScratchOutput();
    ~ScratchOutput() override;

private:
    void Reserve(std::size_t bytes, bool exact) override;

    std::unique_ptr<ScratchBuffer> buffer_;
};

// A byte string of its own that the result is taken out of, not copied:
// for a core that knows its output size before it writes.
class StringOutput final : public FilterOutput {
public:
    StringOutput();
    ~StringOutput() override;

    // The first `count` bytes (count at most Capacity()); the output is
    // empty afterwards.
    std::string Take(std::size_t count);

private:
    void Reserve(std::size_t bytes, bool exact) override;

    std::string block_;
};

// A heap block of its own, starting at `initial` bytes (within the limit),
// for running a core alone.
class HeapOutput final : public FilterOutput {
public:
    explicit HeapOutput(std::size_t initial = 4096);
    ~HeapOutput() override;

private:
    void Reserve(std::size_t bytes, bool exact) override;

    std::unique_ptr<unsigned char[]> block_;
};

} // namespace Filter

} // namespace Zorvane::Folian::COS
