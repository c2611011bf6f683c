/*
 * Reads the 8.0 records from property elements and checks them. Section::Load fills its lines
 * through VertLine::Load, then repairs, sorts and checks them in that order, as each step relies
 * on the one before. Checks made while a child is read get one more wrongFormat frame from
 * ReadChildren, while those made after the children do not. Page-range settings are stored mostly
 * as read, and GetSplitMode later combines two of them into one split code.
 */
#include "vexel/templates/older/G8Records.h"

#include <algorithm>

#include "vexel/templates/older/Codes.h"

namespace Zorvane::Vexel::G8 {

void VertLine::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G8::VertLine::Load";
    Pos = 0;
    ColumnType = 0;
    Records::ReadChildren(element, kLoad, 60, [&](const Property& child) {
        if (child.Name == u"Pos") {
            Pos = Records::Converted<std::int32_t>(child);
        } else if (child.Name == u"ColumnType") {
            // The names are matched exactly, so "text" in lower case is refused.
            if (child.Value == u"Default")
                ColumnType = 0;
            else if (child.Value == u"Text")
                ColumnType = 1;
            else if (child.Value == u"Skip")
                ColumnType = 2;
            else
                Raise(wrongFormat, kLoad, 54);
        }
    });
    // Checked after the children, so this error carries the reader's frame only once.
    if (Pos < 0)
        Raise(wrongFormat, kLoad, 64, ToWString(Pos));
}

void Section::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G8::Section::Load";
    *this = Section();
    Records::ReadChildren(element, kLoad, 120, [&](const Property& child) {
        const Quelm::WString& name = child.Name;
        if (name == u"PosTop") {
            PosTop = Records::Converted<std::int32_t>(child);
        } else if (name == u"VertLine") {
            VertLines.emplace_back();
            VertLines.back().Load(child);
        } else if (name == u"HorLinesCalcMode") {
            const auto mode = Records::Converted<std::int32_t>(child);
            if (mode < 0 || mode > 2)
                Raise(wrongFormat, kLoad, 108, ToWString(mode));
            HorLinesCalcMode = mode;
        } else if (name == u"HorLinesCalcKeyColumn") {
            HorLinesCalcKeyColumn = Records::Converted<std::uint32_t>(child);
        } else if (name == u"HorLinesShift") {
            HorLinesShift = Records::Converted<std::int32_t>(child);
        }
    });
    if (PosTop < 0)
        Raise(wrongFormat, kLoad, 125, ToWString(PosTop));
    // The checks below use front() and the line count, so an empty list must be refused first.
    if (VertLines.empty())
        Raise(wrongFormat, kLoad, 127);
    // Older files put a skipped and a text column both at 0.
    if (VertLines.size() >= 3 && VertLines[0].Pos == 0 && VertLines[0].ColumnType == 2 && VertLines[1].Pos == 0 &&
        VertLines[1].ColumnType != 2 && VertLines[2].Pos > 2)
        VertLines[1].Pos = 2;
    // Sorting follows the repair, which looks at the first three lines in file order. Skip at 0,
    // Text at 0 and a line at 10 become 0, 2 and 10; with the third line at 2 nothing is moved and
    // the double 0 is refused below.
    std::stable_sort(VertLines.begin(), VertLines.end(),
                     [](const VertLine& a, const VertLine& b) { return a.Pos < b.Pos; });
    for (std::size_t i = 1; i < VertLines.size(); ++i) {
        if (VertLines[i - 1].Pos == VertLines[i].Pos)
            Raise(wrongFormat, kLoad, 137, ToWString(VertLines[i].Pos));
    }
    if (VertLines.front().Pos != 0)
        Raise(wrongFormat, kLoad, 140);
    // The key column is a zero-based index: with one line only 0 passes.
    if (HorLinesCalcKeyColumn >= VertLines.size())
        Raise(wrongFormat, kLoad, 142, ToWString(HorLinesCalcKeyColumn));
}

bool Section::IsSkipped() const
{
    // all_of is true for an empty range, so a section without lines would count as skipped without
    // this check.
    if (VertLines.empty())
        Raise(inconsistency, "Zorvane::Vexel::G8::Section::IsSkipped", 150);
    return std::all_of(VertLines.begin(), VertLines.end(), [](const VertLine& l) { return l.ColumnType == 2; });
}

PageRangePropsBase PageRangePropsBase::ReaderDefaults()
{
    PageRangePropsBase d;
    // Only the four flags differ from the member initialisers; both positions stay 12.
    d.UseHeader = d.UseFooter = d.ShowFirstHeader = d.ShowLastFooter = true;
    return d;
}

void PageRangePropsBase::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G8::PageRangePropsBase::Load";
    if (!element.HasSub(u"PageRangeProps"))
        return;
    const Property& props = element.GetSub(u"PageRangeProps");
    *this = ReaderDefaults();
    Records::ReadChildren(props, kLoad, 200, [&](const Property& child) {
        const Quelm::WString& name = child.Name;
        if (name == u"UseHeader")
            UseHeader = Records::Converted<bool>(child);
        else if (name == u"UseFooter")
            UseFooter = Records::Converted<bool>(child);
        else if (name == u"ShowFirstHeader")
            ShowFirstHeader = Records::Converted<bool>(child);
        else if (name == u"ShowLastFooter")
            ShowLastFooter = Records::Converted<bool>(child);
        else if (name == u"HeaderPos")
            HeaderPos = Records::Converted<std::int32_t>(child);
        else if (name == u"FooterPos")
            FooterPos = Records::Converted<std::int32_t>(child);
        else if (name == u"SplitMode")
            SplitMode = Records::Converted<std::int32_t>(child);
        else if (name == u"NumOfSpacesToCutTokens")
            NumOfSpacesToCutTokens = Records::Converted<std::int32_t>(child);
        else if (name == u"ShiftEvenPages")
            ShiftEvenPages = Records::Converted<std::int32_t>(child);
    });
    // Only the upper bound is checked: 201 is refused, -500 is kept.
    if (ShiftEvenPages > 200)
        Raise(outOfRange, kLoad, 205, ToWString(ShiftEvenPages));
}

std::uint32_t PageRangePropsBase::GetSplitMode() const
{
    static const char* const kGet = "Zorvane::Vexel::G8::PageRangePropsBase::GetSplitMode";
    switch (SplitMode) {
    case 0:
        return 0;
    case 1:
        // The number of spaces counts in this mode alone, so a value outside 0..2 goes unnoticed
        // in modes 0 and 2. Mode 1 with 1 space gives 1 + 2 = 3.
        if (NumOfSpacesToCutTokens < 0 || NumOfSpacesToCutTokens > 2)
            Raise(inconsistency, kGet, 230, ToWString(NumOfSpacesToCutTokens));
        return static_cast<std::uint32_t>(NumOfSpacesToCutTokens) + 2;
    case 2:
        return 1;
    default:
        Raise(inconsistency, kGet, 236, ToWString(SplitMode));
    }
}

} // namespace Zorvane::Vexel::G8
