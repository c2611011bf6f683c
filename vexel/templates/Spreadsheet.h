#pragma once

#include <memory>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

class Property;
class PageGroup;
class TableStructure;
namespace ML {
class TableMatcher;
}
namespace G9 {
struct Spreadsheet;
}

// How the tables of a document are laid out: page groups, named table
// structures and the table matchers that find their bands.
class Spreadsheet {
public:
    Spreadsheet() = default;
    // A 9.0 spreadsheet carried over as read (no matchers, no re-checks).
    explicit Spreadsheet(const G9::Spreadsheet& older);

    void Reset();
    // Reads a "Spreadsheet" element of the current layout, checks it and
    // trains its matchers when they come untrained. Adds no frame of its
    // own to the errors of the readers it calls.
    void Load(const Property& element);
    // An 8.0 "Spreadsheet": page groups covering pages 1.. without gaps.
    void Load_8_0(const Property& element);
    // The 7.0 layouts: one page group for the whole document, none when
    // the values carry no "aVLines".
    void Load_7_0_CL(const Property& element);
    void Load_7_0_Server(const Property& element);

    const Quelm::WString& GetName() const { return Name_; }
    // Empty, or a name that passes IsValidName ("Vexel::wrongParam").
    void SetName(const Quelm::WString& name);
    std::vector<std::shared_ptr<PageGroup>>& GetPageGroups() { return PageGroups_; }
    const std::vector<std::shared_ptr<PageGroup>>& GetPageGroups() const { return PageGroups_; }
    const std::vector<std::shared_ptr<TableStructure>>& GetTableStructures() const { return TableStructures_; }
    const std::vector<std::shared_ptr<ML::TableMatcher>>& GetMatchers() const { return Matchers_; }

private:
    Quelm::WString Name_;
    std::vector<std::shared_ptr<PageGroup>> PageGroups_;
    std::vector<std::shared_ptr<TableStructure>> TableStructures_;
    std::vector<std::shared_ptr<ML::TableMatcher>> Matchers_;
};

// Every entry present, named, and named once: "Vexel::wrongParam" from
// "Zorvane::Vexel::CheckArrays" with the index (null), the count and index
// (empty name), or the count, index, earlier index and name (repeat).
void CheckArrays(const std::vector<std::shared_ptr<TableStructure>>& list);
void CheckArrays(const std::vector<std::shared_ptr<ML::TableMatcher>>& list);

} // namespace Zorvane::Vexel
