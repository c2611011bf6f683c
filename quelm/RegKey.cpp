/*
 * Wraps a registry handle so that subkeys can be tested, opened and read. An object stands either
 * for one of four predefined roots, kept as an index, or for an opened key, which it owns and
 * closes in its destructor. The reading methods go through Handle(), which hides that difference.
 * Result codes from the registry functions are turned into raised errors, except those that mean a
 * normal outcome, such as the end of a list.
 */
#include "quelm/RegKey.h"

#include <utility>

#include "quelm/Errors.h"
#include "quelm/Format.h"
#include "quelm/RegistryTree.h"

namespace Zorvane::Quelm {

namespace {

constexpr std::uint32_t kNameBufferSize = 16384; // longest value name and its NUL
constexpr std::uint32_t kFirstDataSize = 1024;

// Closes an opened key unless it has been handed on.
class KeyGuard {
public:
    explicit KeyGuard(HKEY key) : key_(key) {}
    ~KeyGuard()
    {
        if (key_ != kNullKey)
            RegistryCloseKey(key_);
    }
    KeyGuard(const KeyGuard&) = delete;
    KeyGuard& operator=(const KeyGuard&) = delete;
    // Gives up ownership: the stored handle becomes null, so the destructor closes nothing.
    HKEY Release() { return std::exchange(key_, kNullKey); }

private:
    HKEY key_;
};

} // namespace

// Four roots become an index and are not closed later. The other predefined handles, null and the
// invalid handle are refused. Any other value is taken over, so the caller must not close it after
// this succeeds.
RegKey::RegKey(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT) {
        root_ = 0;
    } else if (key == HKEY_CURRENT_USER) {
        root_ = 1;
    } else if (key == HKEY_LOCAL_MACHINE) {
        root_ = 2;
    } else if (key == HKEY_USERS) {
        root_ = 3;
    } else if (key == kNullKey || key == kInvalidKey || key == HKEY_PERFORMANCE_DATA ||
               key == HKEY_CURRENT_CONFIG || key == HKEY_DYN_DATA ||
               key == HKEY_CURRENT_USER_LOCAL_SETTINGS || key == HKEY_PERFORMANCE_TEXT ||
               key == HKEY_PERFORMANCE_NLSTEXT) {
        Raise(wrongParam, "Zorvane::Quelm::RegKey::RegKey", 66,
              ToWString(static_cast<unsigned long long>(key)));
    } else {
        key_ = key;
    }
}

RegKey::~RegKey()
{
    if (key_ != kNullKey)
        RegistryCloseKey(key_);
}

HKEY RegKey::Handle() const
{
    if (key_ != kNullKey)
        return key_;
    // The order must match the indexes given out in the constructor.
    static constexpr HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
    return kRoots[root_];
}

bool RegKey::Has(const WString& subKey) const
{
    if (subKey.empty())
        Raise(wrongParam, "Zorvane::Quelm::RegKey::Has", 147);
    HKEY opened = kNullKey;
    const std::uint32_t result = RegistryOpenKey(Handle(), subKey, KEY_READ, opened);
    if (result == ERROR_SUCCESS) {
        RegistryCloseKey(opened);
        return true;
    }
    // Only "not found" means absent; another failure is raised, so it cannot pass for a missing
    // key.
    if (result == ERROR_FILE_NOT_FOUND)
        return false;
    Raise(Win32ErrorToErrorData(result), "Zorvane::Quelm::RegKey::Has", 168);
}

std::shared_ptr<RegKey> RegKey::Open(const WString& subKey) const
{
    if (subKey.empty())
        Raise(wrongParam, "Zorvane::Quelm::RegKey::Open", 233);
    HKEY opened = kNullKey;
    const std::uint32_t result = RegistryOpenKey(Handle(), subKey, KEY_READ, opened);
    if (result != ERROR_SUCCESS)
        Raise(Win32ErrorToErrorData(result), "Zorvane::Quelm::RegKey::Open", 246);
    if (opened == kNullKey || opened == kInvalidKey)
        Raise(inconsistency, "Zorvane::Quelm::RegKey::Open", 250);
    // Until the RegKey exists nothing else would close the handle if make_shared threw. Release
    // must follow the construction, since otherwise both owners would close it.
    KeyGuard guard(opened);
    auto key = std::make_shared<RegKey>(opened);
    guard.Release();
    return key;
}

void RegKey::EnumerateValues(std::vector<WString>& names) const
{
    // The caller's list is emptied first and filled only at the end, so a failure midway leaves it
    // empty, not half filled.
    names.clear();
    std::vector<WString> found;
    WString buffer(kNameBufferSize, u'\0');
    for (std::uint32_t index = 0;; ++index) {
        // In and out: the capacity before the call, the name's length after it. It has to be reset
        // for each name.
        std::uint32_t length = kNameBufferSize;
        const std::uint32_t result = RegistryEnumValueName(Handle(), index, buffer.data(), length);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result == ERROR_MORE_DATA)
            Raise(inconsistency, "Zorvane::Quelm::RegKey::EnumerateValues", 442);
        if (result != ERROR_SUCCESS)
            Raise(Win32ErrorToErrorData(result), "Zorvane::Quelm::RegKey::EnumerateValues", 447);
        found.emplace_back(buffer.data(), length);
    }
    names = std::move(found);
}

int RegKey::GetValue(const WString& name, WString& value) const
{
    value.clear();
    std::string data(kFirstDataSize, '\0');
    std::uint32_t type = REG_NONE;
    std::uint32_t size = 0;
    std::uint32_t result = ERROR_MORE_DATA;
    // Starts with 1024 bytes. If the data is larger, size comes back as the length needed, the
    // buffer is replaced and the query repeated. A loop also covers a value that grows between two
    // calls.
    while (result == ERROR_MORE_DATA) {
        size = static_cast<std::uint32_t>(data.size());
        result = RegistryQueryValue(Handle(), name, type, reinterpret_cast<unsigned char*>(data.data()), size);
        if (result == ERROR_MORE_DATA)
            data.assign(size, '\0');
    }
    if (result == ERROR_FILE_NOT_FOUND)
        Raise(itemNotFound, "Zorvane::Quelm::RegKey::GetValue", 561);
    if (result != ERROR_SUCCESS)
        Raise(Win32ErrorToErrorData(result), "Zorvane::Quelm::RegKey::GetValue", 568);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        Raise(wrongFormat, "Zorvane::Quelm::RegKey::GetValue", 572, ToWString(type));

    // The size is in bytes, two per unit with the low byte first, so 41 00 becomes 0x0041. An odd
    // last byte is dropped. The casts to unsigned char prevent sign extension of bytes from 0x80
    // up.
    WString text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<WChar>(static_cast<unsigned char>(data[2 * i]) |
                                     (static_cast<unsigned char>(data[2 * i + 1]) << 8));
    // The stored text may or may not include its terminating NUL. One is removed if present: 6
    // bytes for "ab" make 3 units, then 2.
    if (!text.empty() && text.back() == u'\0')
        text.pop_back();
    value = std::move(text);
    return type == REG_SZ ? 8 : 3;
}

} // namespace Zorvane::Quelm
