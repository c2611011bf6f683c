#pragma once

#include <cstdint>
#include <vector>

#include "quelm/Types.h"
#include "vexel/templates/columns/HLsCalcParams.h"
#include "vexel/templates/columns/VertLine.h"

namespace Zorvane::Vexel {

namespace G8 {
struct Section;
}
namespace G9 {
struct TableStructure;
}

enum class BandMode : std::uint32_t { CutAll, KeepMain, CutMain };
// When text that crosses a vertical line is split at it (page-range
// properties use the same codes).
enum class SplitMode : std::uint32_t { Never, Always, BetweenWords, IfMoreThan1Space, IfMoreThan2Spaces };

// The columns of one table: its vertical lines (sorted, the first at 0), how
// its rows are found, its header and footer bands and its split rule.
class TableStructure {
public:
    void Reset() { *this = TableStructure(); }
    // Reads a "TS" element. Errors of one child get the frame
    // "Vexel::wrongFormat" from TableStructure::Load; then the lines are
    // checked: at least one, no two at one position, the first at 0, and
    // the key column among them in mode keyCol (reset to 0 otherwise).
    void Load(const Property& element);
    // The 7.0 layouts: lines from "aVLines" (none without it), typed by
    // "aVLineTypes" in sorted order. Errors pass through unchanged.
    void Load_7_0_CL(const Property& element);
    void Load_7_0_Server(const Property& element);
    // Carried over from an 8.0 section (lines as given, no checks) and from
    // a 9.0 table structure (the name copied unchecked).
    TableStructure& operator=(const G8::Section& older);
    TableStructure& operator=(const G9::TableStructure& older);
    // Header and footer modes count only where their offset is not 0.
    bool operator==(const TableStructure& other) const;

    // "Vexel::inconsistency" without lines.
    bool IsSkipped() const;

    const Quelm::WString& GetName() const { return Name_; }
    // Empty, or a name that passes IsValidName ("Vexel::wrongParam").
    void SetName(const Quelm::WString& name);
    const std::vector<VertLine>& GetVertLines() const { return VertLines_; }
    const HLsCalcParams& GetHLsCalcParams() const { return HLsCalcParams_; }
    double GetHeaderOffset() const { return HeaderOffset_; }
    void SetHeaderOffset(double offset); // 0 to the largest double
    BandMode GetHeaderMode() const { return HeaderMode_; }
    void SetHeaderMode(std::uint32_t mode);
    double GetFooterOffset() const { return FooterOffset_; }
    void SetFooterOffset(double offset); // minus the largest double to 0
    BandMode GetFooterMode() const { return FooterMode_; }
    void SetFooterMode(std::uint32_t mode);
    SplitMode GetSplitMode() const { return SplitMode_; }
    void SetSplitMode(std::uint32_t mode);
    bool GetIsLocked() const { return IsLocked_; }

private:
    void Load_7_0(const Property& element, const char* function);

    Quelm::WString Name_;
    std::vector<VertLine> VertLines_;
    HLsCalcParams HLsCalcParams_;
    double HeaderOffset_ = 0.0;
    BandMode HeaderMode_ = BandMode::CutAll;
    double FooterOffset_ = 0.0;
    BandMode FooterMode_ = BandMode::CutAll;
    SplitMode SplitMode_ = SplitMode::Never;
    bool IsLocked_ = false;
};

void StrToProp(const Quelm::WString& text, BandMode& value);
void StrToProp(const Quelm::WString& text, SplitMode& value);
Quelm::WString PropToStr(BandMode value);
Quelm::WString PropToStr(SplitMode value);
void PropToStr(const TableStructure& ts, ExProperty& node, bool all);

// Integers separated by runs of U+0020 only; a word that is no whole
// integer is "Vexel::wrongFormat" from StrToArr.
void StrToArr(const Quelm::WString& text, std::vector<std::int32_t>& numbers);

} // namespace Zorvane::Vexel
