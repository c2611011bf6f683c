#pragma once

#include <type_traits>

#include "vexel/core/ErrorCodes.h"
#include "vexel/options/Options.h"

// Type, default and bounds of each current key, one struct per row of the
// key table, so that the older option sets can take the keys they share
// with the current record from that one table.
namespace Zorvane::Vexel::KeyTraits {

inline constexpr double kMax = OptionsDetail::kMax;

#define VEXEL_TRAIT_BOOL(K, d) \
    struct K { \
        using Type = bool; \
        static constexpr Type kDefault = d; \
        static constexpr bool kChecked = false; \
        static constexpr double kLow = 0, kHigh = 0; \
    };
#define VEXEL_TRAIT_DOUBLE(K, d, lo, hi) \
    struct K { \
        using Type = double; \
        static constexpr Type kDefault = d; \
        static constexpr bool kChecked = true; \
        static constexpr double kLow = lo, kHigh = hi; \
    };
#define VEXEL_TRAIT_UINT(T, K, d, lo, hi) \
    struct K { \
        using Type = T; \
        static constexpr Type kDefault = d; \
        static constexpr bool kChecked = true; \
        static constexpr unsigned long long kLow = lo, kHigh = hi; \
    };
#define VEXEL_TRAIT_UINT_ANY(T, K, d) \
    struct K { \
        using Type = T; \
        static constexpr Type kDefault = d; \
        static constexpr bool kChecked = false; \
        static constexpr unsigned long long kLow = 0, kHigh = 0; \
    };
#define VEXEL_TRAIT_STRING(K, d, check) \
    struct K { \
        using Type = Quelm::WString; \
        static constexpr const char16_t* kDefault = d; \
        static bool Check(const Quelm::WString& v) { return OptionsDetail::Check_##check(v); } \
    };
#define VEXEL_TRAIT_NONE(...)

VEXEL_OPTIONS_KEYS(VEXEL_TRAIT_BOOL, VEXEL_TRAIT_DOUBLE, VEXEL_TRAIT_UINT, VEXEL_TRAIT_UINT_ANY, VEXEL_TRAIT_NONE,
                   VEXEL_TRAIT_STRING, VEXEL_TRAIT_NONE)

#undef VEXEL_TRAIT_BOOL
#undef VEXEL_TRAIT_DOUBLE
#undef VEXEL_TRAIT_UINT
#undef VEXEL_TRAIT_UINT_ANY
#undef VEXEL_TRAIT_STRING
#undef VEXEL_TRAIT_NONE

// Bounds as the current setters test them: doubles refuse NaN, integers
// compare as unsigned numbers.
template <class Trait>
bool InBounds(typename Trait::Type v)
{
    if constexpr (!Trait::kChecked)
        return true;
    else if constexpr (std::is_same_v<typename Trait::Type, double>)
        return v >= Trait::kLow && v <= Trait::kHigh;
    else {
        const unsigned long long u = v;
        return u >= Trait::kLow && u <= Trait::kHigh;
    }
}

// The test of the current setter of that key, raised under `function`:
// "Vexel::outOfRange" for a number, "Vexel::wrongParam" (Data1 the text)
// for a text.
template <class Trait, class T>
void CheckValue(const T& v, const char* function)
{
    if constexpr (std::is_same_v<T, Quelm::WString>) {
        if (!Trait::Check(v))
            Raise(wrongParam, function, 455, v);
    } else if (!InBounds<Trait>(v)) {
        Raise(outOfRange, function, 410);
    }
}

} // namespace Zorvane::Vexel::KeyTraits
