// Spreadsheets read from the 7.0 and 8.0 layouts and carried over from 9.0.
#include <algorithm>

#include "vexel/templates/RecordReading.h"
#include "vexel/templates/Spreadsheet.h"
#include "vexel/templates/columns/TableStructure.h"
#include "vexel/templates/older/G9Records.h"
#include "vexel/templates/pages/PageGroup.h"

namespace Zorvane::Vexel {

// Builds a spreadsheet's page groups from 7.0, 8.0 or 9.0 data. The 9.0 record is copied group by
// group, with the pages set separately because the data part's assignment doesn't carry them, and
// its table structures are copied too. The 8.0 groups are read, sorted and checked for unbroken
// page coverage, while a 7.0 layout gives at most one group for all pages.
Spreadsheet::Spreadsheet(const G9::Spreadsheet& older)
{
    Name_ = older.Name;
    for (const auto& g : older.PageGroups) {
        auto group = std::make_shared<PageGroup>();
        group->PageGroupData::operator=(*g);
        group->SetPages(g->FirstPage, g->LastPage);
        PageGroups_.push_back(std::move(group));
    }
    for (const auto& ts : older.TableStructures) {
        auto structure = std::make_shared<TableStructure>();
        *structure = *ts;
        TableStructures_.push_back(std::move(structure));
    }
}

void Spreadsheet::Load_8_0(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::Spreadsheet::Load_8_0";
    Reset();
    Records::ReadChildren(element, kLoad, 800, [&](const Property& child) {
        if (child.Name != u"PageGroup")
            return;
        auto group = std::make_shared<PageGroup>();
        group->Load_8_0(child);
        PageGroups_.push_back(std::move(group));
    });
    if (PageGroups_.empty())
        Raise(wrongFormat, kLoad, 805);
    // Groups may be stored in any order; the checks below compare neighbours and so depend on this
    // sort.
    std::stable_sort(PageGroups_.begin(), PageGroups_.end(), PageGroupOrder);
    if (PageGroups_.front()->GetFirstPage() != 1)
        Raise(wrongFormat, kLoad, 808, ToWString(PageGroups_.front()->GetFirstPage()));
    for (std::size_t i = 1; i < PageGroups_.size(); ++i) {
        // An open end plus one wraps to 0, which no first page equals.
        const std::uint32_t next = PageGroups_[i - 1]->GetLastPage() + 1u;
        // Catches gaps and overlaps alike: after 1-3 the next group must start at 4, so both 5 and
        // 3 are refused.
        if (next != PageGroups_[i]->GetFirstPage())
            Raise(wrongFormat, kLoad, 813, ToWString(PageGroups_[i]->GetFirstPage()));
    }
}

// A layout without lines leaves the spreadsheet with no groups, which isn't an error here, unlike
// in Load_8_0.
void Spreadsheet::Load_7_0_CL(const Property& element)
{
    Reset();
    // Values without lines (a server file of options alone) hold no table.
    if (!element.HasSub(u"aVLines"))
        return;
    auto group = std::make_shared<PageGroup>();
    group->Load_7_0_CL(element);
    PageGroups_.push_back(std::move(group));
}

void Spreadsheet::Load_7_0_Server(const Property& element)
{
    Reset();
    if (!element.HasSub(u"aVLines"))
        return;
    // The group is added even if its lines turn out to be skipped, in which case it has no
    // sections.
    auto group = std::make_shared<PageGroup>();
    group->Load_7_0_Server(element);
    PageGroups_.push_back(std::move(group));
}

} // namespace Zorvane::Vexel
