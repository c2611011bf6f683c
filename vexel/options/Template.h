#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

class Options;
class Property;
class Spreadsheet;
namespace ML {
class DocMatcher;
}

// A loaded options file: its layout, option sets, spreadsheets and document
// matchers.
class Template {
public:
    enum Kind : std::uint32_t { v7_0_CL = 0, v7_0_Server = 1, v8_0 = 2, v9_0 = 3, v10_0 = 4 };

    Template();
    ~Template();

    // Reads the file into a property tree and loads it by its root element
    // and "Version" attribute. Raises "Vexel::wrongFormat" for another root,
    // a missing "Version" (no data) or another version text (Data1). The
    // older layouts come over into the current records, with the fix-ups of
    // the 7.0 command-line and 8.0 spreadsheets.
    Kind Load(const Quelm::WString& path);
    // Fills the template from a tree; a failure leaves it cleared and passes
    // the error on unchanged.
    Kind Load(const Property& root, std::uint32_t kind);
    void Clear();

    bool HasOptions(const Quelm::WString& name) const;
    // The first set of that name; "Vexel::itemNotFound" (Data1 the name).
    const Options& GetOptions(const Quelm::WString& name) const;

    Kind GetKind() const { return Kind_; }
    bool GetMatchMissingToDefault() const { return MatchMissingToDefault_; }
    const std::vector<std::shared_ptr<Options>>& GetOptionSets() const { return OptionSets_; }
    const std::vector<std::shared_ptr<Spreadsheet>>& GetSpreadsheets() const { return Spreadsheets_; }
    const std::vector<std::shared_ptr<ML::DocMatcher>>& GetDocMatchers() const { return DocMatchers_; }

private:
    void Load_7_0_CL(const Property& root);
    void Load_7_0_Server(const Property& root);
    void Load_8_0(const Property& root);
    void Load_9_0(const Property& root);
    void LoadCurrent(const Property& root);

    Kind Kind_ = v10_0;
    bool MatchMissingToDefault_ = false;
    std::vector<std::shared_ptr<Options>> OptionSets_;
    std::vector<std::shared_ptr<Spreadsheet>> Spreadsheets_;
    std::vector<std::shared_ptr<ML::DocMatcher>> DocMatchers_;
};

// Every entry present and named once (the empty name included):
// "Vexel::wrongParam" from "Zorvane::Vexel::CheckArrays" with the position
// (missing), or the count, later and earlier position and name (repeat).
void CheckArrays(const std::vector<std::shared_ptr<Options>>& list);
void CheckArrays(const std::vector<std::shared_ptr<Spreadsheet>>& list);
void CheckArrays(const std::vector<std::shared_ptr<ML::DocMatcher>>& list);

} // namespace Zorvane::Vexel
