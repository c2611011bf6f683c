#pragma once

#include <cstddef>
#include <cstdio>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

// A scratch file in the engine's private temporary folder (mode 0600),
// always deleted with its object.
class TempFile {
public:
    // The path is GetTempFilePath (prefix, extension); creation as for File
    // ("Vexel::fileCreate" when something is there, else the errno error).
    // Without a started engine: "Vexel::notInitialized".
    TempFile(const Quelm::WString& prefix, const Quelm::WString& extension, bool binary);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // As File::Write and File::Close; a failed close deletes the file.
    void Write(const void* bytes, std::size_t count);
    void Close();

    Quelm::WString GetPath() const { return path_; }

private:
    Quelm::WString path_;
    bool reserved_ = false;
    std::FILE* stream_ = nullptr;
};

} // namespace Zorvane::Vexel
