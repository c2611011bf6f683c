/*
 * Turns a TS element into the checked description of a table's columns and back. Load resets the
 * object, hands Col and HLsCalcParams children to their own classes and sends most simple values
 * through the setters. Once all children are read, it sorts the lines and checks the rules that
 * need the whole set. Equality ignores settings that have no effect in the current state, and
 * PropToStr relies on the same idea when it leaves out default parameters.
 */
#include "vexel/templates/columns/TableStructure.h"

#include <algorithm>
#include <limits>

#include "vexel/templates/RecordReading.h"

namespace Zorvane::Vexel {

namespace {
// Indexed by BandMode. A new word needs the enum, the counts passed with this table and the limits
// in SetHeaderMode and SetFooterMode changed together.
constexpr const char16_t* kBandWords[] = {u"cutAll", u"keepMain", u"cutMain"};
// Indexed by SplitMode in the same way, with 5 words and the limit 4 in SetSplitMode.
constexpr const char16_t* kSplitWords[] = {u"never", u"always", u"betweenWords", u"ifMoreThan1Space",
                                           u"ifMoreThan2Spaces"};
constexpr double kMax = std::numeric_limits<double>::max();
} // namespace

void TableStructure::SetName(const Quelm::WString& name)
{
    if (!name.empty() && !IsValidName(name))
        Raise(wrongParam, "Zorvane::Vexel::TableStructure::SetName", 210, name);
    Name_ = name;
}

void TableStructure::SetHeaderOffset(double offset)
{
    if (!(offset >= 0.0 && offset <= kMax))
        Raise(outOfRange, "Zorvane::Vexel::TableStructure::SetHeaderOffset", 220);
    HeaderOffset_ = offset;
}

void TableStructure::SetHeaderMode(std::uint32_t mode)
{
    // The raw code is tested before the cast, since 3 would become a BandMode without a word in
    // kBandWords. Load comes here with a keyword already converted, so this guards direct callers.
    if (mode > 2)
        Raise(outOfRange, "Zorvane::Vexel::TableStructure::SetHeaderMode", 228);
    HeaderMode_ = static_cast<BandMode>(mode);
}

void TableStructure::SetFooterOffset(double offset)
{
    // The mirror image of the header offset: -5 passes, 5 is refused. NaN fails both comparisons
    // and is refused too.
    if (!(offset >= -kMax && offset <= 0.0))
        Raise(outOfRange, "Zorvane::Vexel::TableStructure::SetFooterOffset", 236);
    FooterOffset_ = offset;
}

void TableStructure::SetFooterMode(std::uint32_t mode)
{
    if (mode > 2)
        Raise(outOfRange, "Zorvane::Vexel::TableStructure::SetFooterMode", 244);
    FooterMode_ = static_cast<BandMode>(mode);
}

void TableStructure::SetSplitMode(std::uint32_t mode)
{
    if (mode > 4)
        Raise(outOfRange, "Zorvane::Vexel::TableStructure::SetSplitMode", 252);
    SplitMode_ = static_cast<SplitMode>(mode);
}

bool TableStructure::IsSkipped() const
{
    // std::all_of is true for an empty range, so without this test a table with no lines would
    // count as skipped.
    if (VertLines_.empty())
        Raise(inconsistency, "Zorvane::Vexel::TableStructure::IsSkipped", 260);
    return std::all_of(VertLines_.begin(), VertLines_.end(),
                       [](const VertLine& l) { return l.GetType() == ColumnType::Skipped; });
}

void TableStructure::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::TableStructure::Load";
    // Because the reset comes first, a load that fails leaves the values read up to the error, not
    // the earlier contents.
    Reset();
    Records::ReadChildren(element, kLoad, 330, [&](const Property& child) {
        const Quelm::WString& name = child.Name;
        // Col and HLsCalcParams have children of their own, so they are handled before CheckLeaf,
        // which refuses such elements. Each Col adds a line, while a repeated HLsCalcParams
        // replaces the earlier one entirely, as its Load starts from defaults.
        if (name == u"Col") {
            VertLines_.emplace_back();
            VertLines_.back().Load(child);
            return;
        }
        if (name == u"HLsCalcParams") {
            HLsCalcParams_.Load(child);
            return;
        }
        Records::CheckLeaf(child, kLoad, 300);
        if (name == u"Name")
            SetName(child.Value);
        else if (name == u"HeaderOffset")
            SetHeaderOffset(Records::Converted<double>(child));
        else if (name == u"HeaderMode")
            SetHeaderMode(static_cast<std::uint32_t>(Records::Converted<BandMode>(child)));
        else if (name == u"FooterOffset")
            SetFooterOffset(Records::Converted<double>(child));
        else if (name == u"FooterMode")
            SetFooterMode(static_cast<std::uint32_t>(Records::Converted<BandMode>(child)));
        else if (name == u"SplitMode")
            SetSplitMode(static_cast<std::uint32_t>(Records::Converted<SplitMode>(child)));
        else if (name == u"IsLocked")
            IsLocked_ = Records::Converted<bool>(child);
        else
            Raise(wrongFormat, kLoad, 325, name);
    });
    // From here on the checks run outside ReadChildren, so their errors do not get the extra frame
    // that errors of a child get.
    if (VertLines_.empty())
        Raise(wrongFormat, kLoad, 335);
    // Positions are never NaN here (SetX1 refuses it), so the order is strict.
    std::stable_sort(VertLines_.begin(), VertLines_.end(), VertLineOrder);
    // Sorting has put equal positions side by side, so comparing neighbours is enough: 0, 50, 50
    // fails at i = 2 and reports 50.
    for (std::size_t i = 1; i < VertLines_.size(); ++i) {
        if (VertLines_[i - 1].GetX1() == VertLines_[i].GetX1())
            Raise(wrongFormat, kLoad, 341, ToWString(VertLines_[i].GetX1()));
    }
    // SetX1 refuses negative positions, so the smallest one can only be 0 or more; lines at 10 and
    // 20 alone fail here.
    if (VertLines_.front().GetX1() != 0.0)
        Raise(wrongFormat, kLoad, 345);
    // Tested last because HLsCalcParams may stand before the Col elements. Numbers count from 0:
    // with three lines, 2 is accepted and 3 is an error in mode keyCol. In the other modes 3
    // becomes 0.
    if (HLsCalcParams_.GetKeyColNo() >= VertLines_.size()) {
        if (HLsCalcParams_.GetMode() == HLsCalcMode::KeyCol)
            Raise(wrongFormat, kLoad, 349, ToWString(HLsCalcParams_.GetKeyColNo()),
                  ToWString(static_cast<unsigned long long>(VertLines_.size())));
        HLsCalcParams_.SetKeyColNo(0);
    }
}

bool TableStructure::operator==(const TableStructure& other) const
{
    const HLsCalcParams& a = HLsCalcParams_;
    const HLsCalcParams& b = other.HLsCalcParams_;
    // The parameters are compared one by one because their own operator== would also compare a key
    // column that the mode does not use. The offsets are compared before the modes, so testing
    // this side's offset for 0 covers both. A new member must be added here by hand.
    return Name_ == other.Name_ && VertLines_ == other.VertLines_ && a.GetMode() == b.GetMode() &&
           (a.GetMode() != HLsCalcMode::KeyCol || a.GetKeyColNo() == b.GetKeyColNo()) &&
           a.GetShift() == b.GetShift() && HeaderOffset_ == other.HeaderOffset_ &&
           (HeaderOffset_ == 0.0 || HeaderMode_ == other.HeaderMode_) && FooterOffset_ == other.FooterOffset_ &&
           (FooterOffset_ == 0.0 || FooterMode_ == other.FooterMode_) && SplitMode_ == other.SplitMode_ &&
           IsLocked_ == other.IsLocked_;
}

void StrToProp(const Quelm::WString& text, BandMode& value)
{
    value = static_cast<BandMode>(StrToKeyword(text, kBandWords, 3));
}

void StrToProp(const Quelm::WString& text, SplitMode& value)
{
    value = static_cast<SplitMode>(StrToKeyword(text, kSplitWords, 5));
}

Quelm::WString PropToStr(BandMode value)
{
    return Records::KeywordText(static_cast<std::uint32_t>(value), kBandWords, 3);
}

Quelm::WString PropToStr(SplitMode value)
{
    return Records::KeywordText(static_cast<std::uint32_t>(value), kSplitWords, 5);
}

void PropToStr(const TableStructure& ts, ExProperty& node, bool all)
{
    Records::AddValue(node, u"Name", all, ts.GetName().empty(), ts.GetName());
    // Each line gets its Col even when all its values are defaults; leaving out the empty one at
    // position 0 would make the saved table fail to load.
    for (const VertLine& line : ts.GetVertLines())
        PropToStr(line, node.AddSub(u"Col", 1, 0, PropAttributes{}), all);
    const HLsCalcParams& params = ts.GetHLsCalcParams();
    // The key column is left out on purpose: in mode Std it has no effect, so with Shift 0 the
    // whole element can be dropped and the reloaded table still compares equal.
    const bool paramsDefault = params.GetMode() == HLsCalcMode::Std && params.GetShift() == 0.0;
    if (all || !paramsDefault)
        PropToStr(params, node.AddSub(u"HLsCalcParams", 1, paramsDefault, PropAttributes{}), all);
    Records::AddValue(node, u"HeaderOffset", all, ts.GetHeaderOffset() == 0.0, ToPropStr(ts.GetHeaderOffset()));
    // The mode is written even where the offset is 0, although equality ignores it there.
    if (all || ts.GetHeaderMode() != BandMode::CutAll)
        node.AddSub(u"HeaderMode", 1, ts.GetHeaderMode() == BandMode::CutAll, PropToStr(ts.GetHeaderMode()));
    Records::AddValue(node, u"FooterOffset", all, ts.GetFooterOffset() == 0.0, ToPropStr(ts.GetFooterOffset()));
    if (all || ts.GetFooterMode() != BandMode::CutAll)
        node.AddSub(u"FooterMode", 1, ts.GetFooterMode() == BandMode::CutAll, PropToStr(ts.GetFooterMode()));
    if (all || ts.GetSplitMode() != SplitMode::Never)
        node.AddSub(u"SplitMode", 1, ts.GetSplitMode() == SplitMode::Never, PropToStr(ts.GetSplitMode()));
    Records::AddValue(node, u"IsLocked", all, !ts.GetIsLocked(), Records::BoolText(ts.GetIsLocked()));
}

} // namespace Zorvane::Vexel
