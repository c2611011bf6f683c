/*
 * Reads name-tree nodes into public vectors of kids, names and limits, and writes them back. Two
 * node templates share the helpers in Detail: one holds a single handle per name, the other tries
 * each value as three handle types. Both constructors go through Kids, Names and Limits in that
 * order, and both SaveSerialize methods emit them in the same order into a fresh dictionary, so
 * other entries of the source are not carried over. The helpers take the caller's function name
 * and line numbers, so an error is reported as the template's own.
 */
#pragma once

#include <string>
#include <vector>

#include "folian/adp/values/Containers.h"

// Name-tree nodes, read and written back faithfully: names and kids in file
// order, Limits as read. Nothing searches, sorts or recomputes a tree.
// Indirect kids and values are handles only; direct kids are built at once,
// within the nesting limit.

namespace Zorvane::Folian::ADP {

namespace Detail {

// The text of a name entry: a string, or the text of what a reference
// leads to; a reference that leads nowhere raises
// "Folian::ERR_OBJECT_NOT_FOUND".
inline std::string NameOfEntry(Document* document, const COS::ObjectPtr& element, const char* function,
                               int notString, int notFound)
{
    // Only a direct element has to be a string; for a reference the target's Text is taken without
    // a test of its kind.
    if (element->IsReference()) {
        const COS::ObjectPtr target = ResolveObject(document, element, true);
        if (!target)
            Raise(ERR_OBJECT_NOT_FOUND, function, notFound);
        return target->Text;
    }
    if (!element->IsString())
        Raise(ERR_PDF_SYNTAX, function, notString);
    return element->Text;
}

// Kids, Names (checked for an even count) and Limits of one node, with the
// lines of the template that reads them.
struct NodeLines {
    int kidsMissing, kidsNotArray, namesMissing, namesOdd, nameKind, nameMissing, namesNotArray, limits;
};

// Returns null only when the key is absent, which callers take as nothing to read. A value that is
// present must lead to an array: a Kids entry that refers to a number raises with notArray.
inline COS::ObjectPtr NodeArray(Document* document, const COS::ObjectPtr& node, const char* key,
                                const char* function, int missing, int notArray)
{
    COS::ObjectPtr value = node->Entries.Get(key);
    if (!value)
        return nullptr;
    if (value->IsReference()) {
        value = ResolveObject(document, value, true);
        if (!value)
            Raise(ERR_OBJECT_NOT_FOUND, function, missing);
    }
    if (!value->IsArray())
        Raise(ERR_PDF_SYNTAX, function, notArray);
    return value;
}

// An absent entry leaves the vector as it was, empty in both constructors. A present one must give
// two strings; an element of another kind already raises inside GetArrayOfString.
inline void ReadLimits(Document* document, const COS::ObjectPtr& node, std::vector<std::string>& limits,
                       const char* function, int line)
{
    const COS::ObjectPtr value = node->Entries.Get("Limits");
    if (!value)
        return;
    GetArrayOfString(document, value, limits);
    if (limits.size() != 2)
        Raise(ERR_PDF_SYNTAX, function, line);
}

// No limits means no entry. The count is tested again here because the vector is public and may
// have changed since reading. The two strings are not compared, so "z" before "a" is written as it
// stands.
inline void WriteLimits(COS::Object& node, const std::vector<std::string>& limits, const char* function, int line)
{
    if (limits.empty())
        return;
    if (limits.size() != 2)
        Raise(ERR_INCONSISTENCY, function, line);
    node.Entries.Set("Limits", MakeStringPair(limits[0], limits[1]));
}

// An unset kid becomes null instead of being left out, so the others keep their positions: [12 0 R
// null 5] is written as [12 0 R null null].
template <class Kid>
void WriteKids(COS::Object& node, const std::vector<Kid>& kids)
{
    if (kids.empty())
        return;
    COS::ObjectPtr array = NewArray();
    array->Elements.Reserve(kids.size());
    for (const Kid& kid : kids)
        array->Elements.PushBack(MakeObject(kid));
    node.Entries.Set("Kids", array);
}

inline COS::ObjectPtr NewDictionary()
{
    return std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
}

} // namespace Detail

// Left undefined, so that only SwapablePtr handles can be used, through the specialization below.
template <class Handle>
class Dictionary_NameTreeNode;

template <class T>
class Dictionary_NameTreeNode<SwapablePtr<T>> : public DictionaryBase {
public:
    using Handle = SwapablePtr<T>;
    using Node = SwapablePtr<Dictionary_NameTreeNode>;
    // The name is plain text, so one read through a reference is written back as a direct string,
    // while an indirect value stays a reference.
    struct NameEntry {
        std::string name;
        Handle value;
    };

    // The object's kind is not checked: anything but a dictionary reads as
    // an empty node (the factory passes only dictionaries).
    Dictionary_NameTreeNode(Document* document, const COS::ObjectPtr& object)
    {
        // Static, because function points into this string and is handed to every check below; it
        // is built once for each Handle type.
        static const std::string name =
            Detail::ContainerMember<Handle>("Zorvane::Folian::ADP::Dictionary_NameTreeNode", "Dictionary_NameTreeNode");
        const char* function = name.c_str();
        // Must come before the reads below, which go through object. The error carries the name of
        // the CommonProperties constructor, not of this one.
        if (!object)
            Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::CommonProperties::CommonProperties", 22);
        // Lives as long as the constructor, so that it also counts the direct kids built in the
        // loop below; each nested node adds one level.
        Detail::NestingGuard guard(function, 60);
        if (const COS::ObjectPtr k = Detail::NodeArray(document, object, "Kids", function, 68, 79)) {
            kids.reserve(k->Elements.Size());
            for (const COS::ObjectPtr& element : k->Elements)
                kids.push_back(Node(document, element));
        }
        if (const COS::ObjectPtr n = Detail::NodeArray(document, object, "Names", function, 95, 123)) {
            // The loop below relies on this test: with 3 elements, i = 2 would read index 3, past
            // the end.
            if (n->Elements.Size() % 2 != 0)
                Raise(ERR_PDF_SYNTAX, function, 101);
            names.reserve(n->Elements.Size() / 2);
            for (std::size_t i = 0; i < n->Elements.Size(); i += 2) {
                NameEntry& entry = names.emplace_back();
                entry.name = Detail::NameOfEntry(document, n->Elements[i], function, 116, 110);
                // With false, a reference is taken without a look at its target, so a wrong target
                // does not raise here. A direct value of the wrong kind leaves the handle unset,
                // and the name is kept.
                entry.value = Detail::MakeHandle<Handle>(document, n->Elements[i + 1], false);
            }
        }
        Detail::ReadLimits(document, object, limits, function, 136);
    }

    // Starts from an empty dictionary, not from the base class, so a node with nothing in its
    // vectors is written as an empty dictionary.
    COS::ObjectPtr SaveSerialize() const override
    {
        static const std::string name =
            Detail::ContainerMember<Handle>("Zorvane::Folian::ADP::Dictionary_NameTreeNode", "SaveSerialize");
        const char* function = name.c_str();
        COS::ObjectPtr result = Detail::NewDictionary();
        Detail::WriteKids(*result, kids);
        if (!names.empty()) {
            COS::ObjectPtr array = Detail::NewArray();
            array->Elements.Reserve(names.size() * 2);
            // An entry whose value gave no handle is written as null, so
            // that whatever was read can be written back.
            for (const NameEntry& entry : names) {
                array->Elements.PushBack(COS::MakeStringObject(entry.name));
                array->Elements.PushBack(MakeObject(entry.value));
            }
            result->Entries.Set("Names", array);
        }
        Detail::WriteLimits(*result, limits, function, 194);
        return result;
    }

    static const char* TypeName()
    {
        static const std::string name =
            Detail::ContainerName<Handle>("class Zorvane::Folian::ADP::Dictionary_NameTreeNode");
        return name.c_str();
    }
    // No instance checks a reference's target.
    static constexpr bool kUncheckedFactory = true;
    // Asked about direct objects only; a direct array, for example, gives an unset handle.
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    std::vector<Node> kids;
    std::vector<NameEntry> names;
    std::vector<std::string> limits;
};

// A node whose values may be any of three kinds. Each value is offered to all three handle types,
// and one or two may take it; none or all three is an error.
template <class H1, class H2, class H3>
class Dictionary_NameTreeNode3 : public DictionaryBase {
public:
    using Node = SwapablePtr<Dictionary_NameTreeNode3>;
    // After reading, one or two of the handles are set, and they stand for the same value. Code
    // that fills entries by hand may leave all three unset.
    struct NameEntry {
        std::string name;
        H1 first;
        H2 second;
        H3 third;
    };

    Dictionary_NameTreeNode3(Document* document, const COS::ObjectPtr& object)
    {
        static const std::string name =
            Detail::ContainerMember<H1, H2, H3>("Zorvane::Folian::ADP::Dictionary_NameTreeNode3",
                                                "Dictionary_NameTreeNode3");
        const char* function = name.c_str();
        if (!object)
            Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::CommonProperties::CommonProperties", 22);
        Detail::NestingGuard guard(function, 551);
        if (const COS::ObjectPtr k = Detail::NodeArray(document, object, "Kids", function, 559, 570)) {
            kids.reserve(k->Elements.Size());
            for (const COS::ObjectPtr& element : k->Elements)
                kids.push_back(Node(document, element));
        }
        if (const COS::ObjectPtr n = Detail::NodeArray(document, object, "Names", function, 586, 624)) {
            if (n->Elements.Size() % 2 != 0)
                Raise(ERR_PDF_SYNTAX, function, 592);
            names.reserve(n->Elements.Size() / 2);
            for (std::size_t i = 0; i < n->Elements.Size(); i += 2) {
                NameEntry& entry = names.emplace_back();
                entry.name = Detail::NameOfEntry(document, n->Elements[i], function, 607, 601);
                const COS::ObjectPtr& value = n->Elements[i + 1];
                // With true, the target of a reference is examined as well. A reference to a
                // number therefore sets none of the handles, and neither does one to an object the
                // document lacks.
                entry.first = Detail::MakeHandle<H1>(document, value, true);
                entry.second = Detail::MakeHandle<H2>(document, value, true);
                entry.third = Detail::MakeHandle<H3>(document, value, true);
                // Each IsSet counts as 0 or 1. A referenced dictionary with D but no S sets second
                // and third, giving 2, which is accepted.
                const int set = entry.first.IsSet() + entry.second.IsSet() + entry.third.IsSet();
                if (set == 0)
                    Raise(ERR_PDF_SYNTAX, function, 614);
                if (set == 3)
                    Raise(ERR_INCONSISTENCY, function, 618);
            }
        }
        Detail::ReadLimits(document, object, limits, function, 637);
    }

    COS::ObjectPtr SaveSerialize() const override
    {
        static const std::string name =
            Detail::ContainerMember<H1, H2, H3>("Zorvane::Folian::ADP::Dictionary_NameTreeNode3", "SaveSerialize");
        const char* function = name.c_str();
        COS::ObjectPtr result = Detail::NewDictionary();
        Detail::WriteKids(*result, kids);
        if (!names.empty()) {
            COS::ObjectPtr array = Detail::NewArray();
            array->Elements.Reserve(names.size() * 2);
            for (const NameEntry& entry : names) {
                // The first set handle wins, so the order decides when two are set: for that same
                // dictionary, second is written. The null branch serves entries added after
                // construction, since the constructor refuses a value that no handle takes.
                COS::ObjectPtr value;
                if (entry.first.IsSet())
                    value = MakeObject(entry.first);
                else if (entry.second.IsSet())
                    value = MakeObject(entry.second);
                else if (entry.third.IsSet())
                    value = MakeObject(entry.third);
                else
                    value = MakeNull();
                array->Elements.PushBack(COS::MakeStringObject(entry.name));
                array->Elements.PushBack(value);
            }
            result->Entries.Set("Names", array);
        }
        // Raises on a wrong count only after the rest is built; the partial result is local and is
        // dropped.
        Detail::WriteLimits(*result, limits, function, 703);
        return result;
    }

    static const char* TypeName()
    {
        static const std::string name =
            Detail::ContainerName<H1, H2, H3>("class Zorvane::Folian::ADP::Dictionary_NameTreeNode3");
        return name.c_str();
    }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    std::vector<Node> kids;
    std::vector<NameEntry> names;
    std::vector<std::string> limits;
};

} // namespace Zorvane::Folian::ADP
