// The page records read from the 7.0 and 8.0 layouts and carried over from
// the 8.0 and 9.0 records.
#include <algorithm>

#include "quelm/Numbers.h"
#include "vexel/templates/columns/TableStructure.h"
#include "vexel/templates/older/Codes.h"
#include "vexel/templates/older/G8Records.h"
#include "vexel/templates/older/G9Records.h"
#include "vexel/templates/pages/PageGroup.h"
#include "vexel/templates/pages/PageRangeProps.h"
#include "vexel/templates/pages/Section.h"

namespace Zorvane::Vexel {

// Turns the page records of the older layouts into current page range settings, sections and page
// groups. The 7.0 and 8.0 values are read from a property tree, while the 9.0 records arrive
// already loaded and are copied over. A page group load runs from the group to its data part, and
// from there to the settings and the sections. The loaders and assignments begin with Reset, so a
// value missing from the source keeps its reset state. Page numbers below 1 are refused here,
// which leaves 0 free to show that no page range was read.
std::uint32_t Records::ReadPageNumber(const Quelm::WString& text, const char* function)
{
    std::int32_t n = 0;
    if (!Quelm::Str2Int(text, nullptr, 10, n))
        Raise(wrongFormat, function, 520);
    if (n < 1)
        Raise(wrongFormat, function, 522, ToWString(n));
    return static_cast<std::uint32_t>(n);
}

// Delegating to the default constructor comes first because the body assigns through TS_, which
// must already point at a structure. The lines are copied into that structure, so the new section
// doesn't share the older one.
Section::Section(const G9::Section& older) : Section()
{
    TSName_ = older.TableStructureName;
    // The section's own structure comes over whether it is named or not:
    // dropping a named one would lose its lines.
    *TS_ = *older.TableStructure;
    Rect_.Y1 = older.PosTop;
    Rect_.Y2 = older.PosBottom;
}

// Children are matched by name in whatever order they come, and unknown names are passed over. A
// header or footer is in use exactly when its position is present, even if that position is 0.
void PageRangeProps::Load_7_0_CL(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::PageRangeProps::Load_7_0_CL";
    Reset();
    Records::ReadChildren(element, kLoad, 180, [&](const Property& child) {
        const Quelm::WString& name = child.Name;
        if (name == u"YHLine1") {
            HeaderPos_ = Records::Converted<double>(child);
            UseHeader_ = true;
        } else if (name == u"YHLine2") {
            FooterPos_ = Records::Converted<double>(child);
            UseFooter_ = true;
        } else if (name == u"XShiftEvenPages") {
            EvenPagesShift_ = Records::Converted<double>(child);
        } else if (name == u"iVLinesSplit") {
            const double d = Records::Converted<double>(child);
            // Checked before the cast: NaN and values beyond 32 bits are no
            // mode either.
            if (!(d > -2147483649.0 && d < 2147483648.0))
                Raise(inconsistency, kLoad, 160, ToWString(d));
            // The cast drops the fraction, so 2.9 counts as 2 and -0.5 as 0.
            const auto v = static_cast<std::int32_t>(d);
            if (v == 0) {
                SplitMode_ = SplitMode::Never;
            } else if (v == 2) {
                SplitMode_ = SplitMode::Always;
            } else if (v == 1) {
                // Mode 1 needs a second value, looked up on the parent element rather than awaited
                // as a child, so the order of the two doesn't matter. Without it the split mode
                // stays as Reset left it.
                if (element.HasSub(u"iKSpacesToCutTokens")) {
                    const auto k = Records::Converted<std::int32_t>(element.GetSub(u"iKSpacesToCutTokens"));
                    if (k < 0 || k > 2)
                        Raise(inconsistency, kLoad, 172, ToWString(k));
                    // The three variants 0, 1 and 2 land on the enum values 2, 3 and 4; the range
                    // check above keeps the cast within them.
                    SplitMode_ = static_cast<SplitMode>(k + 2);
                }
            } else {
                Raise(inconsistency, kLoad, 176, ToWString(v));
            }
        }
    });
}

// Takes just the header and footer positions from a server layout; the even page shift and split
// mode stay as Reset left them.
void PageRangeProps::Load_7_0_Server(const Property& element)
{
    Reset();
    Records::ReadChildren(element, "Zorvane::Vexel::PageRangeProps::Load_7_0_Server", 200, [&](const Property& child) {
        if (child.Name == u"YHLine1") {
            HeaderPos_ = Records::Converted<double>(child);
            UseHeader_ = true;
        } else if (child.Name == u"YHLine2") {
            FooterPos_ = Records::Converted<double>(child);
            UseFooter_ = true;
        }
    });
}

PageRangeProps& PageRangeProps::operator=(const G8::PageRangePropsBase& older)
{
    Reset();
    UseHeader_ = older.UseHeader;
    UseFooter_ = older.UseFooter;
    KeepFirstHeader_ = older.ShowFirstHeader;
    KeepLastFooter_ = older.ShowLastFooter;
    HeaderPos_ = older.HeaderPos;
    FooterPos_ = older.FooterPos;
    EvenPagesShift_ = older.ShiftEvenPages;
    SplitMode_ = static_cast<SplitMode>(older.GetSplitMode());
    return *this;
}

PageRangeProps& PageRangeProps::operator=(const G9::PageRangePropsBase& older)
{
    Reset();
    UseHeader_ = older.UseHeader;
    UseFooter_ = older.UseFooter;
    KeepFirstHeader_ = older.KeepFirstHeader;
    KeepLastFooter_ = older.KeepLastFooter;
    HeaderPos_ = older.HeaderPos;
    FooterPos_ = older.FooterPos;
    EvenPagesShift_ = older.EvenPagesShift;
    // The 9.0 record counts its modes from 1 and the enum from 0, so 1 to 5 become 0 to 4. A
    // stored 0 is refused, since it would turn into -1.
    if (older.SplitMode < 1 || older.SplitMode > 5)
        Raise(inconsistency, "Zorvane::Vexel::PageRangeProps::operator =", 240, ToWString(older.SplitMode));
    SplitMode_ = static_cast<SplitMode>(older.SplitMode - 1);
    return *this;
}

namespace {

// One section of the 7.0 values, unless its lines are all skipped; values
// without lines give none at all.
template <class LoadTS>
std::shared_ptr<Section> Section_7_0(LoadTS load)
{
    // The loader fills the new section's own structure in place, and the result is judged
    // afterwards. Callers must expect null and add no section then.
    auto section = std::make_shared<Section>();
    TableStructure& ts = *section->GetTableStructure();
    load(ts);
    if (ts.GetVertLines().empty() || ts.IsSkipped())
        return nullptr;
    return section;
}

} // namespace

void PageGroupData::Load_7_0_CL(const Property& element)
{
    Reset();
    if (auto section = Section_7_0([&](TableStructure& ts) { ts.Load_7_0_CL(element); }))
        Sections_.push_back(std::move(section));
    // The settings are read even when no section came out, so a group can hold page settings and
    // no sections.
    PageRangeProps_.Load_7_0_CL(element);
}

void PageGroupData::Load_7_0_Server(const Property& element)
{
    Reset();
    if (auto section = Section_7_0([&](TableStructure& ts) { ts.Load_7_0_Server(element); }))
        Sections_.push_back(std::move(section));
    PageRangeProps_.Load_7_0_Server(element);
}

// Each 8.0 section stores just its top, so its bottom has to be worked out from the next section
// down. That needs the tops sorted, distinct and starting at 0, which is checked before any
// section is converted.
void PageGroupData::Load_8_0(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::PageGroupData::Load_8_0";
    Reset();
    G8::PageRangePropsBase props;
    props.Load(element);
    PageRangeProps_ = props;
    std::vector<std::shared_ptr<G8::Section>> older;
    Records::ReadChildren(element, kLoad, 620, [&](const Property& child) {
        if (child.Name != u"Section")
            return;
        auto section = std::make_shared<G8::Section>();
        section->Load(child);
        older.push_back(std::move(section));
    });
    if (older.empty())
        Raise(wrongFormat, kLoad, 625);
    std::stable_sort(older.begin(), older.end(), [](const auto& a, const auto& b) { return a->PosTop < b->PosTop; });
    // After sorting, equal tops are neighbours, so comparing adjacent pairs finds every duplicate.
    for (std::size_t i = 1; i < older.size(); ++i) {
        if (older[i - 1]->PosTop == older[i]->PosTop)
            Raise(wrongFormat, kLoad, 630, ToWString(older[i]->PosTop));
    }
    if (older.front()->PosTop != 0)
        Raise(wrongFormat, kLoad, 633, ToWString(older.front()->PosTop));
    for (std::size_t i = 0; i < older.size(); ++i) {
        // Skipped sections are dropped here and not before the sort, because their tops still
        // bound the section above. With tops 0, 50 and 120 and the middle one skipped, the first
        // still ends at 49 and the gap stays empty.
        if (older[i]->IsSkipped())
            continue;
        auto section = std::make_shared<Section>();
        *section->GetTableStructure() = *older[i];
        SectionRect& rect = section->GetRect();
        rect.Y1 = static_cast<double>(older[i]->PosTop);
        // The last section has no successor and keeps the default bottom of a new Section.
        if (i + 1 < older.size())
            rect.Y2 = static_cast<double>(older[i + 1]->PosTop) - 1.0;
        Sections_.push_back(std::move(section));
    }
}

PageGroupData& PageGroupData::operator=(const G9::PageGroupData& older)
{
    Reset();
    PageRangeProps_ = older.PageRangeProps;
    for (const auto& section : older.Sections)
        Sections_.push_back(std::make_shared<Section>(*section));
    IsElastic_ = older.IsElastic;
    return *this;
}

void PageGroup::Load_7_0_CL(const Property& element)
{
    Reset();
    PageGroupData::Load_7_0_CL(element);
    // The largest 32-bit value stands for an open end, as in Load_8_0, so the group covers the
    // whole document.
    SetPages(1, 4294967295u);
}

void PageGroup::Load_7_0_Server(const Property& element)
{
    Reset();
    PageGroupData::Load_7_0_Server(element);
    SetPages(1, 4294967295u);
}

void PageGroup::Load_8_0(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::PageGroup::Load_8_0";
    Reset();
    PageGroupData::Load_8_0(element);
    Records::ReadChildren(element, kLoad, 660, [&](const Property& child) {
        if (child.Name != u"PageRange")
            return;
        const Quelm::WString& text = child.Value;
        if (text.empty())
            Raise(wrongFormat, kLoad, 645);
        // Either side of the dash may be missing: "3-7" gives 3 to 7, "-7" gives 1 to 7, and "3-"
        // runs from 3 to the end.
        const std::size_t dash = text.find(u'-');
        const Quelm::WString first = dash == Quelm::WString::npos ? text : text.substr(0, dash);
        const Quelm::WString last = dash == Quelm::WString::npos ? Quelm::WString() : text.substr(dash + 1);
        FirstPage_ = first.empty() ? 1u : Records::ReadPageNumber(first, kLoad);
        // An open last page: up to the document's end.
        LastPage_ = last.empty() ? 4294967295u : Records::ReadPageNumber(last, kLoad);
    });
    // Both can be 0 only if no PageRange child was read, as the parsing above never stores a 0.
    if (FirstPage_ == 0 && LastPage_ == 0)
        Raise(wrongFormat, kLoad, 666);
    if (FirstPage_ > LastPage_)
        Raise(wrongFormat, kLoad, 668, ToWString(FirstPage_));
}

} // namespace Zorvane::Vexel
