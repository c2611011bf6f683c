#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Quelm {

// A registry key handle of the registry stand-in (Linux has no registry).
// The predefined roots keep their Windows values, sign-extended from 32 bits.
enum class HKEY : std::uint64_t {};

inline constexpr HKEY HKEY_CLASSES_ROOT{0xFFFFFFFF80000000ull};
inline constexpr HKEY HKEY_CURRENT_USER{0xFFFFFFFF80000001ull};
inline constexpr HKEY HKEY_LOCAL_MACHINE{0xFFFFFFFF80000002ull};
inline constexpr HKEY HKEY_USERS{0xFFFFFFFF80000003ull};
inline constexpr HKEY HKEY_PERFORMANCE_DATA{0xFFFFFFFF80000004ull};
inline constexpr HKEY HKEY_CURRENT_CONFIG{0xFFFFFFFF80000005ull};
inline constexpr HKEY HKEY_DYN_DATA{0xFFFFFFFF80000006ull};
inline constexpr HKEY HKEY_CURRENT_USER_LOCAL_SETTINGS{0xFFFFFFFF80000007ull};
inline constexpr HKEY HKEY_PERFORMANCE_TEXT{0xFFFFFFFF80000050ull};
inline constexpr HKEY HKEY_PERFORMANCE_NLSTEXT{0xFFFFFFFF80000060ull};
inline constexpr HKEY kNullKey{0};
inline constexpr HKEY kInvalidKey{~0ull};

// The Windows result codes the registry calls answer.
inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_BAD_PATHNAME = 161;
inline constexpr std::uint32_t ERROR_MORE_DATA = 234;
inline constexpr std::uint32_t ERROR_NO_MORE_ITEMS = 259;

// Value types.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

inline constexpr std::uint32_t KEY_READ = 0x20019;

// Read-only access to a registry key; every registry failure becomes a frame
// with the Windows code ("W::" names).
class RegKey {
public:
    // A predefined root (classes root, current user, local machine, users)
    // or an open key that the object then owns. The other predefined
    // roots, null and the invalid value raise "Quelm::wrongParam" with
    // Data1 the value in decimal.
    explicit RegKey(HKEY key);
    // Closes the owned key, never a predefined root.
    virtual ~RegKey();
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Whether the "\"-separated sub-key can be opened for reading; a missing
    // one gives false, any other failure raises. Empty: "Quelm::wrongParam".
    bool Has(const WString& subKey) const;
    // The sub-key opened for reading; a missing one raises "W::00000002".
    std::shared_ptr<RegKey> Open(const WString& subKey) const;
    // The value names in the registry's order; on failure `names` is empty.
    void EnumerateValues(std::vector<WString>& names) const;
    // Reads a text value (empty name: the default value) without its one
    // terminating NUL. Returns 8 for REG_SZ, 3 for REG_EXPAND_SZ (left
    // unexpanded); another type raises "Quelm::wrongFormat" (Data1 the type
    // number), a missing value "Quelm::itemNotFound". On failure `value` is
    // empty.
    int GetValue(const WString& name, WString& value) const;

private:
    HKEY Handle() const;

    int root_ = 0;
    HKEY key_ = kNullKey;
};

} // namespace Zorvane::Quelm
