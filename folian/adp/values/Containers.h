/*
 * Builds typed containers from file objects and writes them back. Fill gets the array or
 * dictionary to read through ArrayToFill or DictionaryToFill, takes a nesting guard, and turns the
 * elements into handles with MakeHandle; SaveSerialize puts the stored handles into a new object.
 * Containers with several element types hold one handle or one map per type, and which of them is
 * set records the type that was found. Arrays keep an item for each element, except for the fixed
 * pairs, while dictionaries drop values that give no handle. An element that is itself a direct
 * container goes through the same steps one level deeper.
 */
#pragma once

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/core/EntryTable.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

// Typed arrays and name-keyed dictionaries whose elements are handles. Which
// type an element has is decided entirely by the element classes' own
// factories (checking or not); the containers only combine the answers.

namespace Zorvane::Folian::ADP {

namespace Detail {

template <class... Handles>
std::string ContainerName(const char* templ)
{
    return InstanceName(templ, {Handles::TypeName()...});
}

// Callers keep the result in a function-local static const: initialised
// once, safely, whichever thread gets there first.
template <class... Handles>
std::string ContainerMember(const char* templ, const char* member)
{
    // Callers here pass templ without the leading "class " that TypeName carries, so a frame's
    // name is the type name less those six characters.
    return MemberName(templ, {Handles::TypeName()...}, member);
}

// Steps shared by the array Fills: nothing to read gives null; a
// reference is resolved strictly; another kind raises from `function`.
inline COS::ObjectPtr ArrayToFill(Document* document, const COS::ObjectPtr& object, const char* function, int line)
{
    if (!object)
        return nullptr;
    COS::ObjectPtr array = object->IsReference() ? ResolveObject(document, object, true) : object;
    if (!array)
        return nullptr;
    if (!array->IsArray())
        Raise(ERR_PDF_SYNTAX, function, line);
    return array;
}

// The strict flag works twice: it is handed to ResolveObject for a reference, and it decides
// whether an object of another kind raises or gives null. For a direct 5, strict false makes the
// caller's Fill return false, and strict true raises ERR_PDF_SYNTAX under the caller's name.
inline COS::ObjectPtr DictionaryToFill(Document* document, const COS::ObjectPtr& object, bool strict,
                                       const char* function, int line)
{
    if (!object)
        return nullptr;
    COS::ObjectPtr dictionary = object->IsReference() ? ResolveObject(document, object, strict) : object;
    if (!dictionary)
        return nullptr;
    if (!dictionary->IsDictionary()) {
        if (strict)
            Raise(ERR_PDF_SYNTAX, function, line);
        return nullptr;
    }
    return dictionary;
}

inline COS::ObjectPtr NewArray()
{
    return std::make_shared<COS::Object>(COS::ObjectKind::Array);
}

} // namespace Detail

// Declared without a body: the definition below covers SwapablePtr elements, and an Array of a
// plain class does not compile where a complete type is needed.
template <class Handle>
class Array;

// After one Fill of an empty Array, items[i] belongs to element i. Read as numbers, [1 /X null
// 2.5] gives four items, with 1 and 2 empty, and is written as [1 null null 2.5].
template <class T>
class Array<SwapablePtr<T>> : public ArrayBase {
public:
    using Handle = SwapablePtr<T>;

    Array() = default;
    // ArrayBase is built first and raises for a dictionary itself, so that error carries the base
    // class's frame and not the one of Fill.
    Array(Document* document, const COS::ObjectPtr& object) : ArrayBase(document, object) { Fill(document, object); }

    // Appends the elements of an array or of a reference's target; every
    // element keeps its place, as an empty handle when it fits no type.
    bool Fill(Document* document, const COS::ObjectPtr& object)
    {
        static const std::string name =
            Detail::ContainerMember<Handle>("Zorvane::Folian::ADP::Array", "Fill");
        const char* function = name.c_str();
        const COS::ObjectPtr array = Detail::ArrayToFill(document, object, function, 67);
        if (!array)
            return false;
        // Held until the loop ends, because a direct element that is a container runs its own Fill
        // inside MakeHandle. With a limit of 3, [[[[1]]]] read as four nested arrays raises from
        // the innermost Fill. Leaving the scope gives the level back.
        Detail::NestingGuard guard(function, 67);
        items.reserve(items.size() + array->Elements.Size());
        // Unchecked: a reference becomes a set handle without its target being loaded, and a
        // mismatch shows when the handle is used. A direct element is built here, and an error
        // from its constructor leaves through this loop.
        for (const COS::ObjectPtr& element : array->Elements)
            items.push_back(Detail::MakeHandle<Handle>(document, element, false));
        return true;
    }

    // An empty handle is written as null, which keeps the later elements at their index.
    COS::ObjectPtr SaveSerialize() const override
    {
        COS::ObjectPtr result = Detail::NewArray();
        for (const Handle& item : items)
            result->Elements.PushBack(MakeObject(item));
        return result;
    }

    static const char* TypeName()
    {
        static const std::string name = Detail::ContainerName<Handle>("class Zorvane::Folian::ADP::Array");
        return name.c_str();
    }
    // Looks at the outer kind only; whether the elements fit is settled later, in Fill.
    static bool Accepts(Document*, const COS::Object& object) { return object.IsArray(); }

    std::vector<Handle> items;
};

template <class H1, class H2>
struct Array2Item {
    H1 first;
    H2 second;
};

// Read as text or array of text, [[(a) (b)] (c) 5] sets second, then first, then neither, and the
// three items keep their places.
template <class H1, class H2>
class Array2 : public ArrayBase {
public:
    using Item = Array2Item<H1, H2>;

    Array2() = default;
    Array2(Document* document, const COS::ObjectPtr& object) : ArrayBase(document, object) { Fill(document, object); }

    // Each element is tried as both types, checking; one that is both is a
    // structural error.
    bool Fill(Document* document, const COS::ObjectPtr& object)
    {
        static const std::string name =
            Detail::ContainerMember<H1, H2>("Zorvane::Folian::ADP::Array2", "Fill");
        const char* function = name.c_str();
        const COS::ObjectPtr array = Detail::ArrayToFill(document, object, function, 220);
        if (!array)
            return false;
        Detail::NestingGuard guard(function, 220);
        items.reserve(items.size() + array->Elements.Size());
        for (const COS::ObjectPtr& element : array->Elements) {
            // Both handles are made before either is looked at, since the test for an overlap
            // needs both answers. Checking makes a reference go by its target, so a reference to a
            // number leaves an empty item when both types are dictionaries.
            Item item{Detail::MakeHandle<H1>(document, element, true), Detail::MakeHandle<H2>(document, element, true)};
            if (item.first.IsSet() && item.second.IsSet())
                Raise(ERR_PDF_STRUCTURE, function, 238);
            items.push_back(std::move(item));
        }
        return true;
    }

    COS::ObjectPtr SaveSerialize() const override
    {
        COS::ObjectPtr result = Detail::NewArray();
        for (const Item& item : items) {
            // With neither handle set, the empty second one is written, which gives null and holds
            // the place.
            if (item.first.IsSet())
                result->Elements.PushBack(MakeObject(item.first));
            else
                result->Elements.PushBack(MakeObject(item.second));
        }
        return result;
    }

    static const char* TypeName()
    {
        static const std::string name = Detail::ContainerName<H1, H2>("class Zorvane::Folian::ADP::Array2");
        return name.c_str();
    }
    static bool Accepts(Document*, const COS::Object& object) { return object.IsArray(); }

    std::vector<Item> items;
};

template <class H1, class H2, class H3>
struct Array3Item {
    H1 first;
    H2 second;
    H3 third;
};

template <class H1, class H2, class H3>
class Array3 : public ArrayBase {
public:
    using Item = Array3Item<H1, H2, H3>;

    Array3() = default;
    Array3(Document* document, const COS::ObjectPtr& object) : ArrayBase(document, object) { Fill(document, object); }

    bool Fill(Document* document, const COS::ObjectPtr& object)
    {
        static const std::string name =
            Detail::ContainerMember<H1, H2, H3>("Zorvane::Folian::ADP::Array3", "Fill");
        const char* function = name.c_str();
        const COS::ObjectPtr array = Detail::ArrayToFill(document, object, function, 398);
        if (!array)
            return false;
        Detail::NestingGuard guard(function, 398);
        items.reserve(items.size() + array->Elements.Size());
        for (const COS::ObjectPtr& element : array->Elements) {
            Item item{Detail::MakeHandle<H1>(document, element, true), Detail::MakeHandle<H2>(document, element, true),
                      Detail::MakeHandle<H3>(document, element, true)};
            if (item.first.IsSet() && item.second.IsSet() && item.third.IsSet())
                Raise(ERR_PDF_STRUCTURE, function, 417);
            items.push_back(std::move(item));
        }
        return true;
    }

    COS::ObjectPtr SaveSerialize() const override
    {
        COS::ObjectPtr result = Detail::NewArray();
        for (const Item& item : items) {
            // The order of the template arguments decides what is written; an item with nothing
            // set falls through to third and becomes null.
            if (item.first.IsSet())
                result->Elements.PushBack(MakeObject(item.first));
            else if (item.second.IsSet())
                result->Elements.PushBack(MakeObject(item.second));
            else
                result->Elements.PushBack(MakeObject(item.third));
        }
        return result;
    }

    static const char* TypeName()
    {
        static const std::string name = Detail::ContainerName<H1, H2, H3>("class Zorvane::Folian::ADP::Array3");
        return name.c_str();
    }
    static bool Accepts(Document*, const COS::Object& object) { return object.IsArray(); }

    std::vector<Item> items;
};

template <class H1, class H2>
struct FixedArray2Item {
    H1 first;
    H2 second;
};

// Consecutive pairs; a pair whose two elements do not both fit is dropped,
// and a last unpaired element is ignored.
template <class H1, class H2>
class FixedArray2 : public ArrayBase {
public:
    using Item = FixedArray2Item<H1, H2>;

    // There is no Fill here and object itself is not resolved: its elements are read directly, so
    // the constructor relies on ArrayBase to have refused other kinds.
    FixedArray2(Document* document, const COS::ObjectPtr& object) : ArrayBase(document, object)
    {
        static const std::string name =
            Detail::ContainerMember<H1, H2>("Zorvane::Folian::ADP::FixedArray2", "FixedArray2");
        Detail::NestingGuard guard(name.c_str(), 40);
        const COS::Array& e = object->Elements;
        items.reserve(e.Size() / 2);
        // Testing i + 1 keeps an empty array out of the loop without an unsigned subtraction, and
        // leaves out a lone last element: with 3 elements, i = 0 runs and i = 2 stops, as 3 < 3
        // fails. The step stays 2 when a pair is dropped, so in [12 9 0 R 3] the action is never
        // paired with 3.
        for (std::size_t i = 0; i + 1 < e.Size(); i += 2) {
            Item item{Detail::MakeHandle<H1>(document, e[i], true), Detail::MakeHandle<H2>(document, e[i + 1], true)};
            if (item.first.IsSet() && item.second.IsSet())
                items.push_back(std::move(item));
        }
    }

    COS::ObjectPtr SaveSerialize() const override
    {
        COS::ObjectPtr result = Detail::NewArray();
        result->Elements.Reserve(items.size() * 2);
        for (const Item& item : items) {
            // The constructor stores complete pairs, but items is public; skipping a half-set pair
            // keeps the written array in whole pairs.
            if (!item.first.IsSet() || !item.second.IsSet())
                continue;
            result->Elements.PushBack(MakeObject(item.first));
            result->Elements.PushBack(MakeObject(item.second));
        }
        return result;
    }

    static const char* TypeName()
    {
        static const std::string name = Detail::ContainerName<H1, H2>("class Zorvane::Folian::ADP::FixedArray2");
        return name.c_str();
    }
    static bool Accepts(Document*, const COS::Object& object) { return object.IsArray(); }

    std::vector<Item> items;
};

template <class Handle>
class Dictionary;

// Maps sort by the keys' bytes; the file's key order is not kept.
template <class T>
class Dictionary<SwapablePtr<T>> : public DictionaryBase {
public:
    using Handle = SwapablePtr<T>;

    Dictionary() = default;
    Dictionary(Document* document, const COS::ObjectPtr& object) : DictionaryBase(document, object)
    {
        Fill(document, object, true);
    }

    // Lenient: a value that is not a dictionary, or a reference that does
    // not resolve, gives false and no error.
    bool Fill(Document* document, const COS::ObjectPtr& object, bool strict)
    {
        static const std::string name =
            Detail::ContainerMember<Handle>("Zorvane::Folian::ADP::Dictionary", "Fill");
        const char* function = name.c_str();
        const COS::ObjectPtr dictionary = Detail::DictionaryToFill(document, object, strict, function, 69);
        if (!dictionary)
            return false;
        Detail::NestingGuard guard(function, 69);
        for (const COS::Dictionary::Entry& entry : dictionary->Entries) {
            // Unchecked, so a reference is kept whatever its target is, while a direct value of
            // the wrong kind loses its key: read as form streams, << /On 7 0 R /Off 5 >> keeps On
            // and drops Off.
            Handle handle = Detail::MakeHandle<Handle>(document, entry.Value, false);
            // A set handle replaces the one held under the same key, for example from an earlier
            // Fill; a value that gives no handle leaves the held one in place.
            if (handle.IsSet())
                entries[entry.Key] = std::move(handle);
        }
        return true;
    }

    COS::ObjectPtr SaveSerialize() const override
    {
        COS::ObjectPtr result = DictionaryBase::SaveSerialize();
        for (const auto& [key, handle] : entries)
            SetObject(result, key, handle);
        return result;
    }

    static const char* TypeName()
    {
        static const std::string name = Detail::ContainerName<Handle>("class Zorvane::Folian::ADP::Dictionary");
        return name.c_str();
    }
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    std::map<std::string, Handle> entries;
};

// The first type is tried checking; the second takes what is left,
// unchecked.
template <class H1, class H2>
class Dictionary2 : public DictionaryBase {
public:
    Dictionary2() = default;
    Dictionary2(Document* document, const COS::ObjectPtr& object) : DictionaryBase(document, object)
    {
        Fill(document, object);
    }

    bool Fill(Document* document, const COS::ObjectPtr& object)
    {
        static const std::string name =
            Detail::ContainerMember<H1, H2>("Zorvane::Folian::ADP::Dictionary2", "Fill");
        const char* function = name.c_str();
        const COS::ObjectPtr dictionary = Detail::DictionaryToFill(document, object, true, function, 202);
        if (!dictionary)
            return false;
        Detail::NestingGuard guard(function, 202);
        for (const COS::Dictionary::Entry& entry : dictionary->Entries) {
            // The second type is not tried once the first has matched, so an overlap is no error
            // here, unlike in Array2. A reference that fails the first check is kept under the
            // second type whatever it points to.
            if (H1 first = Detail::MakeHandle<H1>(document, entry.Value, true); first.IsSet()) {
                // Taken out of the other map first, or SaveSerialize would set the key twice and
                // the second map would win.
                secondEntries.erase(entry.Key);
                firstEntries[entry.Key] = std::move(first);
            } else if (H2 second = Detail::MakeHandle<H2>(document, entry.Value, false); second.IsSet()) {
                firstEntries.erase(entry.Key);
                secondEntries[entry.Key] = std::move(second);
            }
        }
        return true;
    }

    COS::ObjectPtr SaveSerialize() const override
    {
        COS::ObjectPtr result = DictionaryBase::SaveSerialize();
        // Keys are sorted within each map but not across them: z from the first map is written
        // before w from the second.
        for (const auto& [key, handle] : firstEntries)
            SetObject(result, key, handle);
        for (const auto& [key, handle] : secondEntries)
            SetObject(result, key, handle);
        return result;
    }

    static const char* TypeName()
    {
        static const std::string name = Detail::ContainerName<H1, H2>("class Zorvane::Folian::ADP::Dictionary2");
        return name.c_str();
    }
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    std::map<std::string, H1> firstEntries;
    std::map<std::string, H2> secondEntries;
};

// First and second types checking, the third unchecked; the first that
// gives a handle wins.
template <class H1, class H2, class H3>
class Dictionary3 : public DictionaryBase {
public:
    Dictionary3() = default;
    Dictionary3(Document* document, const COS::ObjectPtr& object) : DictionaryBase(document, object)
    {
        Fill(document, object);
    }

    bool Fill(Document* document, const COS::ObjectPtr& object)
    {
        static const std::string name =
            Detail::ContainerMember<H1, H2, H3>("Zorvane::Folian::ADP::Dictionary3", "Fill");
        const char* function = name.c_str();
        const COS::ObjectPtr dictionary = Detail::DictionaryToFill(document, object, true, function, 351);
        if (!dictionary)
            return false;
        Detail::NestingGuard guard(function, 351);
        for (const COS::Dictionary::Entry& entry : dictionary->Entries) {
            const std::string& key = entry.Key;
            // Each type is tried only if the earlier ones gave no handle, so the order of the
            // template arguments matters. The last, being unchecked, also takes references that
            // failed both checks.
            if (H1 first = Detail::MakeHandle<H1>(document, entry.Value, true); first.IsSet()) {
                Forget(key);
                firstEntries[key] = std::move(first);
            } else if (H2 second = Detail::MakeHandle<H2>(document, entry.Value, true); second.IsSet()) {
                Forget(key);
                secondEntries[key] = std::move(second);
            } else if (H3 third = Detail::MakeHandle<H3>(document, entry.Value, false); third.IsSet()) {
                Forget(key);
                thirdEntries[key] = std::move(third);
            }
        }
        return true;
    }

    COS::ObjectPtr SaveSerialize() const override
    {
        COS::ObjectPtr result = DictionaryBase::SaveSerialize();
        for (const auto& [key, handle] : firstEntries)
            SetObject(result, key, handle);
        for (const auto& [key, handle] : secondEntries)
            SetObject(result, key, handle);
        for (const auto& [key, handle] : thirdEntries)
            SetObject(result, key, handle);
        return result;
    }

    static const char* TypeName()
    {
        static const std::string name = Detail::ContainerName<H1, H2, H3>("class Zorvane::Folian::ADP::Dictionary3");
        return name.c_str();
    }
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    std::map<std::string, H1> firstEntries;
    std::map<std::string, H2> secondEntries;
    std::map<std::string, H3> thirdEntries;

private:
    // A key stands in one map only, even when a later duplicate changes type.
    void Forget(const std::string& key)
    {
        // Erasing a key that is not held does nothing, so there is no need to ask where it stood.
        // The key must not refer into one of these maps, as its erase would destroy it before the
        // next one reads it; Fill passes the key of the source entry.
        firstEntries.erase(key);
        secondEntries.erase(key);
        thirdEntries.erase(key);
    }
};

} // namespace Zorvane::Folian::ADP
