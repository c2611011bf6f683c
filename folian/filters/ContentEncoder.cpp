/*
 * Compresses the unfiltered inline images of a content stream on their way to the next consumer.
 * Consume validates the image entries, picks a filter from the version, the options and the exact
 * data size, and works on a copy of the operator; Encode then runs the filter and rewrites the
 * filter entries of the dictionary. Consume may call Encode twice, first to compress and then for
 * ASCII85, so the second call finds the entry of the first and wraps it. The numbers given to
 * Raise are fixed identifiers that the tests compare, so they must stay when code moves.
 */
#include "folian/filters/ContentEncoder.h"

#include <cstddef>
#include <limits>
#include <string_view>

#include "folian/ErrorCodes.h"
#include "folian/cos/Names.h"
#include "folian/cos/Object.h"
#include "folian/filters/ASCIIFilters.h"
#include "folian/filters/CCITTFaxFilter.h"
#include "folian/filters/DCTFilter.h"
#include "folian/filters/FlateFilter.h"
#include "folian/filters/LZWFilter.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::COS::Content {

namespace {

constexpr const char* kConsume = "Zorvane::Folian::COS::Content::Encoder::Consume";
constexpr const char* kEncode = "Zorvane::Folian::COS::Content::Encoder::Encode";

// Lies outside the filter codes 0 to 6. Encode would refuse it as an unknown code, so Consume
// tests for it before calling.
constexpr std::int32_t kNoEncoding = -1;

// A non-negative number that fits the 32-bit sizes of Encode.
std::int32_t GetSize(const ObjectPtr& value, int missingLine, int notNumberLine, int rangeLine)
{
    if (!value)
        Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, missingLine);
    if (value->IsNotNumber())
        Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, notNumberLine);
    const std::int64_t number = value->ToInt();
    // Tested in 64 bits before the cast: 4294967297 is 2^32 + 1 and would narrow to a plausible
    // width of 1.
    if (number < 0 || number > std::numeric_limits<std::int32_t>::max())
        Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, rangeLine);
    return static_cast<std::int32_t>(number);
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view candidate : names)
        if (name == candidate)
            return true;
    return false;
}

// Components per pixel of the colour spaces that DCT takes; 0 for others.
int DCTComponents(const std::string& colorSpace)
{
    if (IsOneOf(colorSpace, {"DeviceGray", "CalGray", "G"}))
        return 1;
    if (IsOneOf(colorSpace, {"DeviceRGB", "CalRGB", "RGB"}))
        return 3;
    if (IsOneOf(colorSpace, {"DeviceCMYK", "CalCMYK", "CMYK"}))
        return 4;
    // Indexed, Lab and ICCBased spaces end here, which leaves Consume with its lossless choice.
    return 0;
}

// True when the data holds exactly rowBytes x height bytes. CCITT and DCT
// take the image's rows whole: short data would be refused or padded and
// long data cut, so either would change the bytes on a round trip.
bool HoldsExactly(std::size_t size, std::uint64_t rowBytes, std::uint64_t height)
{
    // Besides refusing images without samples, this keeps a zero height out of the division below.
    if (rowBytes == 0 || height == 0)
        return false;
    // Dividing first keeps the product from wrapping, where a huge image could otherwise match a
    // small size.
    if (rowBytes > std::numeric_limits<std::uint64_t>::max() / height)
        return false;
    return rowBytes * height == size;
}

} // namespace

Encoder::Encoder(int minorVersion, const InlineImageEncodeOptions& options, Consumer& next)
    : minorVersion_(minorVersion), options_(options), next_(next)
{
}

Encoder::~Encoder() = default;

bool Encoder::Consume(const Operator& op)
{
    if (!op.IsInlineImage())
        return next_.Consume(op);
    if (op.Operands.size() != 2)
        Raise(ERR_WRONG_PARAM, kConsume, 44);
    if (!op.Operands[0] || op.Operands[0]->IsNotDictionary())
        Raise(ERR_WRONG_PARAM, kConsume, 48);
    if (!op.Operands[1] || op.Operands[1]->IsNotString())
        Raise(ERR_WRONG_PARAM, kConsume, 52);
    const Dictionary& entries = op.Operands[0]->Entries;
    // Comes before the entries are validated, so an image that needs no work passes even with
    // entries that would be refused below.
    if (op.Operands[1]->Text.empty() || entries.GetAny("F", "Filter"))
        return next_.Consume(op);

    const std::int32_t width = GetSize(entries.GetAny("Width", "W"), 79, 83, 88);
    const std::int32_t height = GetSize(entries.GetAny("Height", "H"), 98, 102, 107);

    bool mask = false;
    if (const ObjectPtr imageMask = entries.GetAny("ImageMask", "IM")) {
        if (!imageMask->IsBoolean())
            Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 119);
        mask = imageMask->ToBoolean();
    }

    // The default serves masks alone: an image without the entry raises below, and a mask that
    // does state a depth keeps the stated value.
    std::int32_t bitsPerComponent = 1;
    if (const ObjectPtr bpc = entries.GetAny("BitsPerComponent", "BPC")) {
        if (bpc->IsNotNumber())
            Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 144);
        const std::int64_t value = bpc->ToInt();
        if (value != 1 && value != 2 && value != 4 && value != 8 && value != 16)
            Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 149);
        // Checked after the list of depths, so 3 bits is damage in any version while 16 bits is
        // merely unsupported before PDF 1.5.
        if (value == 16 && minorVersion_ < 5)
            Raise(ERR_PDF_UNSUPPORTED_FEATURE, kConsume, 153);
        bitsPerComponent = static_cast<std::int32_t>(value);
    } else if (!mask) {
        Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 137);
    }

    // Masks have no colour space and so an empty name.
    std::string colorSpace;
    const ObjectPtr space = entries.GetAny("ColorSpace", "CS");
    if (mask) {
        if (space)
            Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 173);
    } else {
        if (!space)
            Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 166);
        if (space->IsName()) {
            colorSpace = space->Text;
        } else if (space->IsArray()) {
            if (space->Elements.Empty())
                Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 184);
            if (!space->Elements[0] || space->Elements[0]->IsNotName())
                Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 191);
            // The family name is enough to count components: an array that starts with /CalRGB
            // gives 3. The rest of the array is not examined.
            colorSpace = space->Elements[0]->Text;
        } else {
            Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 198);
        }
        if (!IsColorSpaceName(colorSpace))
            Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 205, ToWString(colorSpace));
    }

    const std::size_t size = op.Operands[1]->Text.size();
    std::int32_t lossless = kNoEncoding;
    // Encode refuses Flate below PDF 1.2, so the version already decides here.
    if (options_.Mode == 0 || options_.Mode == 1)
        lossless = minorVersion_ >= 2 ? kFlate : kLZW;

    // The branches below replace this choice when the data size fits, except that KeepBilevel
    // drops it outright. A 9 x 2 bilevel image needs (9 + 7) / 8 = 2 bytes per row, 4 in all; with
    // 3 bytes it keeps the lossless choice, or stays unencoded in mode 2. CalGray at 1 bit does
    // not count as bilevel here.
    std::int32_t code = lossless;
    if (bitsPerComponent == 1 && (colorSpace == "DeviceGray" || colorSpace == "G")) {
        // The bilevel rule holds whatever the mode.
        if (options_.KeepBilevel != 0)
            code = kNoEncoding;
        else if (HoldsExactly(size, (static_cast<std::uint64_t>(width) + 7) / 8, static_cast<std::uint64_t>(height)))
            code = kCCITTFax;
    } else if (options_.Mode == 1 && bitsPerComponent == 8) {
        // An RGB image of 4 x 2 pixels must hold 4 * 3 * 2 = 24 bytes to become DCT.
        const int components = DCTComponents(colorSpace);
        if (components != 0 &&
            HoldsExactly(size, static_cast<std::uint64_t>(width) * components, static_cast<std::uint64_t>(height)))
            code = kDCT;
    }

    // Encode writes through the operand pointers, so the copy needs objects of its own or the
    // caller's image would change.
    Operator copy(op);
    if (code != kNoEncoding)
        Encode(copy, code, true, width, height, bitsPerComponent, colorSpace);
    // Comes second because Encode records a new filter in front: DCT followed by ASCII85 reads
    // [/A85 /DCT]. The zeros are ignored, as the ASCII85 case uses no image sizes.
    if (options_.ASCII85)
        Encode(copy, kASCII85, false, 0, 0, 0, std::string());
    return next_.Consume(copy);
}

void Encoder::Encode(Operator& op, std::int32_t code, bool isImage, std::int32_t width, std::int32_t height,
                     std::int32_t bitsPerComponent, const std::string& colorSpace) const
{
    // Repeated from Consume because Encode is public and can be called directly.
    if (op.Operands.size() != 2)
        Raise(ERR_WRONG_PARAM, kEncode, 270);
    if (!op.Operands[0] || op.Operands[0]->IsNotDictionary())
        Raise(ERR_WRONG_PARAM, kEncode, 274);
    if (!op.Operands[1] || op.Operands[1]->IsNotString())
        Raise(ERR_WRONG_PARAM, kEncode, 278);
    // Returns before the code and the entries are looked at, so even an unknown code raises
    // nothing for empty data.
    if (op.Operands[1]->Text.empty())
        return;

    // Encoded and recorded on copies, committed together at the end, so
    // that a refusal of the dictionary never leaves encoded data behind an
    // entry that does not name its filter.
    std::string data = op.Operands[1]->Text;
    // Handed to the CCITT encoder alone; for the other filters it stays empty and a null object
    // takes its place after the switch.
    ObjectPtr newParams;
    const char* name = nullptr;
    const auto checkImage = [&](int flagLine) {
        if (!isImage)
            Raise(ERR_INCONSISTENCY, kEncode, flagLine);
        // The casts in the CCITT and DCT cases rely on these bounds: a width of -8 would become
        // 4294967288 and 256 bits would become 0.
        if (width < 0 || height < 0 || bitsPerComponent < 1 || bitsPerComponent > 255)
            Raise(ERR_WRONG_PARAM, kEncode, 338);
    };
    switch (code) {
    case kASCIIHex:
        Filter::ASCIIHexEncode(data);
        name = "AHx";
        break;
    case kASCII85:
        Filter::ASCII85Encode(data);
        name = "A85";
        break;
    case kLZW:
        Filter::LZWEncode(data);
        name = "LZW";
        break;
    case kFlate:
        if (minorVersion_ <= 1)
            Raise(ERR_PDF_UNSUPPORTED_FEATURE, kEncode, 310);
        Filter::FlateEncode(data);
        name = "Fl";
        break;
    case kRunLength:
        Filter::RunLengthEncode(data);
        name = "RL";
        break;
    case kCCITTFax:
        checkImage(326);
        Filter::CCITTFaxEncode(data, newParams, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                               static_cast<std::uint8_t>(bitsPerComponent));
        name = "CCF";
        break;
    case kDCT:
        checkImage(334);
        Filter::DCTEncode(data, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                          static_cast<std::uint8_t>(bitsPerComponent), colorSpace, options_.Quality);
        name = "DCT";
        break;
    default:
        Raise(ERR_WRONG_PARAM, kEncode, 342);
    }
    if (!newParams)
        newParams = MakeNull();
    else if (newParams->IsNotDictionary())
        Raise(ERR_INCONSISTENCY, kEncode, 350);

    // One "F" and one "DP" from here on. Where a dictionary holds more than
    // one spelling, the entry that comes first is the one every reader
    // takes, so that one is kept and the others go.
    Dictionary entries = op.Operands[0]->Entries;
    // Read before the erasing, while GetAny can still see which spelling comes first. Setting an
    // existing F keeps its position; an image with just the long key gets F at the end.
    const ObjectPtr filter = entries.GetAny("F", "Filter");
    if (filter) {
        entries.Erase("Filter");
        entries.Set("F", filter);
    }
    ObjectPtr params = entries.GetAny("DP", "DecodeParms", "DecodeParams");
    entries.Erase("DecodeParms");
    entries.Erase("DecodeParams");
    if (params)
        entries.Set("DP", params);
    // A null entry describes no parameters, the same as none.
    if (params && params->IsNull())
        params.reset();

    ObjectPtr newName = MakeNameObject(name);
    if (!filter) {
        // Setting DP below would silently drop these parameters, so they are refused instead.
        if (params)
            Raise(ERR_PDF_OBJECT_DAMAGED, kEncode, 392);
        entries.Set("F", newName);
        entries.Set("DP", newParams);
    } else if (filter->IsName()) {
        if (params && params->IsNotDictionary())
            Raise(ERR_PDF_OBJECT_DAMAGED, kEncode, 406);
        // Readers undo filters in array order, so the one applied last stands first. The old
        // parameters move to index 1 along with their filter, with a null there if it had none.
        auto filters = std::make_shared<Object>(ObjectKind::Array);
        filters->Elements.PushBack(newName);
        filters->Elements.PushBack(filter);
        auto paramList = std::make_shared<Object>(ObjectKind::Array);
        paramList->Elements.PushBack(newParams);
        paramList->Elements.PushBack(params ? params : MakeNull());
        entries.Set("F", filters);
        entries.Set("DP", paramList);
    } else if (filter->IsArray()) {
        if (params) {
            if (!params->IsArray())
                Raise(ERR_PDF_OBJECT_DAMAGED, kEncode, 437);
            if (params->Elements.Size() != filter->Elements.Size())
                Raise(ERR_PDF_OBJECT_DAMAGED, kEncode, 441);
        } else {
            // One null per existing filter gives both arrays the same length before each grows by
            // one at the front.
            params = std::make_shared<Object>(ObjectKind::Array);
            for (std::size_t i = 0; i < filter->Elements.Size(); ++i)
                params->Elements.PushBack(MakeNull());
            entries.Set("DP", params);
        }
        // These change the array objects in place, so they come after the last check that can
        // raise.
        filter->Elements.Insert(newName);
        params->Elements.Insert(newParams);
    } else {
        Raise(ERR_PDF_OBJECT_DAMAGED, kEncode, 450);
    }

    op.Operands[0]->Entries = std::move(entries);
    op.Operands[1]->Text = std::move(data);
}

} // namespace Zorvane::Folian::COS::Content
