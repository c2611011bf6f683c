/*
 * Keeps a scratch file for as long as its object lives: the path is made first, the file is
 * created there, and the destructor removes it whether or not it was closed.
 */
#include "vexel/writer/files/TempFile.h"

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/module/Module.h"
#include "vexel/writer/files/OutputStream.h"

namespace Zorvane::Vexel {

TempFile::TempFile(const Quelm::WString& prefix, const Quelm::WString& extension, bool binary)
    : path_(GetTempFilePath(prefix, extension))
{
    (void)binary;
    stream_ = OutputStream::Create(path_, 0600, {"Zorvane::Vexel::TempFile::TempFile", 212, 235});
}

TempFile::~TempFile()
{
    // After Close the stream is null; Abandon then skips closing and still deletes the file.
    OutputStream::Abandon(stream_, path_);
}

void TempFile::Write(const void* bytes, std::size_t count)
{
    if (!stream_)
        Raise(operationNotAvailable, "Zorvane::Vexel::TempFile::Write", 315);
    OutputStream::WriteAll(stream_, bytes, count, path_, "Zorvane::Vexel::TempFile::Write", 323);
}

void TempFile::Close()
{
    if (!stream_)
        return;
    std::FILE* stream = stream_;
    // Cleared first because the close may raise, and the destructor must not close the stream
    // twice.
    stream_ = nullptr;
    OutputStream::CloseChecked(stream, path_, "Zorvane::Vexel::TempFile::Close", 290);
}

} // namespace Zorvane::Vexel
