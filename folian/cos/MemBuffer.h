#pragma once

#include <cstdint>
#include <string>

#include "folian/cos/Stream.h"

namespace Zorvane::Folian::IO {

// A writable stream over a fixed block of caller memory (not freed by the
// stream); it never writes beyond the block.
class MemBuffer : public Stream {
public:
    // A null address or a size of 0 raises "Folian::ERR_WRONG_PARAM".
    MemBuffer(void* data, std::int64_t size);

    int GetChar(std::int64_t position) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, void* destination) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, std::string& text) override;
    std::int64_t GetSize() override { return size_; }
    std::int64_t FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction) override;

    // A write that would reach beyond the block raises
    // "Folian::ERR_SMALL_BUFFER" and changes nothing.
    void PutChar(std::int64_t position, unsigned char value) override;
    void PutChars(std::int64_t position, const void* data, std::int64_t count) override;
    void PutChars(std::int64_t position, const std::string& text) override;
    bool IsReadOnly() const override { return false; }
    // Always "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION".
    bool Resize(std::int64_t size, unsigned char fill) override;

private:
    unsigned char* data_;
    std::int64_t size_;
};

// A read-only stream over constant caller memory, such as built-in texts.
// The block is taken as given; a null address must come with size 0.
class ConstMemBuffer : public Stream {
public:
    ConstMemBuffer(const void* data, std::int64_t size);

    int GetChar(std::int64_t position) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, void* destination) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, std::string& text) override;
    std::int64_t GetSize() override { return size_; }
    std::int64_t FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction) override;

    // Always "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION".
    void PutChar(std::int64_t position, unsigned char value) override;
    void PutChars(std::int64_t position, const void* data, std::int64_t count) override;
    void PutChars(std::int64_t position, const std::string& text) override;
    bool IsReadOnly() const override { return true; }
    bool Resize(std::int64_t size, unsigned char fill) override;

private:
    const unsigned char* data_;
    std::int64_t size_;
};

} // namespace Zorvane::Folian::IO
