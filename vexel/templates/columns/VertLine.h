#pragma once

#include <cstdint>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

class Property;
class ExProperty;
namespace G8 {
struct VertLine;
}
namespace G9 {
struct VertLine;
}

enum class ColumnType : std::uint32_t { Auto, Text, Skipped };

// One column boundary of a table structure: where the column begins, its
// type, name and default value.
class VertLine {
public:
    void Reset() { *this = VertLine(); }
    // Reads a "Col" element: "X1", "Type", "Name", "DefVal". Errors of one
    // child get the frame "Vexel::wrongFormat" from VertLine::Load; a
    // non-empty DefVal is "Vexel::notImplemented" after all children.
    void Load(const Property& element);
    bool operator==(const VertLine&) const = default;
    // Carried over from the older layouts: 8.0 types 0..2 and 9.0 types
    // 1..3 become auto, text, skipped; any other is "Vexel::inconsistency".
    VertLine& operator=(const G8::VertLine& older);
    VertLine& operator=(const G9::VertLine& older);

    double GetX1() const { return X1_; }
    // 0 to the largest finite double; anything else (NaN included) is
    // "Vexel::outOfRange".
    void SetX1(double x1);
    ColumnType GetType() const { return Type_; }
    void SetType(std::uint32_t type);
    const Quelm::WString& GetName() const { return Name_; }
    void SetName(const Quelm::WString& name) { Name_ = name; }
    const Quelm::WString& GetDefVal() const { return DefVal_; }

private:
    double X1_ = 0.0;
    ColumnType Type_ = ColumnType::Auto;
    Quelm::WString Name_;
    Quelm::WString DefVal_;
};

// Ascending X1.
inline bool VertLineOrder(const VertLine& a, const VertLine& b) { return a.GetX1() < b.GetX1(); }

void StrToProp(const Quelm::WString& text, ColumnType& value);
Quelm::WString PropToStr(ColumnType value);
void PropToStr(const VertLine& line, ExProperty& node, bool all);

} // namespace Zorvane::Vexel
