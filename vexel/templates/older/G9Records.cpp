/*
 * Reads the 9.0 records from property elements, from the spreadsheet down through page groups and
 * sections to table structures and column lines. A Load resets its record, reads the children in
 * file order, largely through setters that check ranges, and then checks what depends on several
 * children, such as order and overlap. Sorting relies on those setters having refused NaN. An
 * error raised deep down gains frames from the readers above it on its way out.
 */
#include "vexel/templates/older/G9Records.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "vexel/templates/older/Codes.h"

namespace Zorvane::Vexel::G9 {

namespace {

constexpr double kMax = std::numeric_limits<double>::max();

// NaN fails these comparisons and infinity lies above kMax, so the setters refuse both.
bool InRange(double v, double low, double high) { return v >= low && v <= high; }

// A child that carries a value holds no elements.
void Leaf(const Property& child, const char* function, int line) { Records::CheckLeaf(child, function, line); }

} // namespace

void VertLine::SetPos(double pos)
{
    if (!InRange(pos, 0.0, kMax))
        Raise(outOfRange, "Zorvane::Vexel::G9::VertLine::SetPos", 40);
    Pos = pos;
}

void VertLine::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G9::VertLine::Load";
    Reset();
    Records::ReadChildren(element, kLoad, 70, [&](const Property& child) {
        const Quelm::WString& name = child.Name;
        if (name == u"Pos") {
            Leaf(child, kLoad, 60);
            SetPos(Records::Converted<double>(child));
        } else if (name == u"ColumnType") {
            Leaf(child, kLoad, 60);
            // ReadCode refuses a number outside 1..3, such as 7, with inconsistency; text that is
            // no number is refused earlier by StrToProp with wrongFormat.
            ColumnType = Records::ReadCode(child.Value, 1, 3);
        } else if (name == u"ColumnName") {
            Leaf(child, kLoad, 60);
            ColumnName = child.Value;
        }
    });
}

void TableStructure::SetName(const Quelm::WString& name)
{
    // An empty name passes, as a section's own structure may have none; Spreadsheet::Load refuses
    // it for the sheet's structures.
    if (!name.empty() && !IsValidName(name))
        Raise(wrongParam, "Zorvane::Vexel::G9::TableStructure::SetName", 90, name);
    Name = name;
}

void TableStructure::SetHorLinesShift(double shift)
{
    if (!InRange(shift, 0.0, kMax))
        Raise(outOfRange, "Zorvane::Vexel::G9::TableStructure::SetHorLinesShift", 97);
    HorLinesShift = shift;
}

void TableStructure::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G9::TableStructure::Load";
    Reset();
    Records::ReadChildren(element, kLoad, 130, [&](const Property& child) {
        const Quelm::WString& name = child.Name;
        if (name == u"VertLine") {
            VertLines.emplace_back();
            VertLines.back().Load(child);
        } else if (name == u"Name") {
            Leaf(child, kLoad, 115);
            SetName(child.Value);
        } else if (name == u"HorLinesCalcMode") {
            Leaf(child, kLoad, 115);
            HorLinesCalcMode = Records::ReadCode(child.Value, 0, 2);
        } else if (name == u"HorLinesCalcKeyColumn") {
            Leaf(child, kLoad, 115);
            HorLinesCalcKeyColumn = Records::Converted<std::uint32_t>(child);
        } else if (name == u"HorLinesShift") {
            Leaf(child, kLoad, 115);
            SetHorLinesShift(Records::Converted<double>(child));
        }
    });
    if (VertLines.empty())
        Raise(wrongFormat, kLoad, 135);
    // Positions are never NaN here (SetPos refuses it).
    std::stable_sort(VertLines.begin(), VertLines.end(),
                     [](const VertLine& a, const VertLine& b) { return a.Pos < b.Pos; });
    // After sorting, equal positions are neighbours, so one pass finds a double.
    for (std::size_t i = 1; i < VertLines.size(); ++i) {
        if (VertLines[i - 1].Pos == VertLines[i].Pos)
            Raise(wrongFormat, kLoad, 141, ToWString(VertLines[i].Pos));
    }
    if (VertLines.front().Pos != 0.0)
        Raise(wrongFormat, kLoad, 144);
    // With three lines and key column 5, mode 2 is refused with the mode as the error text, while
    // mode 0 or 1 falls back to column 0.
    if (HorLinesCalcKeyColumn >= VertLines.size()) {
        if (HorLinesCalcMode == 2)
            Raise(wrongFormat, kLoad, 147, ToWString(HorLinesCalcMode));
        HorLinesCalcKeyColumn = 0;
    }
}

// Inside Section the name TableStructure is the member, so the type needs its G9 qualifier. The
// pointer is set from the start, as Load calls through it.
Section::Section() : TableStructure(std::make_shared<G9::TableStructure>()) {}

void Section::Reset()
{
    TableStructureName.clear();
    // SetPosTop refuses negative values, so within Load -1 means that no PosTop has been read.
    PosTop = -1.0;
    PosBottom = 0.0;
    // A new object is made instead of clearing the old one, so a structure shared with another
    // holder keeps its content.
    TableStructure = std::make_shared<G9::TableStructure>();
}

void Section::SetPosTop(double top)
{
    if (!InRange(top, 0.0, kMax))
        Raise(outOfRange, "Zorvane::Vexel::G9::Section::SetPosTop", 170);
    PosTop = top;
}

void Section::SetPosBottom(double bottom)
{
    if (!InRange(bottom, 0.0, kMax))
        Raise(outOfRange, "Zorvane::Vexel::G9::Section::SetPosBottom", 177);
    PosBottom = bottom;
}

// Loops over the children itself, because whether the element is read again as a table structure
// is known only after the last child. That second read is inside the try, so its errors get this
// reader's frame too.
void Section::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G9::Section::Load";
    Reset();
    try {
        for (const Property& child : element.Subs) {
            const Quelm::WString& name = child.Name;
            if (name == u"TableStructureName") {
                Leaf(child, kLoad, 190);
                TableStructureName = child.Value;
            } else if (name == u"PosTop") {
                Leaf(child, kLoad, 190);
                SetPosTop(Records::Converted<double>(child));
            } else if (name == u"PosBottom") {
                Leaf(child, kLoad, 190);
                SetPosBottom(Records::Converted<double>(child));
            }
        }
        // The same element is passed on: TableStructure::Load picks out the VertLine, Name and
        // HorLines children and passes over the positions. With a TableStructureName given, such
        // children are ignored and the structure stays empty.
        if (TableStructureName.empty())
            TableStructure->Load(element);
    } catch (Quelm::Errors& e) {
        e.Add(MakeErrorData(wrongFormat), kLoad, 205);
        Quelm::Raise(e);
    }
    if (PosTop == -1.0)
        Raise(wrongFormat, kLoad, 209);
    // 0 stands for a bottom not given, even when it was written out. Top 5 with bottom 5 is
    // refused, since the bottom must be greater.
    if (PosBottom != 0.0 && !(PosTop < PosBottom))
        Raise(wrongFormat, kLoad, 211, ToWString(PosBottom));
}

void PageRangePropsBase::SetHeaderPos(double v)
{
    if (!InRange(v, 0.0, kMax))
        Raise(outOfRange, "Zorvane::Vexel::G9::PageRangePropsBase::SetHeaderPos", 240);
    HeaderPos = v;
}

void PageRangePropsBase::SetFooterPos(double v)
{
    if (!InRange(v, 0.0, kMax))
        Raise(outOfRange, "Zorvane::Vexel::G9::PageRangePropsBase::SetFooterPos", 247);
    FooterPos = v;
}

void PageRangePropsBase::SetEvenPagesShift(double v)
{
    if (!InRange(v, -200.0, 200.0))
        Raise(outOfRange, "Zorvane::Vexel::G9::PageRangePropsBase::SetEvenPagesShift", 254);
    EvenPagesShift = v;
}

void PageRangePropsBase::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G9::PageRangePropsBase::Load";
    *this = PageRangePropsBase();
    // The defaults are stored first, so a second PageRangeProps element replaces the first as a
    // whole.
    Records::ReadChildren(element, kLoad, 290, [&](const Property& child) {
        const Quelm::WString& name = child.Name;
        // The four flags share one branch: the pointer chooses the member, and null sends the
        // child on to the other names.
        bool* flag = name == u"UseHeader"         ? &UseHeader
                     : name == u"UseFooter"       ? &UseFooter
                     : name == u"KeepFirstHeader" ? &KeepFirstHeader
                     : name == u"KeepLastFooter"  ? &KeepLastFooter
                                                  : nullptr;
        if (flag != nullptr) {
            Leaf(child, kLoad, 270);
            *flag = Records::Converted<bool>(child);
        } else if (name == u"HeaderPos") {
            Leaf(child, kLoad, 270);
            SetHeaderPos(Records::Converted<double>(child));
        } else if (name == u"FooterPos") {
            Leaf(child, kLoad, 270);
            SetFooterPos(Records::Converted<double>(child));
        } else if (name == u"EvenPagesShift") {
            Leaf(child, kLoad, 270);
            SetEvenPagesShift(Records::Converted<double>(child));
        } else if (name == u"SplitMode") {
            Leaf(child, kLoad, 270);
            SplitMode = Records::ReadCode(child.Value, 1, 5);
        }
    });
}

void PageGroupData::Reset()
{
    PageRangeProps = PageRangePropsBase();
    Sections.clear();
    IsElastic = false;
}

void PageGroupData::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G9::PageGroupData::Load";
    // Virtual call: for a PageGroup it also zeroes the page numbers, so PageGroup::Load has to
    // read PageRange after this reader has run.
    Reset();
    Records::ReadChildren(element, kLoad, 340, [&](const Property& child) {
        if (child.Name == u"PageRangeProps") {
            PageRangeProps.Load(child);
        } else if (child.Name == u"Section") {
            auto section = std::make_shared<Section>();
            section->Load(child);
            Sections.push_back(std::move(section));
        } else if (child.Name == u"IsElastic") {
            Leaf(child, kLoad, 330);
            IsElastic = Records::Converted<bool>(child);
        }
    });
    // Tops are never NaN here (SetPosTop refuses it).
    std::stable_sort(Sections.begin(), Sections.end(),
                     [](const auto& a, const auto& b) { return a->PosTop < b->PosTop; });
    // Uses the bottoms as read, before missing ones are filled in. A band 10 to 60 refuses a next
    // top of 50. With the bottom missing the span is 0 to 10, so only an equal top 10 is refused,
    // since the list is sorted.
    for (std::size_t i = 1; i < Sections.size(); ++i) {
        const Section& prev = *Sections[i - 1];
        const double top = Sections[i]->PosTop;
        if (top >= std::min(prev.PosTop, prev.PosBottom) && top <= std::max(prev.PosTop, prev.PosBottom))
            Raise(wrongFormat, kLoad, 352, ToWString(top));
    }
    // A filled-in bottom may lie above its own top; this layout allowed it.
    for (std::size_t i = 0; i + 1 < Sections.size(); ++i) {
        // Tops 10 and 50 give a bottom of 49. Tops 0.5 and 0.75 give -0.25, which SetPosBottom
        // refuses. The last section is not reached and keeps its bottom as read.
        if (Sections[i]->PosBottom == 0.0)
            Sections[i]->SetPosBottom(Sections[i + 1]->PosTop - 1.0);
    }
}

void PageGroup::Reset()
{
    PageGroupData::Reset();
    // Pages count from 1, so 0 marks a range not read yet.
    FirstPage = 0;
    LastPage = 0;
}

void PageGroup::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G9::PageGroup::Load";
    Reset();
    // The element is walked twice. Errors in sections or settings get the PageGroupData frame, and
    // errors in the page range get this reader's.
    PageGroupData::Load(element);
    Records::ReadChildren(element, kLoad, 400, [&](const Property& child) {
        if (child.Name != u"PageRange")
            return;
        const Quelm::WString& text = child.Value;
        if (text.empty())
            Raise(wrongFormat, kLoad, 385);
        // Split at the first dash: "4-6" gives 4 and 6, "3" gives 3 twice, and "1-2-3" leaves
        // "2-3", which ReadPageNumber refuses.
        const std::size_t dash = text.find(u'-');
        const Quelm::WString first = dash == Quelm::WString::npos ? text : text.substr(0, dash);
        const Quelm::WString last = dash == Quelm::WString::npos ? text : text.substr(dash + 1);
        if (first.empty())
            Raise(wrongFormat, kLoad, 390);
        FirstPage = Records::ReadPageNumber(first, kLoad);
        if (last.empty())
            Raise(wrongFormat, kLoad, 393);
        LastPage = Records::ReadPageNumber(last, kLoad);
    });
    // ReadPageNumber returns at least 1, so two zeros mean there was no PageRange child.
    if (FirstPage == 0 && LastPage == 0)
        Raise(wrongFormat, kLoad, 405);
    if (FirstPage > LastPage)
        Raise(wrongFormat, kLoad, 407, ToWString(FirstPage));
}

void Spreadsheet::Reset()
{
    Name.clear();
    PageGroups.clear();
    TableStructures.clear();
}

void Spreadsheet::SetName(const Quelm::WString& name)
{
    if (!name.empty() && !IsValidName(name))
        Raise(wrongParam, "Zorvane::Vexel::G9::Spreadsheet::SetName", 430, name);
    Name = name;
}

void Spreadsheet::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::G9::Spreadsheet::Load";
    Reset();
    Records::ReadChildren(element, kLoad, 470, [&](const Property& child) {
        if (child.Name == u"Name") {
            Leaf(child, kLoad, 450);
            SetName(child.Value);
        } else if (child.Name == u"PageGroup") {
            auto group = std::make_shared<PageGroup>();
            group->Load(child);
            PageGroups.push_back(std::move(group));
        } else if (child.Name == u"TableStructure") {
            auto ts = std::make_shared<G9::TableStructure>();
            ts->Load(child);
            TableStructures.push_back(std::move(ts));
        }
    });
    if (PageGroups.empty())
        Raise(wrongFormat, kLoad, 475);
    // Names counted first, so that the first structure with a later
    // namesake is the one reported, as a pairwise scan would.
    std::unordered_map<Quelm::WString, std::size_t> counts;
    for (const auto& ts : TableStructures)
        ++counts[ts->Name];
    for (const auto& ts : TableStructures) {
        // Tested before the count, so two unnamed structures are reported as unnamed, not as
        // namesakes.
        if (ts->Name.empty())
            Raise(wrongFormat, kLoad, 482);
        if (counts[ts->Name] > 1)
            Raise(wrongFormat, kLoad, 484, ts->Name);
    }
    std::stable_sort(PageGroups.begin(), PageGroups.end(), [](const auto& a, const auto& b) {
        return a->FirstPage < b->FirstPage || (a->FirstPage == b->FirstPage && a->LastPage < b->LastPage);
    });
    for (std::size_t i = 1; i < PageGroups.size(); ++i) {
        // A shared page counts as an overlap: 1-3 followed by 3-5 is refused with 3. Gaps between
        // groups are allowed.
        if (PageGroups[i - 1]->LastPage >= PageGroups[i]->FirstPage)
            Raise(wrongFormat, kLoad, 491, ToWString(PageGroups[i]->FirstPage));
    }
    if (std::count_if(PageGroups.begin(), PageGroups.end(), [](const auto& g) { return g->IsElastic; }) > 1)
        Raise(wrongFormat, kLoad, 494);
}

} // namespace Zorvane::Vexel::G9
