#pragma once

#include <cstdint>
#include <mutex>

#include "quelm/Types.h"

namespace Zorvane::Quelm {

// A folder for scratch files whose names trace back to the process that
// made them. Created by Create, disposed of with Release, which removes this
// process's files from the folder.
class TempDirHandle {
public:
    // `folder` not empty: it must be an existing folder, else
    // "Quelm::wrongParam" with Data1 "Temporary directoy does not exist";
    // file names start with `prefix` and "_".
    // `folder` empty: the private per-user folder
    // <temp>/Zorvane Inc-<uid>/<prefix>/<version>.0/ is created (mode 0700 for
    // the per-user level) and file names carry no prefix. A per-user folder
    // that is a symbolic link, not a folder, or owned by another user is
    // refused with "Quelm::fileSystem" (Data1 its path).
    // A prefix holding a separator is refused with "Quelm::wrongParam".
    static TempDirHandle* Create(const WString& folder, const WString& prefix, unsigned version);

    virtual ~TempDirHandle() = default;
    virtual void Release() = 0;
    // The folder, ending in a separator. Takes no lock.
    virtual WString GetDirPath() const = 0;
    // A path at which nothing existed during the call:
    // folder [prefix_] pid_ [name_] counter [.ext], pid and counter as 8
    // lower-case hex digits. The file is not created; the caller creates it
    // exclusively. A name or extension holding a separator gives
    // "Quelm::wrongParam"; an exhausted counter "Quelm::notEnoughResources".
    // Recreates a folder that has disappeared. Serialised by the handle's lock.
    virtual WString GetFilePath(const WString& name, const WString& extension) = 0;
};

class TempDirHandleImpl : public TempDirHandle {
public:
    // `privateRoot` not empty: the per-user folder to check again whenever
    // `folder` has to be created anew.
    TempDirHandleImpl(WString folder, WString prefix, WString privateRoot);
    // Removes every entry of the folder tree whose path begins with this
    // process's stem; never raises.
    ~TempDirHandleImpl() override;

    void Release() override;
    WString GetDirPath() const override;
    WString GetFilePath(const WString& name, const WString& extension) override;

private:
    WString Stem() const;

    WString prefix_;
    WString folder_;
    std::uint32_t counter_ = 0;
    std::mutex lock_;
    WString privateRoot_;
};

} // namespace Zorvane::Quelm
