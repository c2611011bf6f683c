/*
 * Two stateless text scans whose negative result, -1, means nothing usable was found. One searches
 * for link marks in a fixed order of preference, not by position; the other walks two texts in
 * step, counting digit runs that differ.
 */
#include "vexel/util/text/PageTexts.h"

#include <climits>

namespace Zorvane::Vexel {
namespace {

bool IsDigit(Quelm::WChar c) { return c >= u'0' && c <= u'9'; }

// Not found and beyond INT32_MAX both end as -1, since a plain cast would turn them into some
// other position.
std::int32_t ToPosition(std::size_t pos)
{
    return pos == Quelm::WString::npos || pos > static_cast<std::size_t>(INT32_MAX) ? -1
                                                                                    : static_cast<std::int32_t>(pos);
}

} // namespace

std::int32_t FindURLStart(const Quelm::WString& text, std::int32_t start)
{
    if (start < 0 || static_cast<std::size_t>(start) >= text.size())
        return -1;
    // "www." wins wherever it stands, so "http://www.a" gives the "www." place.
    for (const char16_t* mark : {u"www.", u"http:", u"https:"})
        if (const std::size_t pos = text.find(mark, static_cast<std::size_t>(start)); pos != Quelm::WString::npos)
            return ToPosition(pos);
    return -1;
}

std::int32_t ComparePageNumberTexts(const Quelm::WString& a, const Quelm::WString& b, std::int32_t, std::int32_t)
{
    if (a == b)
        return 0;
    std::int32_t differing = 0;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = IsDigit(a[i]), digitB = IsDigit(b[j]);
        if (digitA != digitB)
            return -1;
        if (!digitA) {
            if (a[i] != b[j])
                return -1;
            ++i;
            ++j;
            continue;
        }
        const std::size_t runA = i, runB = j;
        while (i < a.size() && IsDigit(a[i]))
            ++i;
        while (j < b.size() && IsDigit(b[j]))
            ++j;
        // Runs are compared as characters, so "01" differs from "1" and a run of any length cannot
        // overflow.
        if (a.compare(runA, i - runA, b, runB, j - runB) != 0)
            ++differing;
    }
    // Text left over voids the count: "1-2" against "1-2-3" stops before the last "-3".
    return i == a.size() && j == b.size() ? differing : -1;
}

} // namespace Zorvane::Vexel
