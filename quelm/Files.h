#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "quelm/Types.h"

namespace Zorvane::Quelm {

// Paths are wide inside the system. Taking a path apart accepts both "\" and
// "/" as separators; joining appends "/".
inline bool IsPathSeparator(WChar c) { return c == u'\\' || c == u'/'; }

// The one conversion of a path into the bytes that system calls receive:
// UTF-8, with "\" turned into "/" so that the system sees the same
// components as the splitting functions below. Raises "Quelm::wrongParam"
// (Data1 the path) for a path holding a NUL unit, which the system would
// silently cut, and "Quelm::wrongFormat" for an unpaired surrogate.
std::string ToSystemPath(const WString& path);
// The same without raising; false leaves `out` unusable.
bool TryToSystemPath(const WString& path, std::string& out);
// A path the system gave back (UTF-8) as wide text; raises
// "Quelm::wrongFormat" for bytes that are not UTF-8.
WString FromSystemPath(const std::string& path);

// Each of these raises "Quelm::wrongParam" under its own name, without data,
// for an empty path; a file-system failure is raised as the frame that
// StdExceptionToErrorData makes of it.

// True when anything exists at the path: file, folder, device, or a symbolic
// link (not followed, so a dangling link counts).
bool FileDirExists(const WString& path);
// Removes a file, a link or an empty folder; nothing there is no error.
void FileRemove(const WString& path);
// Creates the folder and its missing parents; an existing folder is no error.
void DirCreate(const WString& path);
// Size of a regular file; a folder or a missing file raises.
std::uint64_t GetFileSize(const WString& path);

// Opens a C stream with a mode such as u"rb" or u"wb". A file that cannot be
// opened (or a path or mode the system cannot take) gives null with errno
// set; only an empty path raises.
std::FILE* FileOpen(const WString& path, const WString& mode);

// Replaces `bytes` with the file's content. Cannot open: the errno frame
// with the path; fewer bytes than the size: "Quelm::fileSystem".
void FileReadContent(const WString& path, std::string& bytes);
// Creates a new file holding `bytes`. Something already at the path:
// "Quelm::wrongParam" (Data1 the path), and it is left untouched. Cannot
// create: the errno frame with the path. A short write removes the partial
// file and raises "Quelm::fileSystem".
void FileWriteContent(const WString& path, const std::string& bytes);

// Full path of the module (shared object or program) that holds this code,
// symbolic links resolved; computed once and cached. Takes its own lock.
WString GetModuleFilePath();

// These drop trailing separators first, then split at the last separator.
WString GetParentDirPath(const WString& path);   // up to and with it; "" when none
WString GetFileDirName(const WString& path);     // what follows it
WString GetFileDirStemName(const WString& path); // the name before its last "."
WString GetFileDirExt(const WString& path);      // from the last "." on; "" when none

// "/" appended unless the path is empty or ends in a separator.
WString AppendPathSeparator(const WString& path);
// Every trailing "\" and "/" removed (only separators gives "").
WString RemoveTrailingSeparators(const WString& path);

} // namespace Zorvane::Quelm
