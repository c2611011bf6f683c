/*
 * Expands the key list twice, into checked setters and into a table from key name to reader. Load
 * looks each child up in that table; the reader converts the text and calls the setter, so values
 * from a file meet the same bounds as values set in code. Page-range records are the exception and
 * load themselves.
 */
#include "vexel/options/older/G8Options.h"

#include <string_view>
#include <unordered_map>

#include "vexel/templates/older/Codes.h"

namespace Zorvane::Vexel::G8 {

namespace {

constexpr double kMax = KeyTraits::kMax;

template <class T>
bool InRange(T v, unsigned long long low, unsigned long long high)
{
    const unsigned long long u = v;
    return u >= low && u <= high;
}

// Not-a-number fails both comparisons and is refused.
bool InRange(double v, double low, double high) { return v >= low && v <= high; }

bool InCodes(std::int32_t v, std::int32_t count) { return v >= 1 && v <= count; }

// Two steps, because ## joins its operands without expanding them first.
#define VEXEL_U2(s) u##s
#define VEXEL_U(s) VEXEL_U2(s)

} // namespace

// For rows whose setter is inline in the header, or that have none.
#define VEXEL_G8S_NONE(...)
#define VEXEL_G8S_SAME(K) \
    void Options::Set##K(KeyTraits::K::Type v) \
    { \
        KeyTraits::CheckValue<KeyTraits::K>(v, "Zorvane::Vexel::G8::Options::Set" #K); \
        K##_ = v; \
    }
#define VEXEL_G8S_RANGE(T, K, lo, hi) \
    void Options::Set##K(T v) \
    { \
        if (!InRange(v, lo, hi)) \
            Raise(outOfRange, "Zorvane::Vexel::G8::Options::Set" #K, 300); \
        K##_ = v; \
    }
#define VEXEL_G8S_UINT(T, K, d, lo, hi) VEXEL_G8S_RANGE(T, K, lo, hi)
#define VEXEL_G8S_DOUBLE(K, d, lo, hi) VEXEL_G8S_RANGE(double, K, lo, hi)
#define VEXEL_G8S_ENUM(K, d, n) \
    void Options::Set##K(std::int32_t v) \
    { \
        if (!InCodes(v, n)) \
            Raise(outOfRange, "Zorvane::Vexel::G8::Options::Set" #K, 310); \
        K##_ = v; \
    }

// The arguments go by position and must follow the parameter order of the list macro.
VEXEL_G8_OPTIONS_KEYS(VEXEL_G8S_SAME, VEXEL_G8S_NONE, VEXEL_G8S_UINT, VEXEL_G8S_NONE, VEXEL_G8S_DOUBLE,
                      VEXEL_G8S_NONE, VEXEL_G8S_ENUM, VEXEL_G8S_NONE)

namespace {

using Reader = void (*)(Options& r, const Property& element);
// Per name: whether the key element must be a leaf, and its reader.
using ReaderMap = std::unordered_map<std::u16string_view, std::pair<bool, Reader>>;

} // namespace

#define VEXEL_G8R_VALUE(K, ...) \
    {VEXEL_U(#K), {true, [](Options& r, const Property& p) { \
                       r.Set##K(Records::Converted<std::remove_cvref_t<decltype(r.Get##K())>>(p)); \
                   }}},
#define VEXEL_G8R_TYPED(T, K, ...) VEXEL_G8R_VALUE(K)
#define VEXEL_G8R_ENUM(K, d, n) \
    {VEXEL_U(#K), {true, [](Options& r, const Property& p) { r.Set##K(Records::ReadCode(p.Value, 1, n)); }}},
// The false lets this key have children. The lambda can reach the private field because it is
// written inside a member function.
#define VEXEL_G8R_PAGES(K, init) {VEXEL_U(#K), {false, [](Options& r, const Property& p) { r.K##_.Load(p); }}},

void Options::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G8::Options::Load";
    // Built once, on the first call. The views used as keys stay valid because they point at
    // string literals.
    static const ReaderMap readers = {VEXEL_G8_OPTIONS_KEYS(VEXEL_G8R_VALUE, VEXEL_G8R_VALUE, VEXEL_G8R_TYPED,
                                                            VEXEL_G8R_TYPED, VEXEL_G8R_VALUE, VEXEL_G8R_VALUE,
                                                            VEXEL_G8R_ENUM, VEXEL_G8R_PAGES)};
    SetDefaults();
    try {
        for (const Property& child : element.Subs) {
            const auto found = readers.find(std::u16string_view(child.Name));
            if (found == readers.end())
                continue;
            if (found->second.first && !child.Subs.empty())
                Raise(wrongFormat, kLoad, 340, child.Name);
            found->second.second(*this, child);
        }
    } catch (Quelm::Errors& e) {
        // Adds the outer frame and raises again; values read before the failing child stay set.
        e.Add(MakeErrorData(wrongFormat), kLoad, 346);
        Quelm::Raise(e);
    }
}

} // namespace Zorvane::Vexel::G8
