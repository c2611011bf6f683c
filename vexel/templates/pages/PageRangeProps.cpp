/*
 * Reads, range-checks and writes the settings for a group of pages. Load resets to the defaults
 * and passes the numbers and the split mode through the setters, so a file is held to the same
 * limits as a caller. PropToStr leaves out settings at their defaults unless all is set, which
 * works because Load restores the defaults for absent children.
 */
#include "vexel/templates/pages/PageRangeProps.h"

#include <limits>

#include "vexel/templates/RecordReading.h"

namespace Zorvane::Vexel {

namespace {
constexpr double kMax = std::numeric_limits<double>::max();
}

void PageRangeProps::SetHeaderPos(double v)
{
    // The negated test also refuses NaN, for which both comparisons are false, and the upper limit
    // refuses infinity.
    if (!(v >= 0.0 && v <= kMax))
        Raise(outOfRange, "Zorvane::Vexel::PageRangeProps::SetHeaderPos", 70);
    HeaderPos_ = v;
}

void PageRangeProps::SetFooterPos(double v)
{
    if (!(v >= 0.0 && v <= kMax))
        Raise(outOfRange, "Zorvane::Vexel::PageRangeProps::SetFooterPos", 77);
    FooterPos_ = v;
}

void PageRangeProps::SetEvenPagesShift(double v)
{
    if (!(v >= -200.0 && v <= 200.0))
        Raise(outOfRange, "Zorvane::Vexel::PageRangeProps::SetEvenPagesShift", 84);
    EvenPagesShift_ = v;
}

void PageRangeProps::SetSplitMode(std::uint32_t v)
{
    // The codes run from 0 to 4. The parameter is unsigned, so a negative value converted to it
    // becomes large and fails the same test.
    if (v > 4)
        Raise(outOfRange, "Zorvane::Vexel::PageRangeProps::SetSplitMode", 91);
    SplitMode_ = static_cast<SplitMode>(v);
}

void PageRangeProps::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::PageRangeProps::Load";
    Reset();
    Records::ReadChildren(element, kLoad, 130, [&](const Property& child) {
        const Quelm::WString& name = child.Name;
        // This runs before the name is matched, so an unknown child is also held to the leaf check
        // first.
        Records::CheckLeaf(child, kLoad, 105);
        if (name == u"UseHeader")
            UseHeader_ = Records::Converted<bool>(child);
        else if (name == u"UseFooter")
            UseFooter_ = Records::Converted<bool>(child);
        else if (name == u"KeepFirstHeader")
            KeepFirstHeader_ = Records::Converted<bool>(child);
        else if (name == u"KeepLastFooter")
            KeepLastFooter_ = Records::Converted<bool>(child);
        else if (name == u"HeaderPos")
            SetHeaderPos(Records::Converted<double>(child));
        else if (name == u"FooterPos")
            SetFooterPos(Records::Converted<double>(child));
        else if (name == u"EvenPagesShift")
            SetEvenPagesShift(Records::Converted<double>(child));
        else if (name == u"SplitMode")
            SetSplitMode(static_cast<std::uint32_t>(Records::Converted<SplitMode>(child)));
        else
            Raise(wrongFormat, kLoad, 125, name);
    });
}

void PropToStr(const PageRangeProps& p, ExProperty& node, bool all)
{
    using Records::AddValue;
    using Records::BoolText;
    AddValue(node, u"UseHeader", all, !p.GetUseHeader(), BoolText(p.GetUseHeader()));
    AddValue(node, u"UseFooter", all, !p.GetUseFooter(), BoolText(p.GetUseFooter()));
    AddValue(node, u"KeepFirstHeader", all, !p.GetKeepFirstHeader(), BoolText(p.GetKeepFirstHeader()));
    AddValue(node, u"KeepLastFooter", all, !p.GetKeepLastFooter(), BoolText(p.GetKeepLastFooter()));
    // 12.0 repeats the member's initial value in the class. Change both together: otherwise a
    // value left out as the default would load back as another number.
    AddValue(node, u"HeaderPos", all, p.GetHeaderPos() == 12.0, ToPropStr(p.GetHeaderPos()));
    AddValue(node, u"FooterPos", all, p.GetFooterPos() == 12.0, ToPropStr(p.GetFooterPos()));
    // -0.0 compares equal to 0.0 and so counts as the default.
    AddValue(node, u"EvenPagesShift", all, p.GetEvenPagesShift() == 0.0, ToPropStr(p.GetEvenPagesShift()));
    if (all || p.GetSplitMode() != SplitMode::Never)
        node.AddSub(u"SplitMode", 1, p.GetSplitMode() == SplitMode::Never, PropToStr(p.GetSplitMode()));
}

} // namespace Zorvane::Vexel
