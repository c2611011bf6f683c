/*
 * Turns one number-tree dictionary into three public vectors and back. The constructor unpacks
 * Kids, Nums and Limits, raising on an entry of the wrong kind; SaveSerialize builds the entries
 * again from whatever the vectors hold by then, so changes made in between are what gets written.
 * Kids are handles to the same node type, so a direct kid runs the same constructor one level
 * deeper.
 */
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/core/Readers.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// Left undefined: only the SwapablePtr specialization below can be instantiated.
template <class Handle>
class Dictionary_NumberTreeNode;

// One node of a number tree, kept as the file gives it: kids, pairs and
// limits in file order, nothing sorted, merged or looked up. Keys and
// limits are held as reals.
template <class T>
class Dictionary_NumberTreeNode<SwapablePtr<T>> : public DictionaryBase {
public:
    using Handle = SwapablePtr<T>;
    using NodeHandle = SwapablePtr<Dictionary_NumberTreeNode>;
    struct Entry {
        Number key;
        Handle value;
    };

    Dictionary_NumberTreeNode(Document* document, const COS::ObjectPtr& object)
    {
        const char* function = Function("Dictionary_NumberTreeNode");
        // Held until the constructor ends. Direct kids are built inside the loop below, so each
        // level adds a guard and too deep a chain raises instead of using up the stack.
        Detail::NestingGuard guard(function, 59);
        const COS::Dictionary& e = object->Entries;
        if (const COS::ObjectPtr v = e.Get("Kids")) {
            const COS::ObjectPtr kids = ArrayOf(document, v, function);
            Kids.reserve(kids->Elements.Size());
            for (const COS::ObjectPtr& kid : kids->Elements)
                Kids.push_back(NodeHandle(document, kid));
        }
        if (const COS::ObjectPtr v = e.Get("Nums")) {
            const COS::ObjectPtr nums = ArrayOf(document, v, function);
            const COS::Array& elements = nums->Elements;
            Nums.reserve(elements.Size() / 2);
            // Testing i + 1 keeps the value's index in range and passes over a lone last key. With
            // 5 elements the pairs start at 0 and 2; at i = 4 the test 5 < 5 fails.
            for (std::size_t i = 0; i + 1 < elements.Size(); i += 2) {
                double key = 0;
                const COS::ObjectPtr& k = elements[i];
                if (k->IsReference()) {
                    const COS::ObjectPtr target = ResolveObject(document, k, true);
                    if (!target)
                        Raise(ERR_OBJECT_NOT_FOUND, function, 78);
                    key = target->ToDouble();
                } else if (k->IsNumber()) {
                    key = k->ToDouble();
                } else {
                    Raise(ERR_PDF_SYNTAX, function, 83);
                }
                // A key with no PDF form could never be written back.
                if (!std::isfinite(key))
                    continue;
                Nums.push_back(Entry{Number(key), Detail::MakeHandle<Handle>(document, elements[i + 1], false)});
            }
        }
        if (const COS::ObjectPtr v = e.Get("Limits")) {
            std::vector<double> limits;
            // Read into a local first, so Limits ends up with exactly two numbers or, when the
            // entry is absent, none.
            if (!GetArrayOfDoubleT1(document, v, limits, true) || limits.size() != 2)
                Raise(ERR_PDF_SYNTAX, function, 95);
            for (double limit : limits)
                Limits.emplace_back(limit);
        }
    }

    // A pair whose value could not be read is written with a null value, so
    // that what was read can always be written.
    COS::ObjectPtr SaveSerialize() const override
    {
        // The base class supplies the starting dictionary. An empty vector adds no key, so an
        // empty Kids or Nums array that was read is not written again.
        COS::ObjectPtr result = DictionaryBase::SaveSerialize();
        if (!Kids.empty()) {
            COS::ObjectPtr kids = Detail::NewArray();
            for (const NodeHandle& kid : Kids)
                kids->Elements.PushBack(MakeObject(kid));
            result->Entries.Set("Kids", kids);
        }
        if (!Nums.empty()) {
            COS::ObjectPtr nums = Detail::NewArray();
            for (const Entry& entry : Nums) {
                // The key goes out as a direct number even if it was read through a reference.
                nums->Elements.PushBack(MakeNumber(entry.key.AsReal()));
                nums->Elements.PushBack(MakeObject(entry.value));
            }
            result->Entries.Set("Nums", nums);
        }
        // The constructor leaves zero or two limits, but the vector is public; one or three set by
        // a caller raise here.
        if (Limits.size() == 2) {
            COS::ObjectPtr limits = Detail::NewArray();
            for (const Number& limit : Limits)
                limits->Elements.PushBack(MakeNumber(limit.AsReal()));
            result->Entries.Set("Limits", limits);
        } else if (!Limits.empty()) {
            Raise(ERR_INCONSISTENCY, Function("SaveSerialize"), 128);
        }
        return result;
    }

    static const char* TypeName()
    {
        static const std::string name =
            Detail::InstanceName("class Zorvane::Folian::ADP::Dictionary_NumberTreeNode", {Handle::TypeName()});
        return name.c_str();
    }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

    std::vector<NodeHandle> Kids;
    std::vector<Entry> Nums;
    std::vector<Number> Limits;

private:
    // Gives the name used in raised errors; anything but "SaveSerialize" yields the constructor's.
    // The strings are static so that the returned pointer outlives the call.
    static const char* Function(const char* member)
    {
        static const std::string constructor =
            Detail::ContainerMember<Handle>("Zorvane::Folian::ADP::Dictionary_NumberTreeNode",
                                            "Dictionary_NumberTreeNode");
        static const std::string save =
            Detail::ContainerMember<Handle>("Zorvane::Folian::ADP::Dictionary_NumberTreeNode", "SaveSerialize");
        return (std::string_view(member) == "SaveSerialize" ? save : constructor).c_str();
    }

    // Shared by Kids and Nums, so both report the same two lines: 70 for a reference that leads
    // nowhere, 72 for a value that is not an array.
    static COS::ObjectPtr ArrayOf(Document* document, const COS::ObjectPtr& value, const char* function)
    {
        COS::ObjectPtr array = value->IsReference() ? ResolveObject(document, value, true) : value;
        if (!array)
            Raise(ERR_OBJECT_NOT_FOUND, function, 70);
        if (!array->IsArray())
            Raise(ERR_PDF_SYNTAX, function, 72);
        return array;
    }
};

} // namespace Zorvane::Folian::ADP
