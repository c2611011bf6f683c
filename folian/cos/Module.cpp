#include "folian/cos/Module.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "folian/ErrorCodes.h"
#include "quelm/DataDirsHandle.h"
#include "quelm/Files.h"
#include "quelm/Limits.h"
#include "quelm/Module.h"
#include "quelm/TempDirHandle.h"

namespace Zorvane::Folian {

namespace {

constexpr int kDocumentIdSlots = 100;
constexpr std::size_t kInitialBufferSize = 52428800; // 50 MiB

// Module lock: the count, the data-folder handle (two slots, the active one
// and the module's own, which Initialize sets to the same handle), the
// resource folders and the document-id table.
std::mutex gModuleLock;
std::int64_t gCount = 0;
Quelm::DataDirsHandle* gActiveDirs = nullptr;
Quelm::DataDirsHandle* gOwnDirs = nullptr;
std::vector<Quelm::WString> gResourceFolders;
std::unique_ptr<int[]> gDocumentIds;

// File-system lock: the temporary-folder handle.
std::mutex gFileSystemLock;
Quelm::TempDirHandle* gTempDir = nullptr;

// Buffer lock: the scratch buffer. The owner lets a thread that already
// holds the lock be told so instead of deadlocking, and lets the calls that
// need the lock check that their caller has it.
std::mutex gBufferLock;
std::atomic<std::thread::id> gBufferOwner{};
unsigned char* gBuffer = nullptr;
std::size_t gBufferSize = 0;
bool gBufferLive = false;

bool HoldsBuffer() { return gBufferOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

void ReleaseFileSystem() noexcept
{
    std::lock_guard<std::mutex> lock(gFileSystemLock);
    if (gTempDir) {
        gTempDir->Release();
        gTempDir = nullptr;
    }
}

void AllocateScratchBuffer()
{
    std::lock_guard<std::mutex> lock(gBufferLock);
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(kInitialBufferSize));
    if (!buffer)
        Raise(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::COS::Initialize", 71);
    gBuffer = buffer;
    gBufferSize = kInitialBufferSize;
    gBufferLive = true;
}

void FreeScratchBuffer() noexcept
{
    // Waits for a filter that is still decoding on another thread.
    std::lock_guard<std::mutex> lock(gBufferLock);
    std::free(gBuffer);
    gBuffer = nullptr;
    gBufferSize = 0;
    gBufferLive = false;
}

// What the first Initialize has set up so far.
struct Made {
    bool base = false;
    bool ids = false;
    bool fileSystem = false;
    bool buffer = false;
    bool dirs = false;
};

// Undoes, in reverse order, what the first Initialize made; used by the last
// UnInitialize and by an Initialize that fails half-way, so that a later
// Initialize starts from nothing. Holds the module lock.
void ReleaseModuleState(const Made& made) noexcept
{
    if (made.dirs && gOwnDirs)
        gOwnDirs->Release();
    if (made.dirs) {
        gOwnDirs = gActiveDirs = nullptr;
        gResourceFolders.clear();
    }
    if (made.buffer)
        FreeScratchBuffer();
    if (made.fileSystem)
        ReleaseFileSystem();
    if (made.ids)
        gDocumentIds.reset();
    if (made.base)
        Quelm::UnInitialize();
}

} // namespace

void InitFileSystem(const Quelm::WString& tempFolder)
{
    std::lock_guard<std::mutex> lock(gFileSystemLock);
    if (gTempDir)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::InitFileSystem", 112);
    gTempDir = Quelm::TempDirHandle::Create(tempFolder, u"Folian", 3);
}

Quelm::WString GetTempFilePath(const Quelm::WString& name, const Quelm::WString& extension)
{
    std::lock_guard<std::mutex> lock(gFileSystemLock);
    if (!gTempDir)
        Raise(ERR_NOT_INITIALIZED, "Zorvane::Folian::GetTempFilePath", 120);
    return gTempDir->GetFilePath(name, extension);
}

namespace COS {

Quelm::Errors Initialize(const std::vector<Quelm::WString>& dataFolders, const Quelm::WString& tempFolder)
{
    std::unique_lock<std::mutex> lock(gModuleLock, std::defer_lock);
    Made made;
    try {
        lock.lock();
        if (gCount > 0) {
            ++gCount;
            return {};
        }
        Quelm::Errors base = Quelm::Initialize();
        if (base.HasErrors())
            return base;
        made.base = true;

        gDocumentIds = std::make_unique<int[]>(kDocumentIdSlots);
        made.ids = true;
        InitFileSystem(tempFolder);
        made.fileSystem = true;
        AllocateScratchBuffer();
        made.buffer = true;

        std::vector<Quelm::WString> folders;
        for (const Quelm::WString& folder : dataFolders)
            if (!folder.empty())
                folders.push_back(Quelm::AppendPathSeparator(folder));
        if (folders.empty())
            Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Initialize", 159);
        Quelm::DataDirsHandle* dirs = Quelm::DataDirsHandle::Create(folders);
        gResourceFolders = std::move(folders);
        gActiveDirs = gOwnDirs = dirs;
        gCount = 1;
        return {};
    } catch (...) {
        Quelm::Errors errors;
        try {
            throw;
        } catch (const Quelm::Errors& e) {
            errors = e;
        } catch (const std::bad_alloc&) {
            errors = Quelm::Errors(MakeErrorData(ERR_NOT_ENOUGH_MEMORY), "Zorvane::Folian::COS::Initialize", 172);
        } catch (...) {
            errors = Quelm::Errors(MakeErrorData(ERR_UNKNOWN), "Zorvane::Folian::COS::Initialize", 174);
        }
        if (lock.owns_lock())
            ReleaseModuleState(made);
        return errors;
    }
}

Quelm::Errors UnInitialize()
{
    try {
        std::lock_guard<std::mutex> lock(gModuleLock);
        if (gCount == 0)
            return Quelm::Errors(MakeErrorData(ERR_NOT_INITIALIZED), "Zorvane::Folian::COS::UnInitialize", 190);
        if (gCount > 1) {
            --gCount;
            return {};
        }
        if (std::any_of(gDocumentIds.get(), gDocumentIds.get() + kDocumentIdSlots, [](int id) { return id != 0; }))
            return Quelm::Errors(MakeErrorData(ERR_OBJECT_BUSY), "Zorvane::Folian::COS::UnInitialize", 197);
        // The base library goes first: should it refuse, nothing has been
        // released yet and the module is still whole, as its count says.
        Quelm::Errors base = Quelm::UnInitialize();
        if (base.HasErrors())
            return base;
        // The base library's count was already taken down above.
        ReleaseModuleState(Made{false, true, true, true, true});
        gCount = 0;
        return {};
    } catch (const Quelm::Errors& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return Quelm::Errors(MakeErrorData(ERR_NOT_ENOUGH_MEMORY), "Zorvane::Folian::COS::UnInitialize", 209);
    } catch (...) {
        return Quelm::Errors(MakeErrorData(ERR_UNKNOWN), "Zorvane::Folian::COS::UnInitialize", 211);
    }
}

Quelm::WString GetResourceFullPath(const Quelm::WString& relativePath, bool own)
{
    std::lock_guard<std::mutex> lock(gModuleLock);
    const Quelm::DataDirsHandle* dirs = own ? gOwnDirs : gActiveDirs;
    if (!dirs)
        Raise(ERR_NOT_INITIALIZED, "Zorvane::Folian::COS::GetResourceFullPath", 220);
    return dirs->GetResourceFullPath(relativePath);
}

std::vector<Quelm::WString> GetResourceFolders()
{
    std::lock_guard<std::mutex> lock(gModuleLock);
    return gResourceFolders;
}

int GetDocumentID()
{
    std::lock_guard<std::mutex> lock(gModuleLock);
    if (!gDocumentIds)
        Raise(ERR_NOT_INITIALIZED, "Zorvane::Folian::COS::GetDocumentID", 234);
    int* const begin = gDocumentIds.get();
    int* const end = begin + kDocumentIdSlots;
    int* const slot = std::find(begin, end, 0);
    if (slot == end)
        Raise(ERR_NOT_ENOUGH_RESOURCES, "Zorvane::Folian::COS::GetDocumentID", 239);
    int id = 1;
    while (std::find(begin, end, id) != end)
        ++id;
    *slot = id;
    return id;
}

void ReleaseDocumentID(int id)
{
    std::lock_guard<std::mutex> lock(gModuleLock);
    if (!gDocumentIds || id == 0)
        return;
    int* const begin = gDocumentIds.get();
    int* const slot = std::find(begin, begin + kDocumentIdSlots, id);
    if (slot != begin + kDocumentIdSlots)
        *slot = 0;
}

void ReportWarning(const Quelm::Errors&) {}

unsigned char* GetBuffer()
{
    if (HoldsBuffer())
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::COS::GetBuffer", 263);
    gBufferLock.lock();
    if (!gBufferLive) {
        gBufferLock.unlock();
        Raise(ERR_NOT_INITIALIZED, "Zorvane::Folian::COS::GetBuffer", 267);
    }
    gBufferOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return gBuffer;
}

std::size_t GetBufferSize(const unsigned char* address)
{
    if (!HoldsBuffer() || address != gBuffer)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::GetBufferSize", 276);
    return gBufferSize;
}

unsigned char* ReAllocateBuffer(unsigned char*, std::size_t newSize)
{
    if (!HoldsBuffer())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::ReAllocateBuffer", 283);
    if (newSize == 0) {
        std::free(gBuffer);
        gBuffer = nullptr;
        gBufferSize = 0;
        return nullptr;
    }
    if (newSize > Quelm::GetLimits().scratchBufferCeiling)
        Raise(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::COS::ReAllocateBuffer", 291);
    unsigned char* buffer = static_cast<unsigned char*>(std::realloc(gBuffer, newSize));
    if (!buffer)
        Raise(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::COS::ReAllocateBuffer", 294);
    // Recorded here, not by the caller: between a realloc and the caller's
    // record the module would hold a freed address.
    gBuffer = buffer;
    gBufferSize = newSize;
    return buffer;
}

unsigned char* ExtendBuffer(unsigned char*& address)
{
    if (!HoldsBuffer() || address != gBuffer)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::ExtendBuffer", 740);
    // Doubling stops at the ceiling, so the last step may be smaller; at the
    // ceiling the reallocation refuses. An empty buffer restarts at the
    // initial size rather than doubling 0 forever.
    const std::size_t ceiling = static_cast<std::size_t>(
        std::min<std::uint64_t>(Quelm::GetLimits().scratchBufferCeiling, SIZE_MAX / 2));
    std::size_t newSize = gBufferSize == 0 ? kInitialBufferSize : gBufferSize * 2;
    if (gBufferSize < ceiling && newSize > ceiling)
        newSize = ceiling;
    if (gBufferSize >= SIZE_MAX / 2)
        newSize = SIZE_MAX;
    address = ReAllocateBuffer(address, newSize);
    return address;
}

void ReleaseBuffer(const unsigned char* address)
{
    if (!HoldsBuffer())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::ReleaseBuffer", 322);
    const bool current = address == gBuffer;
    // A buffer grown past its first size for one large stream (an image's
    // samples) would keep those pages for the life of the process: it gives
    // way to a fresh buffer of the first size, whose pages are not yet
    // touched. The contents are meaningless between runs.
    if (current && gBufferSize > kInitialBufferSize) {
        if (auto* fresh = static_cast<unsigned char*>(std::malloc(kInitialBufferSize))) {
            std::free(gBuffer);
            gBuffer = fresh;
            gBufferSize = kInitialBufferSize;
        }
    }
    // Released even for a wrong address: a filter that lost track of the
    // buffer must not leave every later decode waiting forever.
    gBufferOwner.store(std::thread::id(), std::memory_order_relaxed);
    gBufferLock.unlock();
    if (!current)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::ReleaseBuffer", 329);
}

} // namespace COS

} // namespace Zorvane::Folian
