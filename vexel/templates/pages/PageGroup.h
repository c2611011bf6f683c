#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vexel/templates/pages/PageRangeProps.h"

namespace Zorvane::Vexel {

class Section;
namespace G9 {
class PageGroupData;
}

// The layout shared by a run of pages: its page-range properties, its
// sections ordered by their upper edges, and whether it is elastic.
class PageGroupData {
public:
    PageGroupData() = default;
    PageGroupData(const PageGroupData&) = default;
    PageGroupData& operator=(const PageGroupData&) = default;
    virtual ~PageGroupData() = default;

    virtual void Reset();
    virtual void PropToStr(ExProperty& node, bool all) const;
    // Reads a "PageGroup" element: "PageRangeProps", every "Table" (a
    // section), "IsElastic"; other names are passed over. Errors of one child
    // get the frame "Vexel::wrongFormat" from PageGroupData::Load. Then the
    // sections are ordered, missing lower edges filled in from the next
    // upper edge, and overlapping or inverted bands refused.
    virtual void Load(const Property& element);
    // The 7.0 layouts: at most one section, from the flat values.
    virtual void Load_7_0_CL(const Property& element);
    virtual void Load_7_0_Server(const Property& element);
    // An 8.0 "PageGroup": its page-range properties and its "Section"
    // children, each band reaching to the next top (skipped ones leave a gap).
    virtual void Load_8_0(const Property& element);
    // A 9.0 page group carried over.
    PageGroupData& operator=(const G9::PageGroupData& older);

    PageRangeProps& GetPageRangeProps() { return PageRangeProps_; }
    const PageRangeProps& GetPageRangeProps() const { return PageRangeProps_; }
    const std::vector<std::shared_ptr<Section>>& GetSections() const { return Sections_; }
    bool GetIsElastic() const { return IsElastic_; }

private:
    PageRangeProps PageRangeProps_;
    std::vector<std::shared_ptr<Section>> Sections_;
    bool IsElastic_ = false;
};

// A page group of a spreadsheet with the pages it covers (from 1;
// LastPage 4294967295 is up to the document's end).
class PageGroup : public PageGroupData {
public:
    void Reset() override;
    void PropToStr(ExProperty& node, bool all) const override;
    // The base reader, then "PageRange" ("n" or "a-b", numbers from 1) and
    // "Scripts" ("Vexel::notImplemented"); errors of those get the frame
    // "Vexel::wrongFormat" from PageGroup::Load.
    void Load(const Property& element) override;
    // Pages 1 to the document's end.
    void Load_7_0_CL(const Property& element) override;
    void Load_7_0_Server(const Property& element) override;
    // Open page ranges allowed: "a-", "-b", "-", and "n" up to the end.
    void Load_8_0(const Property& element) override;
    void SetPages(std::uint32_t first, std::uint32_t last)
    {
        FirstPage_ = first;
        LastPage_ = last;
    }

    std::uint32_t GetFirstPage() const { return FirstPage_; }
    std::uint32_t GetLastPage() const { return LastPage_; }

private:
    std::uint32_t FirstPage_ = 0;
    std::uint32_t LastPage_ = 0;
};

// The layout of one engine page, with the rotation it draws with.
class CSData : public PageGroupData {
public:
    void Reset() override;
    std::int16_t GetRotation() const { return Rotation_; }

private:
    std::int16_t Rotation_ = 0;
};

// By FirstPage, then LastPage.
bool PageGroupOrder(const std::shared_ptr<PageGroup>& a, const std::shared_ptr<PageGroup>& b);

} // namespace Zorvane::Vexel
