/*
 * Walks the page groups of a loaded sheet and turns group-wide settings into settings of each
 * section's table structure, editing the objects in place. Header and footer lines are positions
 * on the page and become offsets from the section's edges. An error can come after some sections
 * have been changed, so the sheet should be dropped when one is raised. Once a group is done its
 * fields are reset, and a second pass finds nothing to move.
 */
#include "vexel/options/older/Fixups.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/templates/Spreadsheet.h"
#include "vexel/templates/columns/TableStructure.h"
#include "vexel/templates/pages/PageGroup.h"
#include "vexel/templates/pages/Section.h"

namespace Zorvane::Vexel {

namespace {

const char* const kLoad = "Zorvane::Vexel::Template::Load";

// The bounds are inclusive and may come in either order: Between(5, 9, 1) is true.
bool Between(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

} // namespace

void FixSplitMode(Spreadsheet& sheet)
{
    for (const auto& group : sheet.GetPageGroups()) {
        PageRangeProps& props = group->GetPageRangeProps();
        const auto mode = static_cast<std::uint32_t>(props.GetSplitMode());
        if (mode == 0)
            continue;
        // Checked before the group's sections are touched; the accepted modes 1 to 4 are carried
        // over with the same number.
        if (mode > 4)
            Raise(inconsistency, kLoad, 300, ToWString(mode));
        for (const auto& section : group->GetSections()) {
            if (!section)
                Raise(inconsistency, kLoad, 304);
            section->GetTableStructure()->SetSplitMode(mode);
        }
        props.SetSplitMode(0);
    }
}

// With Y1 = 10, Y2 = 100, a header line at 20 and a footer line at 90, the offsets become 20 - 10
// = 10 and 90 - 100 = -10.
void FixHeaderFooter(Spreadsheet& sheet)
{
    constexpr double kNoEdge = std::numeric_limits<double>::infinity();
    for (const auto& group : sheet.GetPageGroups()) {
        PageRangeProps& props = group->GetPageRangeProps();
        const bool useHeader = props.GetUseHeader();
        const bool useFooter = props.GetUseFooter();
        if (useHeader || useFooter) {
            const double h = props.GetHeaderPos();
            const double f = props.GetFooterPos();
            const double u = useHeader ? 1.0 : 0.0;
            const double fo = useFooter ? 1.0 : 0.0;
            // The negated comparison also refuses a position that is not a number.
            if (useHeader && useFooter && !(std::fabs(h - f) >= 1.0))
                Raise(obsoleteFeature, kLoad, 330, ToWString(h), ToWString(f));
            for (const auto& section : group->GetSections()) {
                if (!section)
                    Raise(inconsistency, kLoad, 334);
                const double y1 = section->GetRect().Y1;
                const double y2 = section->GetRect().Y2;
                // Y2 = 0: no lower edge, the band reaches down without bound.
                const double bottom = y2 == 0.0 ? kNoEdge : y2;
                // Each line in use needs one unit of room. With both in use and Y2 = 100, a header
                // line below 98 is refused.
                if (useHeader && h > bottom - 1.0 - fo)
                    Raise(obsoleteFeature, kLoad, 340, ToWString(y1), ToWString(h), ToWString(y2));
                if (useFooter && y1 + 1.0 + u > f)
                    Raise(obsoleteFeature, kLoad, 342, ToWString(y1), ToWString(f), ToWString(y2));
                // A section that neither line cuts keeps its structure. An open section is always
                // cut by a finite footer line, and is refused further down.
                if (!((useHeader && h > y1) || (useFooter && f < bottom)))
                    continue;
                const auto ts = section->GetTableStructure();
                if (!ts->GetName().empty())
                    Raise(obsoleteFeature, kLoad, 348, ts->GetName());
                if (ts->GetHeaderOffset() != 0.0 || ts->GetFooterOffset() != 0.0)
                    Raise(inconsistency, kLoad, 350, ToWString(ts->GetHeaderOffset()),
                          ToWString(ts->GetFooterOffset()));
                if (!(bottom - y1 >= u + 1.0 + fo))
                    Raise(obsoleteFeature, kLoad, 352, ToWString(y2 - y1));
                if (useHeader) {
                    // The section may be here for its footer alone: a header line at 5 with Y1 =
                    // 10 passes the earlier checks and is refused here.
                    if (!Between(h, y1 + 1.0, bottom - 1.0))
                        Raise(obsoleteFeature, kLoad, 355, ToWString(y1), ToWString(h), ToWString(y2));
                    ts->SetHeaderOffset(h - y1);
                    ts->SetHeaderMode(props.GetKeepFirstHeader() ? 1 : 0);
                }
                if (useFooter) {
                    // The footer offset is measured from the lower edge, which
                    // an open band does not have.
                    if (bottom == kNoEdge || !Between(f, y1 + 1.0, bottom - 1.0))
                        Raise(obsoleteFeature, kLoad, 363, ToWString(y1), ToWString(f), ToWString(y2));
                    ts->SetFooterOffset(f - y2);
                    ts->SetFooterMode(props.GetKeepLastFooter() ? 1 : 0);
                }
            }
            props.SetUseHeader(false);
            props.SetUseFooter(false);
        }
        // Runs for groups without lines too, so no leftover flag or position stays behind.
        props.SetKeepFirstHeader(false);
        props.SetHeaderPos(12.0);
        props.SetKeepLastFooter(false);
        props.SetFooterPos(12.0);
    }
}

} // namespace Zorvane::Vexel
