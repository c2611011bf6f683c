#pragma once

#include <cstdint>
#include <string>

#include "folian/cos/Stream.h"

namespace Zorvane::Folian::IO {

// A growable stream over a byte string that the caller owns and keeps alive
// for the stream's lifetime; the string changes size only through the
// stream. Writes beyond the end first append zero bytes up to the position.
class StringBuffer : public Stream {
public:
    explicit StringBuffer(std::string* text);

    int GetChar(std::int64_t position) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, void* destination) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, std::string& text) override;
    std::int64_t GetSize() override { return static_cast<std::int64_t>(text_->size()); }
    std::int64_t FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction) override;

    // A position or end beyond what a string can hold raises
    // "Folian::ERR_SMALL_BUFFER".
    void PutChar(std::int64_t position, unsigned char value) override;
    void PutChars(std::int64_t position, const void* data, std::int64_t count) override;
    void PutChars(std::int64_t position, const std::string& text) override;
    bool IsReadOnly() const override { return false; }
    bool Resize(std::int64_t size, unsigned char fill) override;

private:
    void Reserve(std::int64_t end, const char* function, int line);
    void UpdateView();

    std::string* text_;
};

// A read-only stream over a byte string that the caller owns; the bytes are
// not copied, so the string must outlive the stream and keep its size.
class ConstStringBuffer : public Stream {
public:
    explicit ConstStringBuffer(const std::string* text);
    explicit ConstStringBuffer(const std::string& text) : ConstStringBuffer(&text) {}
    // A temporary would die before the stream.
    explicit ConstStringBuffer(std::string&&) = delete;

    int GetChar(std::int64_t position) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, void* destination) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, std::string& text) override;
    std::int64_t GetSize() override { return static_cast<std::int64_t>(text_->size()); }
    std::int64_t FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction) override;

    // Always "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION".
    void PutChar(std::int64_t position, unsigned char value) override;
    void PutChars(std::int64_t position, const void* data, std::int64_t count) override;
    void PutChars(std::int64_t position, const std::string& text) override;
    bool IsReadOnly() const override { return true; }
    bool Resize(std::int64_t size, unsigned char fill) override;

private:
    const std::string* text_;
};

} // namespace Zorvane::Folian::IO
