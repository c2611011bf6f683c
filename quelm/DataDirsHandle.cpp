#include "quelm/DataDirsHandle.h"

#include <utility>

#include "quelm/Errors.h"
#include "quelm/Files.h"

namespace Zorvane::Quelm {

namespace {

bool IsAsciiLetter(WChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Splits at either separator and checks that no component can leave the
// folder; the components are joined again with "/". False for a path that
// must be refused.
bool JoinSafeComponents(const WString& relativePath, WString& joined)
{
    joined.clear();
    if (relativePath.empty() || IsPathSeparator(relativePath.front()) ||
        IsPathSeparator(relativePath.back()) || relativePath.find(u'\0') != WString::npos)
        return false;
    // A drive ("C:", "C:x") would make the path absolute where "\" counts.
    if (relativePath.size() >= 2 && IsAsciiLetter(relativePath[0]) && relativePath[1] == u':')
        return false;
    std::size_t start = 0;
    while (start <= relativePath.size()) {
        std::size_t end = start;
        while (end < relativePath.size() && !IsPathSeparator(relativePath[end]))
            ++end;
        const WString component = relativePath.substr(start, end - start);
        if (component.empty() || component == u"." || component == u"..")
            return false;
        if (!joined.empty())
            joined += u'/';
        joined += component;
        start = end + 1;
    }
    return true;
}

} // namespace

DataDirsHandle* DataDirsHandle::Create(const std::vector<WString>& dirs)
{
    std::vector<WString> normalised;
    for (const WString& dir : dirs) {
        if (!dir.empty())
            normalised.push_back(AppendPathSeparator(dir));
    }
    if (normalised.empty())
        Raise(wrongParam, "Zorvane::Quelm::DataDirsHandle::Create", 52);
    return new DataDirsHandleImpl(std::move(normalised));
}

DataDirsHandleImpl::DataDirsHandleImpl(std::vector<WString> dirs) : dirs_(std::move(dirs)) {}

void DataDirsHandleImpl::Release() { delete this; }

std::vector<WString> DataDirsHandleImpl::GetDirs() const { return dirs_; }

WString DataDirsHandleImpl::GetResourceFullPath(const WString& relativePath) const
{
    // The relative path may come from a document (a font or CMap name), so
    // it must never name anything outside the data folders.
    WString joined;
    if (!JoinSafeComponents(relativePath, joined))
        Raise(wrongParam, "Zorvane::Quelm::DataDirsHandleImpl::GetResourceFullPath", 71, relativePath);
    for (const WString& dir : dirs_) {
        WString full = dir + joined;
        if (FileDirExists(full))
            return full;
    }
    Raise(externalResourceNotFound, "Zorvane::Quelm::DataDirsHandleImpl::GetResourceFullPath", 78,
          relativePath);
}

} // namespace Zorvane::Quelm
