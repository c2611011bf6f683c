#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Vexel::ML {

// The fields of a colon list, taken from the front. Split at every ":",
// empty fields kept, nothing trimmed.
class ColonList {
public:
    explicit ColonList(const Quelm::WString& text);

    std::size_t Left() const { return fields_.size() - pos_; }
    std::size_t Size() const { return fields_.size(); }
    const Quelm::WString& Take() { return fields_[pos_++]; }
    // The rest, joined again with ":", and consumed.
    Quelm::WString TakeRest();

    // Empty reads as 0 (or the default); others must be whole numbers in
    // the classic locale, or the base library's parser raises.
    double TakeDouble(double empty = 0);
    std::int32_t TakeInt(std::int32_t empty = 0);
    bool TakeBool(bool empty = false);

private:
    std::vector<Quelm::WString> fields_;
    std::size_t pos_ = 0;
};

Quelm::WString JoinColons(const std::vector<Quelm::WString>& fields);

// 15 significant digits; empty for 0 unless full.
Quelm::WString DoubleField(double value, bool full);
// The stream default of sample items: 6 significant digits, general
// notation; empty for 0 unless full.
Quelm::WString ShortDoubleField(double value, bool full);

} // namespace Zorvane::Vexel::ML
