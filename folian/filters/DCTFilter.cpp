/*
 * Joins a stream's dictionary to the JPEG codec. Decoding first turns the entries into plain
 * values, then runs the codec into a separate output, and replaces the caller's string last;
 * encoding follows the same path without a dictionary.
 */
#include "folian/filters/DCTFilter.h"

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/filters/DCTCodec.h"
#include "folian/filters/FilterOutput.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kDCTDecode = "Zorvane::Folian::COS::Filter::DCTDecode";

// Line numbers to raise with, one for each way a dimension can fail; the braces at the calls fill
// them in this order.
struct DimensionLines {
    int missing;
    int notNumber;
    int belowOne;
};

std::int64_t ReadDimension(const Object& stream, std::string_view key, std::string_view abbreviation,
                           const DimensionLines& lines, DocPtr doc)
{
    const ObjectPtr value = FindImageEntry(stream, key, abbreviation, doc);
    if (!value)
        Raise(ERR_PDF_OBJECT_DAMAGED, kDCTDecode, lines.missing);
    if (!value->IsNumber())
        Raise(ERR_PDF_SYNTAX, kDCTDecode, lines.notNumber);
    const std::int64_t number = value->ToInt();
    if (number < 1)
        Raise(ERR_PDF_OBJECT_DAMAGED, kDCTDecode, lines.belowOne);
    return number;
}

} // namespace

void DCTDecode(std::string& data, Object& stream, const ObjectPtr& params, DocPtr doc)
{
    DCTDecodeParams values;
    values.Width = ReadDimension(stream, "Width", "W", {194, 202, 210}, doc);
    values.Height = ReadDimension(stream, "Height", "H", {221, 229, 237}, doc);
    // -1 stands for "no entry has settled it". ImageMask true overrides an 8 read before it, while
    // ImageMask false changes nothing, so false without BitsPerComponent still ends at 293.
    int precision = -1;
    if (const ObjectPtr bits = FindImageEntry(stream, "BitsPerComponent", "BPC", doc)) {
        if (!bits->IsNumber())
            Raise(ERR_PDF_SYNTAX, kDCTDecode, 255);
        if (bits->ToInt() != 8)
            Raise(ERR_IMG_UNRECOGNIZED_FORMAT, kDCTDecode, 261);
        precision = 8;
    }
    if (const ObjectPtr mask = FindImageEntry(stream, "ImageMask", "IM", doc)) {
        if (!mask->IsBoolean())
            Raise(ERR_PDF_SYNTAX, kDCTDecode, 280);
        if (mask->ToBoolean())
            precision = 1;
    }
    if (precision < 0)
        Raise(ERR_PDF_STREAM_CORRUPTED, kDCTDecode, 293);
    values.Precision = precision;
    // A wrong type is only noted here; DecodeDCT raises for it. A null entry counts as absent and
    // leaves the flag true.
    if (const ObjectPtr transform = FindParam(params, "ColorTransform", doc))
        values.ColorTransformIsNumber = transform->IsNumber();

    // The size is known before the first row: the pixels go straight into
    // the string that becomes the data.
    StringOutput out;
    const std::size_t written =
        DecodeDCT(reinterpret_cast<const unsigned char*>(data.data()), data.size(), values, out);
    data = out.Take(written);
}

void DCTEncode(std::string& data, std::uint32_t width, std::uint32_t height, std::uint8_t bitsPerComponent,
               const std::string& colorSpace, std::int32_t quality)
{
    DCTEncodeParams values;
    values.Width = width;
    values.Height = height;
    values.BitsPerComponent = bitsPerComponent;
    values.ColorSpace = colorSpace;
    values.Quality = quality;
    ScratchOutput out;
    const std::size_t written = EncodeDCT(reinterpret_cast<const unsigned char*>(data.data()), data.size(), values, out);
    // Copies out of the scratch output before it goes out of scope; the input string is
    // overwritten only once encoding has finished.
    data.assign(reinterpret_cast<const char*>(out.Data()), written);
}

} // namespace Zorvane::Folian::COS::Filter
