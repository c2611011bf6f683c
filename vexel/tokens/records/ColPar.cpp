#include "vexel/tokens/records/ColPar.h"

#include <algorithm>
#include <cmath>

namespace Zorvane::Vexel {

namespace {

bool FindOnRules(const std::vector<VGLine>& rules, std::int32_t count, std::int32_t& index, double value)
{
    if (index < 0 || static_cast<std::size_t>(index) >= rules.size())
        return false;
    // count is the number of rules minus one; a grid whose count says more
    // than it holds is walked only over what it holds.
    const std::int32_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(rules.size()));
    std::int32_t a = index;
    if (value > rules[a].end) {
        for (std::int32_t i = a + 1; i < n; ++i) {
            // Whole units apart, as the grid compares them; NaN is apart too.
            if (!(std::abs(std::trunc(rules[i].position - rules[i - 1].position)) <= 2))
                break;
            index = i;
            a = i;
            if (rules[i].end > value)
                break;
        }
    }
    return rules[a].start <= value && value <= rules[a].end;
}

} // namespace

bool ColPar::FindRow(std::int32_t& index, double x) const
{
    return FindOnRules(rowLines, rowCount, index, x);
}

bool ColPar::FindColumn(std::int32_t& index, double y) const
{
    return FindOnRules(columnLines, columnCount, index, y);
}

} // namespace Zorvane::Vexel
