#pragma once

#include <cstdint>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

class Property;
class ExProperty;

enum class HLsCalcMode : std::uint32_t { Std, VG, KeyCol };

// How the row boundaries of a table are found.
class HLsCalcParams {
public:
    // Reads "Mode", "KeyColNo" (unchecked here) and "Shift"; errors of one
    // child get the frame "Vexel::wrongFormat" from HLsCalcParams::Load.
    void Load(const Property& element);
    bool operator==(const HLsCalcParams&) const = default;

    HLsCalcMode GetMode() const { return Mode_; }
    void SetMode(std::uint32_t mode);
    std::uint32_t GetKeyColNo() const { return KeyColNo_; }
    // No check: the table structure tests it against its columns.
    void SetKeyColNo(std::uint32_t keyColNo) { KeyColNo_ = keyColNo; }
    double GetShift() const { return Shift_; }
    // 0 to the largest finite double, else "Vexel::outOfRange".
    void SetShift(double shift);

private:
    HLsCalcMode Mode_ = HLsCalcMode::Std;
    std::uint32_t KeyColNo_ = 0;
    double Shift_ = 0.0;
};

void StrToProp(const Quelm::WString& text, HLsCalcMode& value);
Quelm::WString PropToStr(HLsCalcMode value);
void PropToStr(const HLsCalcParams& params, ExProperty& node, bool all);

} // namespace Zorvane::Vexel
