/*
 * Ties the life of an output file to an object: the constructor creates it, writes go through the
 * shared stream helpers, and only a successful Close keeps it. The stream pointer is the state,
 * null once closed.
 */
#include "vexel/writer/files/File.h"

#include "vexel/core/ErrorCodes.h"
#include "vexel/writer/files/OutputStream.h"

namespace Zorvane::Vexel {

File::File(const Quelm::WString& path, bool binary) : path_(path)
{
    (void)binary;
    stream_ = OutputStream::Create(path_, 0666, {"Zorvane::Vexel::File::File", 40, 84});
}

File::~File()
{
    if (stream_ && removeWhenAbandoned_)
        OutputStream::Abandon(stream_, path_);
    else if (stream_)
        std::fclose(stream_);
}

void File::Write(const void* bytes, std::size_t count)
{
    if (!stream_)
        Raise(operationNotAvailable, "Zorvane::Vexel::File::Write", 176);
    if (!writable_)
        Raise(operationNotAvailable, "Zorvane::Vexel::File::Write", 180);
    OutputStream::WriteAll(stream_, bytes, count, path_, "Zorvane::Vexel::File::Write", 188);
}

void File::Close()
{
    if (!stream_)
        return;
    std::FILE* stream = stream_;
    // Cleared before the close, which may raise, so that the destructor can't close the same
    // stream again.
    stream_ = nullptr;
    OutputStream::CloseChecked(stream, path_, "Zorvane::Vexel::File::Close", 140);
}

} // namespace Zorvane::Vexel
