#pragma once

#include <memory>

namespace Zorvane::Vexel {
class Property;
}

namespace Zorvane::Vexel::G9 {

class Options;
struct Spreadsheet;

// What a "9.0" file holds: at most one unnamed option set and at most one
// unnamed spreadsheet.
struct Template {
    // Checks the "Version" attribute, reads every "Options" and
    // "Spreadsheet" child, then refuses a "DocMatcher"; errors from
    // "Zorvane::Vexel::G9::Template::Load".
    void Load(const Property& root);

    std::shared_ptr<G9::Options> Options;
    std::shared_ptr<G9::Spreadsheet> Spreadsheet;
};

} // namespace Zorvane::Vexel::G9
