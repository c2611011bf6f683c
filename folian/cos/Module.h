#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "quelm/Types.h"

// The low-level layer's process-wide state: resource folders, the library's
// temporary folder, the ids of open low-level documents and the scratch
// buffer. Locks, always taken in this order: the module lock, then either
// the file-system lock or the buffer lock. None is recursive.

namespace Zorvane::Folian {

// Creates the library's temporary-folder handle (prefix "Folian", version 3;
// an empty folder means the default one) under the file-system lock; a
// handle that already exists raises "Folian::ERR_INCONSISTENCY".
void InitFileSystem(const Quelm::WString& tempFolder);

// A path in the library's temporary folder at which nothing exists now; the
// caller creates the file. Raises "Folian::ERR_NOT_INITIALIZED" without a
// temporary-folder handle. Takes only the file-system lock.
Quelm::WString GetTempFilePath(const Quelm::WString& name, const Quelm::WString& extension);

} // namespace Zorvane::Folian

namespace Zorvane::Folian::COS {

// Counted start and stop; they return their failures (empty on success).
// Only the first Initialize does the work and only the last UnInitialize
// undoes it; a failed Initialize leaves nothing behind. The last
// UnInitialize refuses with "Folian::ERR_OBJECT_BUSY" while a document id is
// taken, and changes nothing then.
Quelm::Errors Initialize(const std::vector<Quelm::WString>& dataFolders, const Quelm::WString& tempFolder);
Quelm::Errors UnInitialize();

// The full path of a resource file ("ICCs/<file>", "Fonts/<file>",
// "CMaps/<name>") in the first data folder that has it; the flag picks the
// module's own handle (true) or the active one (false), which are the same.
// Raises "Folian::ERR_NOT_INITIALIZED" before initialisation; the lookup's
// own errors pass through.
Quelm::WString GetResourceFullPath(const Quelm::WString& relativePath, bool own);
// A copy of the normalised data folders (empty ones dropped, each ending in
// a separator), in the given order.
std::vector<Quelm::WString> GetResourceFolders();

// The smallest positive id not in use. Raises "Folian::ERR_NOT_INITIALIZED"
// before initialisation and "Folian::ERR_NOT_ENOUGH_RESOURCES" when all 100
// are taken.
int GetDocumentID();
// Gives an id back; one not handed out is ignored. Never raises.
void ReleaseDocumentID(int id);

// The sink of problems the typed dictionaries worked around; the reports
// are dropped. Never raises.
void ReportWarning(const Quelm::Errors& errors);

// The scratch buffer: one block for the whole process into which every
// stream filter writes its output, one filter at a time. Prefer the
// ScratchBuffer guard (ScratchBuffer.h), which releases on every path.
//
// GetBuffer takes the buffer lock (waiting while another thread holds it)
// and gives the buffer's address. The lock is not recursive: a thread that
// already holds it gets "Folian::ERR_INCONSISTENCY" instead of a deadlock,
// so a filter must resolve all its parameters before it takes the buffer.
// Before initialisation it raises "Folian::ERR_NOT_INITIALIZED".
unsigned char* GetBuffer();
// The buffer's size; the address must be the current buffer, else
// "Folian::ERR_WRONG_PARAM".
std::size_t GetBufferSize(const unsigned char* address);
// Resizes the current buffer (the address is not used) keeping its contents
// up to the smaller size, records the new address and size as the module's
// buffer, and returns the address; 0 frees it. Beyond the limit
// scratchBufferCeiling, or when memory runs out, it raises
// "Folian::ERR_NOT_ENOUGH_MEMORY" and the old buffer stays valid and
// recorded. Only the thread holding the lock may call it, and GetBufferSize
// and ExtendBuffer ("Folian::ERR_WRONG_PARAM" otherwise).
unsigned char* ReAllocateBuffer(unsigned char* address, std::size_t newSize);
// Doubles the buffer (up to the ceiling), records it and stores the new
// address in the caller's variable; the bytes written stay. The address must
// be the current buffer ("Folian::ERR_WRONG_PARAM").
unsigned char* ExtendBuffer(unsigned char*& address);
// Releases the buffer lock. A thread that does not hold it gets
// "Folian::ERR_WRONG_PARAM" and nothing changes; the holder passing another
// address than the current buffer gets the same error, after the lock has
// been released all the same.
void ReleaseBuffer(const unsigned char* address);

} // namespace Zorvane::Folian::COS
