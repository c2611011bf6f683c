#include "vexel/util/streams/TextStreams.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace Zorvane::Vexel {

std::string ReadStreamText(std::iostream& stream, int offset, std::uint64_t length)
{
    std::string text;
    if (length == 0)
        return text;
    const std::streampos put = stream.tellp();
    stream.seekg(offset, offset >= 0 ? std::ios::beg : std::ios::end);
    // The text grows only by what was read: a length far beyond the
    // stream's size is never reserved.
    char buffer[16 * 1024];
    while (length > 0 && stream) {
        const std::streamsize want = static_cast<std::streamsize>(std::min<std::uint64_t>(length, sizeof buffer));
        stream.read(buffer, want);
        const std::streamsize got = stream.gcount();
        text.append(buffer, static_cast<std::size_t>(got));
        length -= static_cast<std::uint64_t>(got);
        if (got < want)
            break;
    }
    // Reading to the end set eof and fail; clear them first, or the put
    // position could not be moved back.
    stream.clear();
    stream.seekp(put);
    return text;
}

bool IsStreamNonEmpty(std::ostream& stream)
{
    // The whole 64-bit position: a body beyond 2 GiB is not empty.
    return static_cast<std::streamoff>(stream.tellp()) > 0;
}

} // namespace Zorvane::Vexel
