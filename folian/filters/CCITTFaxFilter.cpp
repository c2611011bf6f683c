/*
 * Converts between CCITT fax data and packed 1-bit rows, translating PDF dictionary entries to and
 * from the codec's CcittFaxParams. Decoding gathers the parameters and image entries, resolving
 * references through the document, checks them, and then runs the codec into an output picked by
 * the size of the image. Encoding checks the data size, inverts a copy of the rows, and builds a
 * dictionary from the settings the codec reports. Both directions assign the caller's data only
 * after the codec has returned, so an error raised earlier leaves it as it was.
 */
#include "folian/filters/CCITTFaxFilter.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/filters/CcittFaxCodec.h"
#include "folian/filters/FilterOutput.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kCCITTFaxDecode = "Zorvane::Folian::COS::Filter::CCITTFaxDecode";

// Clamps instead of casting, so a huge number in the file cannot wrap into a plausible one:
// 4294967297 becomes 2147483647, where a cast would give 1.
std::int32_t ToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Returns Width or Height within 1..2147483647. The three numbers go into the raised frame, so
// that an absent entry, a wrong kind and a value below 1 can be told apart for each of the two
// sizes.
std::int32_t ImageSize(const Object& stream, std::string_view key, std::string_view abbreviation, DocPtr doc,
                       int absentLine, int kindLine, int valueLine)
{
    const ObjectPtr value = FindImageEntry(stream, key, abbreviation, doc);
    if (!value)
        Raise(ERR_PDF_OBJECT_DAMAGED, kCCITTFaxDecode, absentLine);
    if (value->IsNotNumber())
        Raise(ERR_PDF_SYNTAX, kCCITTFaxDecode, kindLine, ToWString(static_cast<int>(value->Kind)));
    const std::int64_t size = value->ToInt();
    // Tested on the 64-bit value, so the error reports the number as read and not a clamped one.
    if (size < 1)
        Raise(ERR_PDF_OBJECT_DAMAGED, kCCITTFaxDecode, valueLine, ToWString(static_cast<long long>(size)));
    return ToInt32(size);
}

ObjectPtr Number(std::int64_t value) { return std::make_shared<Object>(static_cast<long long>(value)); }

} // namespace

void CCITTFaxDecode(std::string& data, Object& stream, const ObjectPtr& params, DocPtr doc)
{
    CcittFaxParams values;
    // Clamping keeps the sign of K, which selects the scheme in PDF: negative for Group 4, zero
    // for one-dimensional and positive for mixed Group 3.
    values.K = ToInt32(GetIntParam(params, "K", 0, doc));
    values.EndOfLine = GetBoolParam(params, "EndOfLine", false, doc);
    values.EncodedByteAlign = GetBoolParam(params, "EncodedByteAlign", false, doc);
    // The unclamped value is kept as well, because the range check below must judge and report
    // what the file says.
    const std::int64_t columns = GetIntParam(params, "Columns", 1728, doc);
    values.Columns = ToInt32(columns);
    values.Rows = ToInt32(GetIntParam(params, "Rows", 0, doc));
    values.EndOfBlock = GetBoolParam(params, "EndOfBlock", true, doc);
    values.BlackIs1 = GetBoolParam(params, "BlackIs1", false, doc);

    const std::int32_t width = ImageSize(stream, "Width", "W", doc, 1308, 1316, 1324);
    const std::int32_t height = ImageSize(stream, "Height", "H", doc, 1335, 1343, 1351);
    // -1 means that no entry has settled the depth yet; the only other value it takes is 1.
    int bits = -1;
    // Checked before the mask, so a depth of 8 is refused even when ImageMask is true.
    if (const ObjectPtr bpc = FindImageEntry(stream, "BitsPerComponent", "BPC", doc)) {
        if (bpc->IsNotNumber())
            Raise(ERR_PDF_SYNTAX, kCCITTFaxDecode, 1369, ToWString(static_cast<int>(bpc->Kind)));
        const std::int64_t value = bpc->ToInt();
        if (value != 1)
            Raise(ERR_IMG_UNRECOGNIZED_FORMAT, kCCITTFaxDecode, 1376, ToWString(static_cast<long long>(value)));
        bits = 1;
    }
    if (const ObjectPtr mask = FindImageEntry(stream, "ImageMask", "IM", doc)) {
        if (!mask->IsBoolean())
            Raise(ERR_PDF_SYNTAX, kCCITTFaxDecode, 1395, ToWString(static_cast<int>(mask->Kind)));
        // A false mask leaves the depth alone: it passes beside BitsPerComponent 1 and fails below
        // when it stands by itself.
        if (mask->ToBoolean())
            bits = 1;
    }
    if (bits == -1)
        Raise(ERR_PDF_STREAM_CORRUPTED, kCCITTFaxDecode, 1410);
    // The fax codecs size their line buffers by Columns, which the file
    // decides; a row wider than any scan is refused here.
    if (columns < 1 || columns > Quelm::GetLimits().ccittColumns)
        Raise(ERR_PDF_OBJECT_DAMAGED, kCCITTFaxDecode, 1414, ToWString(static_cast<long long>(columns)));

    const auto decode = [&](FilterOutput& out) {
        return DecodeCcittFax(reinterpret_cast<const unsigned char*>(data.data()), data.size(), values, width,
                              height, out);
    };
    // The rows go straight into the string that becomes the data, unless
    // the block the codec asks for (rows of Width or of Columns, whichever
    // is wider) is beyond the scratch buffer's ceiling, which then refuses it
    // as before.
    const std::uint64_t widest = std::uint64_t(std::max<std::int64_t>(width, columns));
    // Rows are rounded up to whole bytes. For Width 8, Columns 1728 and Height 8 the block is 216
    // * 8 = 1728 bytes.
    const std::uint64_t block = (widest + 7) / 8 * std::uint64_t(height);
    if (block <= Quelm::GetLimits().scratchBufferCeiling) {
        StringOutput out;
        const std::size_t written = decode(out);
        // The codec reads from data until decode returns, so data may be replaced only now.
        data = out.Take(written);
        return;
    }
    ScratchOutput out;
    const std::size_t written = decode(out);
    data = out.Copy(written);
}

void CCITTFaxEncode(std::string& data, ObjectPtr& params, std::uint32_t width, std::uint32_t height,
                    std::uint8_t bitsPerComponent)
{
    const std::uint64_t bits = std::uint64_t(width) * bitsPerComponent;
    // Divides instead of multiplying so that the test cannot overflow itself; height 0 is excluded
    // first because it would be the divisor.
    if (height != 0 && bits > std::numeric_limits<std::uint64_t>::max() / 8 / height)
        Raise(ERR_PDF_OBJECT_DAMAGED, "Zorvane::Folian::COS::Filter::CCITTFaxEncode", 1146);
    // Counts bits without row padding. Width 9 and height 2 need 18 bits, so 3 bytes pass,
    // although padded rows take 4; that shortfall is left to the codec to refuse.
    if (std::uint64_t(data.size()) * 8 < bits * height)
        Raise(ERR_PDF_OBJECT_DAMAGED, "Zorvane::Folian::COS::Filter::CCITTFaxEncode", 1146);
    // PDF's 0 for black becomes the codec's 1 for black; the caller's bytes
    // stay as they are until the code is there.
    std::string rows = data;
    for (char& byte : rows)
        byte = static_cast<char>(~static_cast<unsigned char>(byte));
    CcittFaxParams used;
    {
        ScratchOutput out;
        // The codec replaces rows with the code and records the settings it used in used.
        EncodeCcittFax(rows, width, height, out, used);
    }
    // Writes just the settings that differ from the defaults CCITTFaxDecode falls back to.
    // BlackIs1 is left out because its default, 0 for black, is what the caller's rows had before
    // the inversion.
    auto dictionary = std::make_shared<Object>(ObjectKind::Dictionary);
    if (used.K != 0)
        dictionary->Entries.Set("K", Number(used.K));
    if (used.Columns != 1728)
        dictionary->Entries.Set("Columns", Number(used.Columns));
    if (used.Rows != 0)
        dictionary->Entries.Set("Rows", Number(used.Rows));
    if (used.EndOfLine)
        dictionary->Entries.Set("EndOfLine", std::make_shared<Object>(true));
    if (used.EncodedByteAlign)
        dictionary->Entries.Set("EncodedByteAlign", std::make_shared<Object>(true));
    if (!used.EndOfBlock)
        dictionary->Entries.Set("EndOfBlock", std::make_shared<Object>(false));
    // Both results are handed over last, after every step that can raise.
    data = std::move(rows);
    params = std::move(dictionary);
}

} // namespace Zorvane::Folian::COS::Filter
