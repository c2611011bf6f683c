#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "folian/cos/FileWindow.h"
#include "folian/cos/Stream.h"
#include "quelm/Types.h"

namespace Zorvane::Folian::IO {

// An existing file, read-only. Single bytes are read through aligned
// 256 KiB windows, a few of them, the least recently used refilled: a
// reader that goes back and forth between distant objects (pages and the
// resources they share) would otherwise reread a whole window at each
// step. Bulk reads go straight to the file and leave the windows alone.
// The size is measured once, when the file is opened.
class File : public Stream {
public:
    static constexpr std::int64_t kWindowSize = FileWindow::kSize;

    // Opens the file for reading, shared with other readers and writers. A
    // failure raises the system error (its text in Data1, the path in Data2).
    explicit File(const Quelm::WString& path);
    ~File() override;

    int GetChar(std::int64_t position) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, void* destination) override;
    std::int64_t GetChars(std::int64_t position, std::int64_t count, std::string& text) override;
    std::int64_t GetSize() override { return size_; }
    std::int64_t FindString(const std::string& text, std::int64_t from, std::int64_t to, int direction) override;

    // Always "Folian::ERR_FILE_READ_ONLY".
    void PutChar(std::int64_t position, unsigned char value) override;
    void PutChars(std::int64_t position, const void* data, std::int64_t count) override;
    void PutChars(std::int64_t position, const std::string& text) override;
    bool IsReadOnly() const override { return true; }
    bool Resize(std::int64_t size, unsigned char fill) override;

    const Quelm::WString& GetPath() const { return path_; }

private:
    void FillWindow(std::int64_t position);

    static constexpr int kWindows = 4;

    Quelm::WString path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    // Each allocated on first use; `used_` the last use of each.
    FileWindow windows_[kWindows];
    std::uint64_t used_[kWindows] = {};
    std::uint64_t clock_ = 0;
    int current_ = 0;
};

} // namespace Zorvane::Folian::IO
