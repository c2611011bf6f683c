#pragma once

#include <cstdint>
#include <string>

#include "folian/cos/Object.h"
#include "folian/cos/Stream.h"

namespace Zorvane::Folian::COS {

// Writes objects in canonical PDF syntax, every token followed by exactly
// one space, so that Reader reads back an equal object (a dictionary's null
// entries are left out, a stream's Length is its data length).
class Writer {
public:
    // Appends: the position starts at the stream's size. minorVersion is the
    // x of PDF 1.x that the output must respect: names that need #xx escapes
    // can be written only from 2 on. An empty stream raises
    // "Folian::ERR_WRONG_PARAM".
    Writer(IO::StreamPtr stream, int minorVersion);
    virtual ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Any position >= 0; a negative one raises "Folian::ERR_OUT_OF_RANGE".
    void SetStreamPos(std::int64_t position);
    std::int64_t GetStreamPos() const { return pos_; }

    // Writes the object with everything nested in it at the position and
    // advances it. On failure every piece already written stays, and the
    // position is behind the last of them.
    void Write(const Object& object);

private:
    void WriteRecursively(const Object& object, std::uint32_t depth);
    void WriteName(const std::string& name);
    void Flush();

    IO::StreamPtr stream_;
    std::int64_t pos_ = 0;
    int minorVersion_;
    std::string out_;
};

} // namespace Zorvane::Folian::COS
