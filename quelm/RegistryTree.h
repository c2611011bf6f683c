#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quelm/RegKey.h"
#include "quelm/Types.h"

namespace Zorvane::Quelm {

// One value of a key: its data as the registry stores them (text as
// UTF-16LE units with the terminating NUL).
struct RegistryValue {
    WString name;
    std::uint32_t type = REG_NONE;
    std::string data;

    // A text value with one terminating NUL appended.
    static RegistryValue Text(WString name, const WString& text, std::uint32_t type = REG_SZ);
    static RegistryValue Dword(WString name, std::uint32_t number);
};

// The UTF-16LE bytes of `text`, no terminator added.
std::string Utf16LeBytes(const WString& text);

// The read-only registry that stands in for the Windows one: keys below
// the four predefined roots, names compared without regard to ASCII case
// (never the process locale). Built once, then only read.
class RegistryTree {
public:
    RegistryTree();
    ~RegistryTree();
    RegistryTree(const RegistryTree&) = delete;
    RegistryTree& operator=(const RegistryTree&) = delete;

    // Adds the key and its missing parents; `path` is "\"-separated.
    void AddKey(HKEY root, const WString& path);
    // Adds the value to the key (made when missing), replacing a value of
    // the same name.
    void AddValue(HKEY root, const WString& path, RegistryValue value);
    // The key's values come from `source`, called once, when they are first
    // read; what it raises passes to the reader.
    void SetValueSource(HKEY root, const WString& path,
                        std::function<std::vector<RegistryValue>()> source);

    // This machine's tree: the installed-fonts key
    // HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts, built from
    // fontconfig on first read.
    static std::shared_ptr<RegistryTree> CreateMachineTree();

    struct Key;
    // The key of a predefined root; null for any other handle value.
    std::shared_ptr<Key> Root(HKEY root) const;

private:
    std::shared_ptr<Key> MakeKey(HKEY root, const WString& path);

    std::shared_ptr<Key> roots_[4];
};

// Win32-shaped calls on the registry in force, answering Windows result
// codes. Thread-safe. They raise only when a lazily filled key fails to
// build (fontconfig).
std::uint32_t RegistryOpenKey(HKEY key, const WString& subKey, std::uint32_t access, HKEY& result);
std::uint32_t RegistryCloseKey(HKEY key);
// `nameLength`: in, the buffer's size in units (terminator included); out,
// the name's length. A name that does not fit gives ERROR_MORE_DATA.
std::uint32_t RegistryEnumValueName(HKEY key, std::uint32_t index, WChar* name,
                                    std::uint32_t& nameLength);
// `dataSize`: in, the buffer's size in bytes; out, the value's size (also
// with ERROR_MORE_DATA, and when `data` is null).
std::uint32_t RegistryQueryValue(HKEY key, const WString& name, std::uint32_t& type,
                                 unsigned char* data, std::uint32_t& dataSize);
// How many handles are open, for tests that check what is closed.
std::size_t RegistryOpenHandleCount();

// Puts a tree of a test in the place of the machine's for one scope. Keys
// opened before stay on the tree they were opened on.
class ScopedRegistryTree {
public:
    explicit ScopedRegistryTree(std::shared_ptr<RegistryTree> tree);
    ~ScopedRegistryTree();
    ScopedRegistryTree(const ScopedRegistryTree&) = delete;
    ScopedRegistryTree& operator=(const ScopedRegistryTree&) = delete;

private:
    std::shared_ptr<RegistryTree> saved_;
};

} // namespace Zorvane::Quelm
