/*
 * Keeps an in-memory registry and answers Win32-shaped calls on it. A call locks the one
 * process-wide State and resolves its handle to a key: a predefined root leads into the tree in
 * force, any other value is looked up in the handle table. It then walks sub-keys or reads values
 * under the same lock. An opened handle keeps its tree and key alive, so swapping the tree in
 * force affects the roots but not keys already open. The fonts key fills itself from its source at
 * the first read of its values.
 */
#include "quelm/RegistryTree.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "quelm/Errors.h"
#include "quelm/FontFaces.h"
#include "quelm/FontsKey.h"

namespace Zorvane::Quelm {

// Children and values keep the order in which they were added, and value indexes in an enumeration
// follow it. While source is set, the values have not been fetched yet, so read them through
// Values().
struct RegistryTree::Key {
    WString name;
    std::vector<std::shared_ptr<Key>> children;
    std::vector<RegistryValue> values;
    std::function<std::vector<RegistryValue>()> source;
};

namespace {

// Registry names ignore case the way Windows does for ASCII, with a fixed
// table so that a locale set by the host changes nothing.
WChar FoldAscii(WChar c) { return (c >= u'A' && c <= u'Z') ? static_cast<WChar>(c + 32) : c; }

bool EqualNoCase(const WString& a, const WString& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

// The index is the root's place in roots_. A result of -1 also tells the callers that the value
// must be looked up as an opened handle.
int RootIndex(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return 0;
    if (key == HKEY_CURRENT_USER)
        return 1;
    if (key == HKEY_LOCAL_MACHINE)
        return 2;
    if (key == HKEY_USERS)
        return 3;
    return -1;
}

// Splits a "\"-separated sub-key path; one trailing "\" is allowed, other
// empty components (a leading "\", "\\") are not. An empty path gives no
// components: the key itself.
bool SplitSubKey(const WString& path, std::vector<WString>& parts)
{
    parts.clear();
    std::size_t start = 0;
    while (start < path.size()) {
        // Without a further "\" the end is the path's size. "SOFTWARE\Test\" gives parts at 0 and
        // 9, then start becomes 14, the size, and the loop ends, which is why one trailing "\"
        // passes. In "A\\B" the second part would start and end at 2, which is refused.
        const std::size_t end = std::min(path.find(u'\\', start), path.size());
        if (end == start)
            return false;
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

using KeyPtr = std::shared_ptr<RegistryTree::Key>;

KeyPtr FindChild(const RegistryTree::Key& key, const WString& name)
{
    for (const KeyPtr& child : key.children) {
        if (EqualNoCase(child->name, name))
            return child;
    }
    return nullptr;
}

const std::vector<RegistryValue>& Values(RegistryTree::Key& key)
{
    // The source is dropped only after it has delivered. If it raises, it stays in place and the
    // next read calls it again. Its result replaces whatever values the key had.
    if (key.source) {
        key.values = key.source();
        key.source = nullptr;
    }
    return key.values;
}

struct OpenedKey {
    std::shared_ptr<RegistryTree> tree; // keeps the key's tree alive
    KeyPtr key;
};

// Leaked on purpose: keys held in static objects may be closed after the
// end of main.
struct State {
    std::mutex mutex;
    std::shared_ptr<RegistryTree> tree;
    std::map<std::uint64_t, OpenedKey> handles;
    std::uint64_t nextHandle = 0x1000;
};

State& GetState()
{
    static State* state = new State;
    return *state;
}

// With the state's mutex held.
KeyPtr Resolve(State& state, HKEY handle)
{
    // Roots are resolved at each call, so they follow a swapped tree. The machine's tree is made
    // when a root is first used with no tree in force, and is then kept.
    if (RootIndex(handle) >= 0) {
        if (!state.tree)
            state.tree = RegistryTree::CreateMachineTree();
        return state.tree->Root(handle);
    }
    const auto it = state.handles.find(static_cast<std::uint64_t>(handle));
    return it == state.handles.end() ? nullptr : it->second.key;
}

// Any one of these bits makes an open fail. KEY_READ (0x20019) shares none of them.
constexpr std::uint32_t kWriteAccess = 0x0002 | 0x0004 | 0x0020 | 0x10000 | 0x40000 | 0x80000;

} // namespace

std::string Utf16LeBytes(const WString& text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // Writes the low byte first whatever the host's byte order: u'a' (0x0061) becomes 61 00.
    for (WChar c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

RegistryValue RegistryValue::Text(WString name, const WString& text, std::uint32_t type)
{
    return RegistryValue{std::move(name), type, Utf16LeBytes(text + u'\0')};
}

RegistryValue RegistryValue::Dword(WString name, std::uint32_t number)
{
    std::string data(4, '\0');
    // Lowest byte first, so 7 is stored as 07 00 00 00.
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return RegistryValue{std::move(name), REG_DWORD, std::move(data)};
}

RegistryTree::RegistryTree()
{
    for (KeyPtr& root : roots_)
        root = std::make_shared<Key>();
}

RegistryTree::~RegistryTree() = default;

KeyPtr RegistryTree::Root(HKEY root) const
{
    const int index = RootIndex(root);
    return index < 0 ? nullptr : roots_[index];
}

KeyPtr RegistryTree::MakeKey(HKEY root, const WString& path)
{
    KeyPtr key = Root(root);
    std::vector<WString> parts;
    // Root and path are both checked before the walk, so a refused path leaves no half-made keys
    // behind. An empty path gives the root itself.
    if (!key || !SplitSubKey(path, parts))
        Raise(wrongParam, "Zorvane::Quelm::RegistryTree::MakeKey", 158, path);
    for (const WString& part : parts) {
        KeyPtr child = FindChild(*key, part);
        if (!child) {
            child = std::make_shared<Key>();
            child->name = part;
            key->children.push_back(child);
        }
        key = child;
    }
    return key;
}

void RegistryTree::AddKey(HKEY root, const WString& path) { MakeKey(root, path); }

void RegistryTree::AddValue(HKEY root, const WString& path, RegistryValue value)
{
    const KeyPtr key = MakeKey(root, path);
    for (RegistryValue& existing : key->values) {
        if (EqualNoCase(existing.name, value.name)) {
            // The new value takes the old one's position and brings its own spelling of the name,
            // so the enumeration order does not change.
            existing = std::move(value);
            return;
        }
    }
    key->values.push_back(std::move(value));
}

void RegistryTree::SetValueSource(HKEY root, const WString& path,
                                  std::function<std::vector<RegistryValue>()> source)
{
    MakeKey(root, path)->source = std::move(source);
}

std::shared_ptr<RegistryTree> RegistryTree::CreateMachineTree()
{
    auto tree = std::make_shared<RegistryTree>();
    // Only the source is set here. Opening the key or asking for it lists no fonts; the first read
    // of its values does.
    tree->SetValueSource(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                         [] { return MakeFontsKeyValues(ListFontFaces()); });
    return tree;
}

std::uint32_t RegistryOpenKey(HKEY key, const WString& subKey, std::uint32_t access, HKEY& result)
{
    // Set before any check, so every failure leaves the caller with the null key.
    result = kNullKey;
    if (access & kWriteAccess)
        return ERROR_ACCESS_DENIED;
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.mutex);
    KeyPtr node = Resolve(state, key);
    if (!node)
        return ERROR_INVALID_HANDLE;
    std::vector<WString> parts;
    if (!SplitSubKey(subKey, parts))
        return ERROR_BAD_PATHNAME;
    for (const WString& part : parts) {
        node = FindChild(*node, part);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
    }
    std::shared_ptr<RegistryTree> tree = state.tree;
    // A key opened below a handle belongs to that handle's tree, which need not be the one in
    // force. Resolve found the handle under this same lock, so the [] can't add an empty entry.
    if (RootIndex(key) < 0)
        tree = state.handles[static_cast<std::uint64_t>(key)].tree;
    // Numbers run 0x1000, 0x1004 and so on and are not used again after a close, so an old handle
    // can't come to mean another key.
    const std::uint64_t handle = state.nextHandle;
    state.nextHandle += 4;
    state.handles[handle] = OpenedKey{std::move(tree), std::move(node)};
    result = HKEY{handle};
    return ERROR_SUCCESS;
}

std::uint32_t RegistryCloseKey(HKEY key)
{
    if (RootIndex(key) >= 0)
        return ERROR_SUCCESS;
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.mutex);
    // Closing the same handle twice gives ERROR_INVALID_HANDLE the second time. The erase may also
    // free the tree, if this was its last holder.
    return state.handles.erase(static_cast<std::uint64_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::uint32_t RegistryEnumValueName(HKEY key, std::uint32_t index, WChar* name,
                                    std::uint32_t& nameLength)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.mutex);
    const KeyPtr node = Resolve(state, key);
    if (!node)
        return ERROR_INVALID_HANDLE;
    const std::vector<RegistryValue>& values = Values(*node);
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const WString& text = values[index].name;
    // Equality is refused too, because the terminator needs a unit: a name of 4 units needs a
    // buffer of 5. On this answer nameLength keeps the caller's figure.
    if (text.size() >= nameLength)
        return ERROR_MORE_DATA;
    std::copy(text.begin(), text.end(), name);
    name[text.size()] = 0;
    nameLength = static_cast<std::uint32_t>(text.size());
    return ERROR_SUCCESS;
}

std::uint32_t RegistryQueryValue(HKEY key, const WString& name, std::uint32_t& type,
                                 unsigned char* data, std::uint32_t& dataSize)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.mutex);
    const KeyPtr node = Resolve(state, key);
    if (!node)
        return ERROR_INVALID_HANDLE;
    for (const RegistryValue& value : Values(*node)) {
        if (!EqualNoCase(value.name, name))
            continue;
        type = value.type;
        const std::uint32_t size = static_cast<std::uint32_t>(value.data.size());
        // Must be worked out before dataSize is overwritten with the value's real size, which the
        // caller needs to retry with a larger buffer.
        const bool fits = data && dataSize >= size;
        dataSize = size;
        if (!data)
            return ERROR_SUCCESS;
        if (!fits)
            return ERROR_MORE_DATA;
        std::memcpy(data, value.data.data(), size);
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

std::size_t RegistryOpenHandleCount()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.mutex);
    return state.handles.size();
}

ScopedRegistryTree::ScopedRegistryTree(std::shared_ptr<RegistryTree> tree)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.mutex);
    // The saved tree may be null if none was in force yet; putting null back lets the next use of
    // a root make the machine's tree. Nested scopes must end in reverse order, or an earlier tree
    // comes back too soon.
    saved_ = std::exchange(state.tree, std::move(tree));
}

ScopedRegistryTree::~ScopedRegistryTree()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.mutex);
    state.tree = std::move(saved_);
}

} // namespace Zorvane::Quelm
