/*
 * Reads, checks and writes one vertical line of a table with the properties of its column. Load
 * resets the line and takes simple children only, a later one replacing an earlier one of the same
 * name. Order and uniqueness of positions are left to TableStructure::Load, which sees all the
 * lines.
 */
#include "vexel/templates/columns/VertLine.h"

#include <limits>

#include "vexel/templates/RecordReading.h"

namespace Zorvane::Vexel {

namespace {
// Indexed by the numeric value of ColumnType, so the order must follow the enum.
constexpr const char16_t* kTypeWords[] = {u"auto", u"text", u"skipped"};
}

void VertLine::SetX1(double x1)
{
    // Refusing NaN here is what lets TableStructure::Load sort lines by position.
    if (!(x1 >= 0.0 && x1 <= std::numeric_limits<double>::max()))
        Raise(outOfRange, "Zorvane::Vexel::VertLine::SetX1", 88);
    X1_ = x1;
}

void VertLine::SetType(std::uint32_t type)
{
    if (type > 2)
        Raise(outOfRange, "Zorvane::Vexel::VertLine::SetType", 97);
    Type_ = static_cast<ColumnType>(type);
}

void VertLine::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::VertLine::Load";
    Reset();
    Records::ReadChildren(element, kLoad, 130, [&](const Property& child) {
        Records::CheckLeaf(child, kLoad, 112);
        if (child.Name == u"X1")
            SetX1(Records::Converted<double>(child));
        else if (child.Name == u"Type")
            SetType(static_cast<std::uint32_t>(Records::Converted<ColumnType>(child)));
        else if (child.Name == u"Name")
            Name_ = child.Value;
        else if (child.Name == u"DefVal")
            DefVal_ = child.Value;
        else
            Raise(wrongFormat, kLoad, 125, child.Name);
    });
    // Tested after the children are read, so the last DefVal decides and the error carries no
    // added frame.
    if (!DefVal_.empty())
        Raise(notImplemented, kLoad, 136);
}

void StrToProp(const Quelm::WString& text, ColumnType& value)
{
    value = static_cast<ColumnType>(StrToKeyword(text, kTypeWords, 3));
}

Quelm::WString PropToStr(ColumnType value)
{
    return Records::KeywordText(static_cast<std::uint32_t>(value), kTypeWords, 3);
}

void PropToStr(const VertLine& line, ExProperty& node, bool all)
{
    // A line at 0 writes no X1 unless all is set; reading it back gives 0 again from the reset.
    Records::AddValue(node, u"X1", all, line.GetX1() == 0.0, ToPropStr(line.GetX1()));
    if (all || line.GetType() != ColumnType::Auto)
        node.AddSub(u"Type", 1, line.GetType() == ColumnType::Auto, PropToStr(line.GetType()));
    Records::AddValue(node, u"Name", all, line.GetName().empty(), line.GetName());
    Records::AddValue(node, u"DefVal", all, line.GetDefVal().empty(), line.GetDefVal());
}

} // namespace Zorvane::Vexel
