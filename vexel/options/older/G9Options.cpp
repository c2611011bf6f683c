/*
 * Expands the key table into checked setters and into a map from element name to reader. Load
 * resets the record, looks up each child by name and lets the reader convert the text and call the
 * setter, so a value from a file and one from code meet the same test. Children are applied one by
 * one to the live object: when one fails, those before it stay stored. An error leaves through a
 * single catch that adds the frame of Load.
 */
#include "vexel/options/older/G9Options.h"

#include <string_view>
#include <unordered_map>

#include "vexel/templates/older/Codes.h"

namespace Zorvane::Vexel::G9 {

namespace {

constexpr double kMax = KeyTraits::kMax;

// Integers compare as unsigned long long, so a negative number would wrap to a huge one and fail
// the upper bound.
template <class T>
bool InRange(T v, unsigned long long low, unsigned long long high)
{
    const unsigned long long u = v;
    return u >= low && u <= high;
}

// Both comparisons are false for NaN, so NaN is refused.
bool InRange(double v, double low, double high) { return v >= low && v <= high; }

bool InCodes(std::int32_t v, std::int32_t count) { return v >= 1 && v <= count; }

#define VEXEL_U2(s) u##s
#define VEXEL_U(s) VEXEL_U2(s)

// Texts skip the conversion, so an empty value or a leading blank reaches the setter unchanged,
// and the setter decides.
template <class T>
T ValueOf(const Property& p)
{
    if constexpr (std::is_same_v<T, Quelm::WString>)
        return p.Value;
    else
        return Records::Converted<T>(p);
}

using Reader = void (*)(Options& r, const Property& element);
// Per name: whether the element must be a leaf, and its reader.
using ReaderMap = std::unordered_map<std::u16string_view, std::pair<bool, Reader>>;

} // namespace

// An empty name is accepted without asking IsValidName; it marks an unnamed set.
void Options::SetName(const Quelm::WString& v)
{
    if (!v.empty() && !IsValidName(v))
        Raise(wrongParam, "Zorvane::Vexel::G9::Options::SetName", 380, v);
    Name_ = v;
}

#define VEXEL_G9S_NONE(...)
#define VEXEL_G9S_SAME(K) \
    void Options::Set##K(const KeyTraits::K::Type& v) \
    { \
        KeyTraits::CheckValue<KeyTraits::K>(v, "Zorvane::Vexel::G9::Options::Set" #K); \
        K##_ = v; \
    }
#define VEXEL_G9S_RANGE(T, K, lo, hi) \
    void Options::Set##K(T v) \
    { \
        if (!InRange(v, lo, hi)) \
            Raise(outOfRange, "Zorvane::Vexel::G9::Options::Set" #K, 400); \
        K##_ = v; \
    }
#define VEXEL_G9S_UINT(T, K, d, lo, hi) VEXEL_G9S_RANGE(T, K, lo, hi)
#define VEXEL_G9S_DOUBLE(K, d, lo, hi) VEXEL_G9S_RANGE(double, K, lo, hi)
#define VEXEL_G9S_ENUM(K, d, n) \
    void Options::Set##K(std::int32_t v) \
    { \
        if (!InCodes(v, n)) \
            Raise(outOfRange, "Zorvane::Vexel::G9::Options::Set" #K, 310); \
        K##_ = v; \
    }

// NAME, BOOL, FIXED and PAGES rows yield nothing here: SetName stands above, BOOL setters are
// inline in the class, and the other two kinds have no setter.
VEXEL_G9_OPTIONS_KEYS(VEXEL_G9S_NONE, VEXEL_G9S_SAME, VEXEL_G9S_NONE, VEXEL_G9S_UINT, VEXEL_G9S_DOUBLE, VEXEL_G9S_ENUM,
                      VEXEL_G9S_NONE, VEXEL_G9S_NONE)

#define VEXEL_G9R_VALUE(K, ...) \
    {VEXEL_U(#K), {true, [](Options& r, const Property& p) { \
                       r.Set##K(ValueOf<std::remove_cvref_t<decltype(r.Get##K())>>(p)); \
                   }}},
#define VEXEL_G9R_TYPED(T, K, ...) VEXEL_G9R_VALUE(K)
#define VEXEL_G9R_ENUM(K, d, n) \
    {VEXEL_U(#K), {true, [](Options& r, const Property& p) { r.Set##K(Records::ReadCode(p.Value, 1, n)); }}},
#define VEXEL_G9R_NONE(...)
#define VEXEL_G9R_PAGES(K) {VEXEL_U(#K), {false, [](Options& r, const Property& p) { r.K##_.Load(p); }}},

void Options::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G9::Options::Load";
    // Built once, on the first call. FIXED rows add no entry, so their elements are passed over
    // like unknown names.
    static const ReaderMap readers = {VEXEL_G9_OPTIONS_KEYS(VEXEL_G9R_VALUE, VEXEL_G9R_VALUE, VEXEL_G9R_VALUE,
                                                            VEXEL_G9R_TYPED, VEXEL_G9R_VALUE, VEXEL_G9R_ENUM,
                                                            VEXEL_G9R_NONE, VEXEL_G9R_PAGES)};
    SetDefaults();
    try {
        for (const Property& child : element.Subs) {
            const auto found = readers.find(std::u16string_view(child.Name));
            if (found == readers.end())
                continue;
            if (found->second.first && !child.Subs.empty())
                Raise(wrongFormat, kLoad, 440, child.Name);
            found->second.second(*this, child);
        }
    } catch (Quelm::Errors& e) {
        // The frame goes onto the caught object, so the first cause stays in front of it.
        e.Add(MakeErrorData(wrongFormat), kLoad, 446);
        Quelm::Raise(e);
    }
}

} // namespace Zorvane::Vexel::G9
