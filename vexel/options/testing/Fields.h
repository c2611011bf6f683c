#pragma once

#include <string>
#include <vector>

#include "vexel/options/Options.h"

namespace Zorvane::Vexel::Testing {

// The names of the fields in which two option records differ, the
// sub-records' fields as "OCR.Mode" and so on: one comparison for every
// test that expects a record field by field.
inline std::vector<std::string> DifferentFields(const Options& a, const Options& b)
{
    std::vector<std::string> out;
    if (a.GetName() != b.GetName())
        out.push_back("Name");
#define VEXEL_DIFF(K, ...) \
    if (!(a.Get##K() == b.Get##K())) \
        out.push_back(#K);
#define VEXEL_DIFF_T(T, K, ...) VEXEL_DIFF(K)
#define VEXEL_DIFF_NONE(...)
    VEXEL_OPTIONS_KEYS(VEXEL_DIFF, VEXEL_DIFF, VEXEL_DIFF_T, VEXEL_DIFF_T, VEXEL_DIFF_T, VEXEL_DIFF, VEXEL_DIFF_NONE)
#undef VEXEL_DIFF
#define VEXEL_DIFF(K, ...) \
    if (!(sa.Get##K() == sb.Get##K())) \
        out.push_back(prefix + #K);
#define VEXEL_SUB(SUB, KEYS) \
    { \
        const std::string prefix = #SUB "."; \
        const auto& sa = a.Get##SUB(); \
        const auto& sb = b.Get##SUB(); \
        KEYS; \
    }
    VEXEL_SUB(OCR, VEXEL_OCR_KEYS(VEXEL_DIFF, VEXEL_DIFF, VEXEL_DIFF_T, VEXEL_DIFF_T, VEXEL_DIFF_T, VEXEL_DIFF))
    VEXEL_SUB(R2V, VEXEL_R2V_KEYS(VEXEL_DIFF, VEXEL_DIFF, VEXEL_DIFF_T, VEXEL_DIFF_T, VEXEL_DIFF_T))
    VEXEL_SUB(Spreadsheet, VEXEL_SPREADSHEET_KEYS(VEXEL_DIFF, VEXEL_DIFF, VEXEL_DIFF_T, VEXEL_DIFF_T, VEXEL_DIFF_T))
    VEXEL_SUB(XML, VEXEL_XML_KEYS(VEXEL_DIFF, VEXEL_DIFF, VEXEL_DIFF_T, VEXEL_DIFF_T, VEXEL_DIFF_T))
#undef VEXEL_DIFF
#undef VEXEL_DIFF_T
#undef VEXEL_DIFF_NONE
#undef VEXEL_SUB
    return out;
}

} // namespace Zorvane::Vexel::Testing
