#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "folian/adp/core/EntryTable.h"

// Rows the annotation and action tables add to the common ones.

namespace Zorvane::Folian::ADP::Detail {

template <auto First, auto...>
struct FirstOf {
    using Class = ClassOf<First>;
};

// One key of several forms: the value is offered to each form's factory in
// turn with the same check; the forms are written in order, so the last
// set one is stored.
template <bool Check, auto... Ms>
constexpr Row<typename FirstOf<Ms...>::Class> Forms(const char* key)
{
    using Self = typename FirstOf<Ms...>::Class;
    return {key,
            [](Self& self, const ReadContext& context, const COS::ObjectPtr& value) {
                ((self.*Ms = MakeHandle<TypeOf<Ms>>(context.document, value, Check)), ...);
                return ((self.*Ms).IsSet() || ...);
            },
            [](const Self& self, COS::Object& out, const char* key) {
                (
                    [&] {
                        if ((self.*Ms).IsSet())
                            out.Entries.Set(key, MakeObject(self.*Ms));
                    }(),
                    ...);
            }};
}

// The same for forms held in a member record (`Outer` the record, then
// the forms inside it).
template <auto Outer, bool Check, auto... Ms>
constexpr Row<ClassOf<Outer>> NestedForms(const char* key)
{
    using Self = ClassOf<Outer>;
    return {key,
            [](Self& self, const ReadContext& context, const COS::ObjectPtr& value) {
                auto& forms = self.*Outer;
                ((forms.*Ms = MakeHandle<TypeOf<Ms>>(context.document, value, Check)), ...);
                return ((forms.*Ms).IsSet() || ...);
            },
            [](const Self& self, COS::Object& out, const char* key) {
                const auto& forms = self.*Outer;
                (
                    [&] {
                        if ((forms.*Ms).IsSet())
                            out.Entries.Set(key, MakeObject(forms.*Ms));
                    }(),
                    ...);
            }};
}

// A boolean, lenient, default true; written only when false.
template <auto M>
constexpr Row<ClassOf<M>> FlagTrue(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                return GetBoolean(context.document, value, self.*M, false);
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (!(self.*M))
                    out.Entries.Set(key, MakeBoolean(false));
            }};
}

// Numbers, lenient; written when not empty.
template <auto M>
constexpr Row<ClassOf<M>> Numbers(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                GetArrayOfDoubleT1(context.document, value, self.*M, false);
                return true;
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (!(self.*M).empty())
                    out.Entries.Set(key, MakeArrayOfNumber(self.*M));
            }};
}

// An unsigned 32-bit value, lenient, masked; written when not 0.
template <auto M, std::uint32_t Mask>
constexpr Row<ClassOf<M>> MaskedFlags(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                if (!GetUInt32(context.document, value, self.*M, false))
                    return false;
                self.*M &= Mask;
                return true;
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if ((self.*M & Mask) != 0)
                    out.Entries.Set(key, MakeInteger(static_cast<std::uint32_t>(self.*M & Mask)));
            }};
}

// The variant's alternative `index`, default-constructed.
template <class Variant, std::size_t I = 0>
void EmplaceAt(Variant& variant, std::size_t index)
{
    if constexpr (I < std::variant_size_v<Variant>) {
        if (index == I)
            variant.template emplace<I>();
        else
            EmplaceAt<Variant, I + 1>(variant, index);
    }
}

} // namespace Zorvane::Folian::ADP::Detail
