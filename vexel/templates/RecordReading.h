#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "quelm/Errors.h"
#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/PropConversions.h"
#include "vexel/core/props/Property.h"

// Shared steps of the template records' readers and savers.
namespace Zorvane::Vexel::Records {

// A value element must hold no elements of its own.
inline void CheckLeaf(const Property& child, const char* function, int line)
{
    if (!child.Subs.empty())
        Raise(wrongFormat, function, line, child.Name);
}

// Runs `read` on every child in document order; an error gets the reader's
// frame "Vexel::wrongFormat" (no data) and goes on.
template <class Read>
void ReadChildren(const Property& element, const char* function, int line, Read read)
{
    try {
        for (const Property& child : element.Subs)
            read(child);
    } catch (Quelm::Errors& e) {
        e.Add(MakeErrorData(wrongFormat), function, line);
        Quelm::Raise(e);
    }
}

template <class T>
T Converted(const Property& element)
{
    T value{};
    StrToProp(element.Value, value);
    return value;
}

inline const char16_t* BoolText(bool v) { return v ? u"true" : u"false"; }

// A leaf child written when `all` is set or the value is not its default.
inline void AddValue(ExProperty& node, const char16_t* name, bool all, bool isDefault, const Quelm::WString& value)
{
    if (all || !isDefault)
        node.AddSub(name, 1, isDefault ? 1 : 0, value);
}

// A keyword of `words`, or "Vexel::inconsistency" from PropToStr (Data1 the
// value) for a value outside the set.
inline Quelm::WString KeywordText(std::uint32_t value, const char16_t* const* words, std::uint32_t count)
{
    if (value >= count)
        Raise(inconsistency, "Zorvane::Vexel::PropToStr", 300, ToWString(value));
    return words[value];
}

// The first later entry (by position) whose name repeats an earlier one,
// found through a hash map so that long lists stay linear; reports the
// earliest earlier position, as a scan over all pairs would.
template <class Record>
void CheckNames(const std::vector<std::shared_ptr<Record>>& list, bool emptyAllowed)
{
    std::unordered_map<Quelm::WString, std::size_t> first;
    first.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) {
            Raise(wrongParam, "Zorvane::Vexel::CheckArrays", 40, ToWString(static_cast<unsigned long long>(i)));
        }
        const Quelm::WString& name = list[i]->GetName();
        if (!emptyAllowed && name.empty())
            Raise(wrongParam, "Zorvane::Vexel::CheckArrays", 44, ToWString(static_cast<unsigned long long>(list.size())),
                  ToWString(static_cast<unsigned long long>(i)));
        const auto [at, inserted] = first.emplace(name, i);
        if (!inserted)
            Raise(wrongParam, "Zorvane::Vexel::CheckArrays", 48,
                  ToWString(static_cast<unsigned long long>(list.size())), ToWString(static_cast<unsigned long long>(i)),
                  ToWString(static_cast<unsigned long long>(at->second)), name);
    }
}

} // namespace Zorvane::Vexel::Records
