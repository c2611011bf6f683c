#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/content/ContentOperator.h"

namespace Zorvane::Folian::ADP::Content {

// A whole inline image (BI, its entries, ID, the data, EI), its data
// already decoded to samples. Full and abbreviated keys are read; it is
// written back with abbreviated keys in a fixed order and unencoded data.
class Operator_BI_ID_EI final : public Operator, public DrawingOperator {
    PLOTMERE_CONTENT_CLASS(Operator_BI_ID_EI, kBI_ID_EI);

    // The bytes width × height samples take (rows padded to whole bytes),
    // in 64 bits, after checking the fields against each other: a size and
    // bits per component that describe an image, data at least that long,
    // and an indexed lookup of at least (hival + 1) × base components bytes.
    // Every reader of `data` goes through it, since the stored fields are
    // the low bits of what the file said. `components` is the sample count
    // of a colour space given by resource name (0: from the fields).
    // Raises "Folian::ERR_PDF_OBJECT_DAMAGED" when the fields disagree.
    std::int64_t GetExpectedDataSize(std::int32_t components = 0) const;

    std::uint8_t bitsPerComponent = 1;
    std::string colorSpaceName;
    Memory::SwapablePtr<ADP::ColorSpace> colorSpace;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::vector<double> decode;
    bool imageMask = false;
    std::string intent;
    bool interpolate = false;
    std::string data;
};

// Paints a named XObject of the resources.
class Operator_Do final : public Operator, public DrawingOperator {
    PLOTMERE_CONTENT_CLASS(Operator_Do, kDo);
    std::string xobjectName;
};

} // namespace Zorvane::Folian::ADP::Content
