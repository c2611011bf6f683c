#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vexel/ml/table/YMatcher.h"

namespace Zorvane::Vexel::ML {

// Where a spreadsheet's table lies on a page: four page-band matchers
// (page header, section top, section bottom, page footer) kept in one
// common state.
class TableMatcher : public Matcher {
public:
    enum Band : std::int32_t { pageHeader, sectionTop, sectionBottom, pageFooter, bandCount };

    TableMatcher();

    void Reset() override;
    void Save(ExProperty& parent, bool finalize, bool full, Quelm::ProgressSink* sink = nullptr) const override;
    void Load(const Property& section, Quelm::ProgressSink* sink = nullptr) override;

    // The bands' common state; "Vexel::inconsistency" when they differ.
    std::int32_t GetState() const;
    void SetState(std::int32_t state);
    // The four bands in parallel.
    void Train(Quelm::ProgressSink* sink);
    // All table matchers of a spreadsheet in parallel; any failure sets all
    // back to untrained and raises the frames of the last one caught.
    static void Train(const std::vector<std::shared_ptr<TableMatcher>>& matchers);

    const YMatcher& GetBand(Band band) const { return Bands_[band]; }
    YMatcher& GetBand(Band band) { return Bands_[band]; }

private:
    std::array<YMatcher, bandCount> Bands_;
};

} // namespace Zorvane::Vexel::ML
