#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "folian/cos/FileWindow.h"
#include "folian/cos/Stream.h"
#include "quelm/Types.h"

namespace Zorvane::Folian::IO {

// A scratch file of the library's own, read-write, in the library's private
// temporary folder; the file exists exactly as long as the object. Reads go
// through an aligned 256 KiB window as with File, and writes keep the window
// true to the file.
class TempFile : public Stream {
public:
    static constexpr std::int64_t kWindowSize = FileWindow::kSize;

    // Asks Folian::GetTempFilePath for a unique path and creates the file
    // exclusively (mode 0600, never through a symbolic link). A failure to
    // create it raises the system error with the path as data; errors of
    // GetTempFilePath pass through.
    TempFile(const Quelm::WString& name, const Quelm::WString& extension);
    // Closes and removes the file, ignoring every error.
    ~TempFile() override;

    int GetChar(std::int64_t position) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, void* destination) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, std::string& text) override;
    std::int64_t GetSize() override { return size_; }
    std::int64_t FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction) override;

    // A write beyond the end extends the file; the gap reads as zero bytes.
    void PutChar(std::int64_t position, unsigned char value) override;
    // A count of 0 does nothing; a null data pointer with a count raises
    // "Folian::ERR_WRONG_PARAM".
    void PutChars(std::int64_t position, const void* data, std::int64_t count) override;
    void PutChars(std::int64_t position, const std::string& text) override;
    bool IsReadOnly() const override { return false; }
    bool Resize(std::int64_t size, unsigned char fill) override;

    const Quelm::WString& GetPath() const { return path_; }

private:
    void FillWindow(std::int64_t position);
    void WriteAll(std::int64_t position, const unsigned char* data, std::int64_t count, const char* function,
                  int line);
    void EmptyWindow();

    int fd_ = -1;
    std::int64_t size_ = 0;
    FileWindow window_;
    Quelm::WString path_;
};

} // namespace Zorvane::Folian::IO
