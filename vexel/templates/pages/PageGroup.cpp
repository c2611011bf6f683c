/*
 * Reads a page group's layout from its property tree, checks it and writes it back.
 * PageGroupData::Load collects the sections, sorts them by upper edge and turns them into bands
 * that do not overlap; PageGroup::Load runs that first and then reads the page range from the same
 * element. Loading starts with a reset and has no rollback, so a refused element leaves the object
 * partly filled.
 */
#include "vexel/templates/pages/PageGroup.h"

#include <algorithm>

#include "quelm/Numbers.h"
#include "vexel/templates/RecordReading.h"
#include "vexel/templates/pages/Section.h"

namespace Zorvane::Vexel {

void PageGroupData::Reset()
{
    PageRangeProps_.Reset();
    Sections_.clear();
    IsElastic_ = false;
}

void PageGroupData::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::PageGroupData::Load";
    // Reset is virtual: on a PageGroup it also clears the page range, so the range has to be read
    // after this method has run.
    Reset();
    Records::ReadChildren(element, kLoad, 420, [&](const Property& child) {
        if (child.Name == u"PageRangeProps") {
            PageRangeProps_.Load(child);
        } else if (child.Name == u"Table") {
            auto section = std::make_shared<Section>();
            section->Load(child);
            Sections_.push_back(std::move(section));
        } else if (child.Name == u"IsElastic") {
            Records::CheckLeaf(child, kLoad, 412);
            IsElastic_ = Records::Converted<bool>(child);
        }
    });
    // Edges are never NaN here (the section reader refuses them).
    std::stable_sort(Sections_.begin(), Sections_.end(), SectionTopOrder);
    // After sorting, a top inside the previous band or on its edge is refused, so bands 0 to 50
    // and 50 to 70 fail. A missing lower edge is still 0 here, which makes the range 0 to prev.Y1
    // and catches just an equal top.
    for (std::size_t i = 1; i < Sections_.size(); ++i) {
        const SectionRect& prev = Sections_[i - 1]->GetRect();
        const double y1 = Sections_[i]->GetRect().Y1;
        if (y1 >= std::min(prev.Y1, prev.Y2) && y1 <= std::max(prev.Y1, prev.Y2))
            Raise(wrongFormat, kLoad, 435, ToWString(y1));
    }
    // The last section is left out, so a Y2 of 0 there stays open. With tops 0 and 50 the first
    // band gets 49.
    for (std::size_t i = 0; i + 1 < Sections_.size(); ++i) {
        SectionRect& rect = Sections_[i]->GetRect();
        if (rect.Y2 == 0.0) {
            rect.Y2 = Sections_[i + 1]->GetRect().Y1 - 1.0;
            // Upper edges less than one apart would leave an inverted band.
            if (!(rect.Y1 < rect.Y2))
                Raise(wrongFormat, kLoad, 443, ToWString(static_cast<unsigned long long>(i)));
        }
    }
    for (std::size_t i = 1; i < Sections_.size(); ++i) {
        const SectionRect& prev = Sections_[i - 1]->GetRect();
        const SectionRect& cur = Sections_[i]->GetRect();
        if (prev.Y1 == cur.Y1 || prev.Y2 > cur.Y1)
            Raise(wrongFormat, kLoad, 450, ToWString(static_cast<unsigned long long>(i - 1)));
    }
}

void PageGroupData::PropToStr(ExProperty& node, bool all) const
{
    const bool propsDefault = PageRangeProps_ == PageRangeProps();
    if (all || !propsDefault)
        Vexel::PropToStr(PageRangeProps_, node.AddSub(u"PageRangeProps", 1, propsDefault, PropAttributes{}), all);
    for (const auto& section : Sections_)
        Vexel::PropToStr(*section, node.AddSub(u"Table", 1, 0, PropAttributes{}), all);
    Records::AddValue(node, u"IsElastic", all, !IsElastic_, Records::BoolText(IsElastic_));
}

void PageGroup::Reset()
{
    PageGroupData::Reset();
    FirstPage_ = 0;
    LastPage_ = 0;
}

namespace {

// The result is at least 1, which lets PageGroup::Load take 0 as the sign that no range was read.
std::uint32_t ReadPage(const Quelm::WString& text, const char* function)
{
    std::int32_t n = 0;
    if (!Quelm::Str2Int(text, nullptr, 10, n))
        Raise(wrongFormat, function, 520);
    if (n < 1)
        Raise(wrongFormat, function, 522, ToWString(n));
    return static_cast<std::uint32_t>(n);
}

} // namespace

void PageGroup::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::PageGroup::Load";
    Reset();
    PageGroupData::Load(element);
    Records::ReadChildren(element, kLoad, 560, [&](const Property& child) {
        if (child.Name == u"PageRange") {
            const Quelm::WString& text = child.Value;
            if (text.empty())
                Raise(wrongFormat, kLoad, 540);
            // The split is at the first dash: "3" gives 3 to 3, "-7" has an empty first part, and
            // "1-2-3" leaves "2-3", which ReadPage refuses.
            const std::size_t dash = text.find(u'-');
            const Quelm::WString first = dash == Quelm::WString::npos ? text : text.substr(0, dash);
            const Quelm::WString last = dash == Quelm::WString::npos ? text : text.substr(dash + 1);
            if (first.empty() || last.empty())
                Raise(wrongFormat, kLoad, 546);
            FirstPage_ = ReadPage(first, kLoad);
            LastPage_ = ReadPage(last, kLoad);
        } else if (child.Name == u"Scripts") {
            Raise(notImplemented, kLoad, 552);
        }
    });
    if (FirstPage_ == 0 && LastPage_ == 0)
        Raise(wrongFormat, kLoad, 566);
    if (FirstPage_ > LastPage_)
        Raise(wrongFormat, kLoad, 568, ToWString(FirstPage_));
}

void PageGroup::PropToStr(ExProperty& node, bool all) const
{
    PageGroupData::PropToStr(node, all);
    // The range is written whatever the value of all, since Load refuses a group without one; page
    // 3 alone becomes "3-3".
    node.AddSub(u"PageRange", 1, 0, ToPropStr(FirstPage_) + u"-" + ToPropStr(LastPage_));
}

void CSData::Reset()
{
    PageGroupData::Reset();
    Rotation_ = 0;
}

// A strict order: pages 1-3 come before 1-5, and 1-5 before 2-2.
bool PageGroupOrder(const std::shared_ptr<PageGroup>& a, const std::shared_ptr<PageGroup>& b)
{
    return a->GetFirstPage() < b->GetFirstPage() ||
           (a->GetFirstPage() == b->GetFirstPage() && a->GetLastPage() < b->GetLastPage());
}

} // namespace Zorvane::Vexel
