/*
 * Builds a spreadsheet record from its property element and refuses one whose parts do not fit
 * together. Load first fills the lists in document order, then checks names, matcher states and
 * page ranges across them, and finally trains the matchers if needed. The checks build on each
 * other: the page test needs the sorted groups, and training needs matchers of one state with
 * checked names. An error leaves the record partly filled.
 */
#include "vexel/templates/Spreadsheet.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "vexel/ml/Matchers.h"
#include "vexel/templates/RecordReading.h"
#include "vexel/templates/columns/TableStructure.h"
#include "vexel/templates/pages/PageGroup.h"
#include "vexel/templates/pages/Section.h"

namespace Zorvane::Vexel {

void Spreadsheet::Reset()
{
    Name_.clear();
    PageGroups_.clear();
    TableStructures_.clear();
    Matchers_.clear();
}

void Spreadsheet::SetName(const Quelm::WString& name)
{
    // The test precedes the assignment, so a refused name leaves the old one in place.
    if (!name.empty() && !IsValidName(name))
        Raise(wrongParam, "Zorvane::Vexel::Spreadsheet::SetName", 640, name);
    Name_ = name;
}

void CheckArrays(const std::vector<std::shared_ptr<TableStructure>>& list) { Records::CheckNames(list, false); }

void CheckArrays(const std::vector<std::shared_ptr<ML::TableMatcher>>& list) { Records::CheckNames(list, false); }

void Spreadsheet::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::Spreadsheet::Load";
    // Without this a second Load would append to the lists of the first.
    Reset();
    for (const Property& child : element.Subs) {
        const Quelm::WString& name = child.Name;
        if (name == u"Name") {
            Records::CheckLeaf(child, kLoad, 700);
            SetName(child.Value);
        } else if (name == u"PageGroup") {
            auto group = std::make_shared<PageGroup>();
            group->Load(child);
            PageGroups_.push_back(std::move(group));
        } else if (name == u"TS") {
            auto ts = std::make_shared<TableStructure>();
            ts->Load(child);
            TableStructures_.push_back(std::move(ts));
        } else if (name == u"Matcher") {
            // Tested before GetSub so that a missing type is reported as a format error of this
            // reader.
            if (!child.HasSub(u"Type"))
                Raise(wrongFormat, kLoad, 716);
            const Quelm::WString& type = child.GetSub(u"Type").Value;
            if (type != u"Table")
                Raise(wrongFormat, kLoad, 719, type);
            auto matcher = std::make_shared<ML::TableMatcher>();
            matcher->Load(child);
            Matchers_.push_back(std::move(matcher));
        } else if (name == u"XTData") {
            Raise(notImplemented, kLoad, 724);
        } else {
            Raise(wrongFormat, kLoad, 726, name);
        }
    }

    std::unordered_set<Quelm::WString> matcherNames;
    for (const auto& m : Matchers_)
        matcherNames.insert(m->GetName());
    // With no page groups, at least one structure has to share its name with a matcher.
    if (PageGroups_.empty()) {
        const bool matched = std::any_of(TableStructures_.begin(), TableStructures_.end(),
                                         [&](const auto& ts) { return matcherNames.count(ts->GetName()) != 0; });
        if (!matched)
            Raise(wrongFormat, kLoad, 740);
    }
    // Names counted first, so that the first structure (in list order)
    // with a later namesake is the one reported, as a pairwise scan would.
    std::unordered_map<Quelm::WString, std::size_t> counts;
    for (const auto& ts : TableStructures_)
        ++counts[ts->GetName()];
    // For the names A, B, B, A the error names A, the first in list order that has a namesake.
    for (const auto& ts : TableStructures_) {
        if (ts->GetName().empty())
            Raise(wrongFormat, kLoad, 748);
        if (counts[ts->GetName()] > 1)
            Raise(wrongFormat, kLoad, 750, ts->GetName());
    }
    // Comparing neighbors is enough to prove that all states are equal.
    for (std::size_t i = 1; i < Matchers_.size(); ++i) {
        if (Matchers_[i]->GetState() != Matchers_[i - 1]->GetState())
            Raise(wrongFormat, kLoad, 754);
    }
    // The sorted order stays in the record, replacing document order.
    std::stable_sort(PageGroups_.begin(), PageGroups_.end(), PageGroupOrder);
    for (std::size_t i = 1; i < PageGroups_.size(); ++i) {
        // Pages 1-3 followed by 3-5 are refused, since 3 >= 3; 1-3 followed by 5-6 pass, so gaps
        // are allowed.
        if (PageGroups_[i - 1]->GetLastPage() >= PageGroups_[i]->GetFirstPage())
            Raise(wrongFormat, kLoad, 759, ToWString(PageGroups_[i]->GetFirstPage()));
    }
    if (std::count_if(PageGroups_.begin(), PageGroups_.end(), [](const auto& g) { return g->GetIsElastic(); }) > 1)
        Raise(wrongFormat, kLoad, 762);
    CheckArrays(TableStructures_);
    // The only place where empty or repeated matcher names are refused.
    CheckArrays(Matchers_);
    // The first matcher speaks for all, as their states were found equal above.
    if (!Matchers_.empty() && Matchers_.front()->GetState() == 0)
        ML::TableMatcher::Train(Matchers_);
    for (const auto& group : PageGroups_) {
        for (const auto& section : group->GetSections()) {
            // A section may not name a structure that shares its name with a matcher.
            if (matcherNames.count(section->GetTSName()) != 0)
                Raise(wrongFormat, kLoad, 771, section->GetTSName());
        }
    }
}

} // namespace Zorvane::Vexel
