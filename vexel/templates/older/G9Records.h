#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Vexel {
class Property;
}

// Records of "9.0" files, kept only while one file is read. Value children
// with children of their own are refused; other names are passed over;
// every error of one child gets the reader's "Vexel::wrongFormat" frame.
namespace Zorvane::Vexel::G9 {

// One column boundary; ColumnType 1, 2 or 3.
struct VertLine {
    void Reset() { *this = VertLine(); }
    void Load(const Property& element);
    // 0 to the largest double, else "Vexel::outOfRange" (NaN too).
    void SetPos(double pos);

    double Pos = 0.0;
    std::int32_t ColumnType = 1;
    Quelm::WString ColumnName;
};

struct TableStructure {
    void Reset() { *this = TableStructure(); }
    // After the children: lines present, ordered, distinct, the first at 0;
    // a key column beyond them is refused in mode 2, reset to 0 otherwise.
    void Load(const Property& element);
    void SetName(const Quelm::WString& name);
    void SetHorLinesShift(double shift);

    Quelm::WString Name;
    std::vector<VertLine> VertLines;
    std::int32_t HorLinesCalcMode = 0;
    std::uint32_t HorLinesCalcKeyColumn = 0;
    double HorLinesShift = 0.0;
};

// A band of a page. Without a TableStructureName the element is read once
// more as the section's own table structure.
struct Section {
    Section();
    void Reset();
    void Load(const Property& element);
    void SetPosTop(double top);
    void SetPosBottom(double bottom);
    double GetPosTop() const { return PosTop; }

    Quelm::WString TableStructureName;
    double PosTop = -1.0;
    double PosBottom = 0.0;
    std::shared_ptr<G9::TableStructure> TableStructure;
};

// Page-range settings; SplitMode 1..5.
struct PageRangePropsBase {
    // Stores the defaults, then reads the children of `element` itself.
    void Load(const Property& element);
    void SetHeaderPos(double v);
    void SetFooterPos(double v);
    void SetEvenPagesShift(double v);

    bool UseHeader = false;
    bool UseFooter = false;
    bool KeepFirstHeader = false;
    bool KeepLastFooter = false;
    double HeaderPos = 12.0;
    double FooterPos = 12.0;
    double EvenPagesShift = 0.0;
    std::int32_t SplitMode = 1;
};

class PageGroupData {
public:
    virtual ~PageGroupData() = default;
    virtual void Reset();
    // Sections ordered by top, refused when a top lies inside the band
    // before it; missing bottoms filled in from the next top.
    virtual void Load(const Property& element);

    PageRangePropsBase PageRangeProps;
    std::vector<std::shared_ptr<Section>> Sections;
    bool IsElastic = false;
};

class PageGroup : public PageGroupData {
public:
    void Reset() override;
    // The base reader, then "PageRange" ("n" or "a-b", from 1).
    void Load(const Property& element) override;

    std::uint32_t FirstPage = 0;
    std::uint32_t LastPage = 0;
};

struct Spreadsheet {
    void Reset();
    // At least one page group; ranges ordered and disjoint; at most one
    // elastic group; named table structures with distinct names.
    void Load(const Property& element);
    void SetName(const Quelm::WString& name);

    Quelm::WString Name;
    std::vector<std::shared_ptr<PageGroup>> PageGroups;
    std::vector<std::shared_ptr<G9::TableStructure>> TableStructures;
};

} // namespace Zorvane::Vexel::G9
