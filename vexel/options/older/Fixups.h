#pragma once

namespace Zorvane::Vexel {

class Spreadsheet;

// Older layouts keep some table settings in the page-range properties of
// each group; these move them into the table structures of the group's
// sections and reset the page-range fields. Failures are raised from
// "Zorvane::Vexel::Template::Load".

// The split mode (7.0 command line and 8.0).
void FixSplitMode(Spreadsheet& sheet);
// The header and footer lines (8.0, before the split mode). A section
// without a lower edge (Y2 = 0) reaches down without bound; a footer line
// that falls in such a section cannot be placed and is refused.
void FixHeaderFooter(Spreadsheet& sheet);

} // namespace Zorvane::Vexel
