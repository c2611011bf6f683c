#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "folian/cos/Document.h"
#include "folian/cos/Object.h"

// The write-back check of a family of typed classes: their written objects
// spliced into a copy of the file as an appended update, the copy checked
// by qpdf --check, and every written object's value, as qpdf --json=2 reads
// it, compared with the original's under the family's named rules (a rule
// module in folian/adp/testing/ over json_compare.py). Nothing here can
// pass by skipping: a tool that is missing or fails, a copy qpdf cannot
// read, an object it does not report, an empty list, all are failures.

namespace Zorvane::Folian::ADP::Testing {

using WrittenObjects = std::vector<std::pair<COS::ObjID, COS::ObjectPtr>>;

struct CopyComparison {
    // Each failure as a line to report: qpdf's check, the comparison's run,
    // a "NUMBER diff PATH OURS THEIRS" line, an object changed unlisted or
    // not reported.
    std::vector<std::string> Failures;
    // Objects equal as written, and those equal under rules.
    long Equal = 0, ByRules = 0;
    // How many objects each rule explained.
    std::map<std::string, long> Rules;
};

// Writes the spliced copy of `original` to `copy` and judges it; `rules` is
// the rule module's file name in folian/adp/testing/ (e.g. "leaf_rules.py").
// The copy must check clean, or, when the original has qpdf's warnings
// (`originalClean` false), without errors.
CopyComparison CheckWrittenCopy(const std::filesystem::path& original, const std::filesystem::path& copy,
                                COS::Document& file, const WrittenObjects& written, const std::string& rules,
                                bool originalClean = true);

} // namespace Zorvane::Folian::ADP::Testing
