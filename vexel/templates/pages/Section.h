#pragma once

#include <memory>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

class Property;
class ExProperty;
class TableStructure;
namespace G9 {
struct Section;
}

// The band of a section; Y2 = 0 means no lower edge. X1 and X2 keep these
// defaults in every section the current files give.
struct SectionRect {
    double X1 = -1.0;
    double Y1 = -1.0;
    double X2 = 0.0;
    double Y2 = 0.0;
    bool operator==(const SectionRect&) const = default;
};

// One horizontal band of a page holding one table, whose structure it names
// (TSName) or embeds (TS, never null).
class Section {
public:
    Section();
    // (-1, min)-(0, max); "Vexel::wrongParam" for a top below 0 (Data1 top)
    // or a top not below the bottom (Data1 bottom).
    Section(double top, double bottom);
    // A 9.0 section: its name, edges and own table structure (named or not).
    explicit Section(const G9::Section& older);

    void Reset();
    // Reads a "Table" element of a page group: exactly one of "TSName" and
    // "TS" ("Vexel::wrongFormat", Data1 "1" for both, "0" for neither, the
    // section unchanged), "Rect", "Y1IsACutOff", "Y2IsACutOff". Errors of one
    // child get the frame "Vexel::wrongFormat" from Section::Load; then the
    // band is checked.
    void Load(const Property& element);

    const Quelm::WString& GetTSName() const { return TSName_; }
    std::shared_ptr<TableStructure> GetTableStructure() const { return TS_; }
    SectionRect& GetRect() { return Rect_; }
    const SectionRect& GetRect() const { return Rect_; }
    bool GetY1IsACutOff() const { return Y1IsACutOff_; }
    bool GetY2IsACutOff() const { return Y2IsACutOff_; }

private:
    Quelm::WString TSName_;
    std::shared_ptr<TableStructure> TS_;
    SectionRect Rect_;
    bool Y1IsACutOff_ = false;
    bool Y2IsACutOff_ = false;
};

// Ascending upper edge.
bool SectionTopOrder(const std::shared_ptr<Section>& a, const std::shared_ptr<Section>& b);

void PropToStr(const Section& section, ExProperty& node, bool all);

} // namespace Zorvane::Vexel
