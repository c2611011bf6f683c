#pragma once

#include <cstddef>
#include <cstdio>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

// An output file, created new: never one that was there before.
class File {
public:
    // Creates the file (O_CREAT | O_EXCL | O_NOFOLLOW, so neither a file, a
    // folder nor a symbolic link at the path is ever opened or followed):
    // something at the path raises "Vexel::fileCreate"; any other failure the
    // errno error with the path. binary changes nothing on this system.
    File(const Quelm::WString& path, bool binary);
    // A file still open (not closed, or whose close failed) is deleted.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Writes every byte, however the system splits the write; a failure
    // raises the errno error with the path and leaves the file to be
    // deleted with its object. Closed: "Vexel::operationNotAvailable".
    void Write(const void* bytes, std::size_t count);
    // Flushes and closes, checking both: a failure (a full disk shows here)
    // raises the errno error with the path and deletes the file. Closing a
    // closed file does nothing.
    void Close();

    const Quelm::WString& GetPath() const { return path_; }

private:
    Quelm::WString path_;
    bool removeWhenAbandoned_ = true;
    bool reserved_ = false;
    bool writable_ = true;
    std::FILE* stream_ = nullptr;
};

} // namespace Zorvane::Vexel
