#pragma once

#include <cstdint>

#include "vexel/templates/columns/TableStructure.h"

namespace Zorvane::Vexel {

namespace G8 {
struct PageRangePropsBase;
}
namespace G9 {
struct PageRangePropsBase;
}

// The settings one group of pages applies to all its pages.
class PageRangeProps {
public:
    void Reset() { *this = PageRangeProps(); }
    // Reads a "PageRangeProps" element; errors of one child get the frame
    // "Vexel::wrongFormat" from PageRangeProps::Load.
    void Load(const Property& element);
    // The 7.0 values: "YHLine1", "YHLine2", and on the command line
    // "XShiftEvenPages" and "iVLinesSplit"; stored without range tests.
    void Load_7_0_CL(const Property& element);
    void Load_7_0_Server(const Property& element);
    bool operator==(const PageRangeProps&) const = default;
    PageRangeProps& operator=(const G8::PageRangePropsBase& older);
    // Split codes 1..5 become 0..4, else "Vexel::inconsistency".
    PageRangeProps& operator=(const G9::PageRangePropsBase& older);

    bool GetUseHeader() const { return UseHeader_; }
    void SetUseHeader(bool v) { UseHeader_ = v; }
    bool GetUseFooter() const { return UseFooter_; }
    void SetUseFooter(bool v) { UseFooter_ = v; }
    bool GetKeepFirstHeader() const { return KeepFirstHeader_; }
    void SetKeepFirstHeader(bool v) { KeepFirstHeader_ = v; }
    bool GetKeepLastFooter() const { return KeepLastFooter_; }
    void SetKeepLastFooter(bool v) { KeepLastFooter_ = v; }
    double GetHeaderPos() const { return HeaderPos_; }
    void SetHeaderPos(double v); // 0 to the largest double
    double GetFooterPos() const { return FooterPos_; }
    void SetFooterPos(double v); // 0 to the largest double
    double GetEvenPagesShift() const { return EvenPagesShift_; }
    void SetEvenPagesShift(double v); // -200 to 200
    SplitMode GetSplitMode() const { return SplitMode_; }
    void SetSplitMode(std::uint32_t v); // at most 4

private:
    bool UseHeader_ = false;
    bool UseFooter_ = false;
    bool KeepFirstHeader_ = false;
    bool KeepLastFooter_ = false;
    double HeaderPos_ = 12.0;
    double FooterPos_ = 12.0;
    double EvenPagesShift_ = 0.0;
    SplitMode SplitMode_ = SplitMode::Never;
};

void PropToStr(const PageRangeProps& props, ExProperty& node, bool all);

} // namespace Zorvane::Vexel
