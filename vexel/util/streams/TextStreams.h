#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// The in-memory text streams in which the writer collects a page's DXF
// text before the file is written. Nothing here throws of its own.
namespace Zorvane::Vexel {

// Up to length characters from offset (from the beginning when offset >= 0,
// else from the end), fewer when the stream ends first. The error state is
// cleared and the put position restored afterwards, so writes go on where
// they were; when the restore fails the stream is left failed. Length 0
// leaves the stream untouched.
std::string ReadStreamText(std::iostream& stream, int offset, std::uint64_t length);

// Something has been written: the put position is beyond 0. A failed
// stream has no position and gives false.
bool IsStreamNonEmpty(std::ostream& stream);

} // namespace Zorvane::Vexel
