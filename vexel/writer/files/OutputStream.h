#pragma once

#include <cstddef>
#include <cstdio>

#include "quelm/Types.h"

// What File and TempFile share; only this folder includes it.
namespace Zorvane::Vexel::OutputStream {

// Where a caller's failures are raised from: its function name and lines.
struct Site {
    const char* function;
    int existsLine; // something at the path
    int errnoLine;  // any other failure
};

// Creates the file exclusively, never following a link, with mode.
std::FILE* Create(const Quelm::WString& path, unsigned mode, const Site& site);
// Writes all bytes; raises the errno error with the path.
void WriteAll(std::FILE* stream, const void* bytes, std::size_t count, const Quelm::WString& path,
              const char* function, int line);
// Flushes and closes; on failure deletes the file and raises the errno
// error with the path. The stream is gone either way.
void CloseChecked(std::FILE* stream, const Quelm::WString& path, const char* function, int line);
// Closes without checking and deletes the file; never raises.
void Abandon(std::FILE* stream, const Quelm::WString& path);

} // namespace Zorvane::Vexel::OutputStream
