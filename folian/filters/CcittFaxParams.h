#pragma once

#include <cstdint>

namespace Zorvane::Folian::COS::Filter {

// The CCITT fax decode parameters ("DecodeParms" of CCITTFaxDecode) as
// plain values, with the defaults that stand when an entry is absent.
struct CcittFaxParams {
    // Below 0: Group 4 (every row two-dimensional); 0: one-dimensional
    // Group 3; above 0: Group 3 where a tag bit chooses each row's coding.
    std::int32_t K = 0;
    bool EndOfLine = false;
    bool EncodedByteAlign = false;
    std::int32_t Columns = 1728;
    std::int32_t Rows = 0;
    bool EndOfBlock = true;
    bool BlackIs1 = false;
};

} // namespace Zorvane::Folian::COS::Filter
