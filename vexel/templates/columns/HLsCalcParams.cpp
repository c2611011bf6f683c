/*
 * Reads, checks and writes the settings for finding a table's rows. Load resets to the defaults
 * and sends Mode and Shift through the range-checking setters, while KeyColNo is stored as read,
 * because its limit is the number of columns, which TableStructure::Load tests later. PropToStr
 * writes the settings back and leaves out defaults unless all is set.
 */
#include "vexel/templates/columns/HLsCalcParams.h"

#include <limits>

#include "vexel/templates/RecordReading.h"

namespace Zorvane::Vexel {

namespace {
// Indexed by the numeric value of HLsCalcMode, so both must keep the same order: KeyCol is 2 and
// is written keyCol.
constexpr const char16_t* kModeWords[] = {u"std", u"vg", u"keyCol"};
}

void HLsCalcParams::SetMode(std::uint32_t mode)
{
    if (mode > 2)
        Raise(outOfRange, "Zorvane::Vexel::HLsCalcParams::SetMode", 60);
    Mode_ = static_cast<HLsCalcMode>(mode);
}

void HLsCalcParams::SetShift(double shift)
{
    // NaN makes both comparisons false, so the negated form refuses it together with negatives and
    // infinity; shift < 0.0 alone would let it through.
    if (!(shift >= 0.0 && shift <= std::numeric_limits<double>::max()))
        Raise(outOfRange, "Zorvane::Vexel::HLsCalcParams::SetShift", 69);
    Shift_ = shift;
}

void HLsCalcParams::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::HLsCalcParams::Load";
    *this = HLsCalcParams();
    Records::ReadChildren(element, kLoad, 101, [&](const Property& child) {
        Records::CheckLeaf(child, kLoad, 85);
        if (child.Name == u"Mode")
            SetMode(static_cast<std::uint32_t>(Records::Converted<HLsCalcMode>(child)));
        else if (child.Name == u"KeyColNo")
            KeyColNo_ = Records::Converted<std::uint32_t>(child);
        else if (child.Name == u"Shift")
            SetShift(Records::Converted<double>(child));
        else
            Raise(wrongFormat, kLoad, 96, child.Name);
    });
}

void StrToProp(const Quelm::WString& text, HLsCalcMode& value)
{
    value = static_cast<HLsCalcMode>(StrToKeyword(text, kModeWords, 3));
}

Quelm::WString PropToStr(HLsCalcMode value)
{
    return Records::KeywordText(static_cast<std::uint32_t>(value), kModeWords, 3);
}

void PropToStr(const HLsCalcParams& params, ExProperty& node, bool all)
{
    const bool stdMode = params.GetMode() == HLsCalcMode::Std;
    if (all || !stdMode)
        node.AddSub(u"Mode", 1, stdMode, PropToStr(params.GetMode()));
    Records::AddValue(node, u"KeyColNo", all, params.GetKeyColNo() == 0, ToPropStr(params.GetKeyColNo()));
    Records::AddValue(node, u"Shift", all, params.GetShift() == 0.0, ToPropStr(params.GetShift()));
}

} // namespace Zorvane::Vexel
