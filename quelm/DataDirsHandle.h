#pragma once

#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Quelm {

// An ordered list of data folders in which resource files are looked up.
// Created by Create, disposed of with Release; read-only afterwards.
class DataDirsHandle {
public:
    // Empty entries are dropped and "/" is appended to the others unless they
    // end in a separator. No entry left: "Quelm::wrongParam", without data.
    static DataDirsHandle* Create(const std::vector<WString>& dirs);

    virtual ~DataDirsHandle() = default;
    virtual void Release() = 0;
    // The normalised list, in search order.
    virtual std::vector<WString> GetDirs() const = 0;
    // The full path in the first folder that holds `relativePath` (file or
    // folder). The path must stay inside the folder: empty, beginning or
    // ending with a separator, holding an empty, "." or ".." component, a
    // drive ("C:") or a NUL gives "Quelm::wrongParam"; no folder holding it
    // gives "Quelm::externalResourceNotFound"; Data1 the relative path.
    virtual WString GetResourceFullPath(const WString& relativePath) const = 0;
};

class DataDirsHandleImpl : public DataDirsHandle {
public:
    explicit DataDirsHandleImpl(std::vector<WString> dirs);

    void Release() override;
    std::vector<WString> GetDirs() const override;
    WString GetResourceFullPath(const WString& relativePath) const override;

private:
    std::vector<WString> dirs_;
};

} // namespace Zorvane::Quelm
