/*
 * Adapts the codec kit's callback interface to streams and raised frames. Each public step calls
 * the kit and turns a bad status into a frame through CheckStatus. While DecompressImage runs, the
 * kit calls back into Read for coded bytes and Output for samples, and Store sorts the samples
 * into colour and opacity. Colour goes straight to the output when a pixel is one byte, and
 * otherwise through a row buffer that FlushRow writes out. Store depends on the channel map and
 * sizes that GetProperties prepares, so no samples can be accepted before it has run.
 */
#include "folian/filters/JpxStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "folian/ErrorCodes.h"
#include "folian/filters/Jp2Kit.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

// Raised frames carry these names with the line numbers passed beside them. The numbers are fixed
// constants that the tests compare, so they must not be adjusted when code moves.
constexpr const char* kStart = "Zorvane::Folian::COS::Filter::JpxStream::DecompressStart";
constexpr const char* kSetProps = "Zorvane::Folian::COS::Filter::JpxStream::SetDecompProperties";
constexpr const char* kGetProps = "Zorvane::Folian::COS::Filter::JpxStream::GetProperties";
constexpr const char* kImage = "Zorvane::Folian::COS::Filter::JpxStream::DecompressImage";
constexpr const char* kEnd = "Zorvane::Folian::COS::Filter::JpxStream::DecompressEnd";

// The output procedure's answer when a sample cannot be stored.
constexpr std::int32_t kOutputFailed = -100;

// A kit status as a frame. The kit's refusal of an image beyond the limits
// is reported as what it is, so that a bomb reads like any other.
void CheckStatus(JP2_Error status, const char* function, int line)
{
    if (status == JP2_ERR_MEMORY)
        Raise(ERR_NOT_ENOUGH_MEMORY, function, line, ToWString(status));
    if (status != JP2_OK)
        Raise(ERR_UNKNOWN, function, line, ToWString(status));
}

} // namespace

JpxStream::JpxStream(IO::StreamPtr input, IO::StreamPtr output) : input_(std::move(input)), output_(std::move(output))
{}

JpxStream::~JpxStream()
{
    if (handle_)
        JP2_Decompress_End(handle_);
}

void* JpxStream::Allocate(std::int32_t size, void*)
{
    // The size is signed: a negative one cast to size_t would become a huge request, so it is
    // answered with null, as zero is.
    return size > 0 ? std::malloc(static_cast<std::size_t>(size)) : nullptr;
}

std::int32_t JpxStream::Free(void* address, void*)
{
    std::free(address);
    return 0;
}

std::int32_t JpxStream::Read(unsigned char* destination, std::uint32_t offset, std::uint32_t count, void* param)
{
    if (!destination || !param)
        return -2;
    auto* self = static_cast<JpxStream*>(param);
    try {
        const std::int64_t size = self->input_->GetSize();
        if (offset >= static_cast<std::uint64_t>(size) || count == 0)
            return 0;
        // The bytes really supplied, so that the kit sees where the data ends.
        const std::int64_t n = std::min<std::int64_t>(
            {size - std::int64_t(offset), std::int64_t(count), std::numeric_limits<std::int32_t>::max()});
        self->input_->GetChars(offset, n, destination);
        return static_cast<std::int32_t>(n);
    } catch (...) {
        // To the kit, a failing input stream looks the same as the end of the data.
        return 0;
    }
}

std::int32_t JpxStream::Output(const unsigned char* samples, std::int16_t component, std::uint32_t row,
                               std::uint32_t firstColumn, std::uint32_t count, void* param)
{
    if (!samples || !param)
        return -3;
    try {
        return static_cast<JpxStream*>(param)->Store(samples, component, row, firstColumn, count);
    } catch (...) {
        return kOutputFailed;
    }
}

std::int32_t JpxStream::Store(const unsigned char* samples, std::int16_t component, std::uint32_t row,
                              std::uint32_t firstColumn, std::uint32_t count)
{
    // Testing firstColumn first keeps width_ - firstColumn from wrapping below zero. With a width
    // of 64 and firstColumn 60, a count of 4 fits and 5 is refused. The channel map is empty until
    // GetProperties fills it, so earlier samples are refused here too.
    if (component < 0 || static_cast<std::uint32_t>(component) >= colourIndex_.size() || !output_ || row >= height_ ||
        firstColumn > width_ || count > width_ - firstColumn)
        return kOutputFailed;
    const std::int32_t place = colourIndex_[static_cast<std::size_t>(component)];
    // A negative place marks an opacity channel. Samples of a dropped channel are still answered
    // with 0, so that the kit carries on, and opacity is not counted in written_.
    if (place < 0) {
        if (component == alphaComponent_ && alpha_)
            alpha_->PutChars(std::int64_t(row) * width_ + firstColumn, samples, count);
        return 0;
    }
    const std::uint64_t d = PixelStride();
    if (d == 1) {
        output_->PutChars(static_cast<std::int64_t>(std::uint64_t(row) * width_ + firstColumn), samples, count);
        written_ += count;
        return 0;
    }
    // A new row number writes out the previous row, so the kit must deliver all colour components
    // of a row before moving on. Returning to an earlier row would start it from zeros and
    // overwrite what was stored.
    if (rowIndex_ != row) {
        FlushRow();
        rowIndex_ = row;
        std::fill(row_.begin(), row_.end(), 0);
    }
    // For RGB the stride is 3: green, place 1, starting at column 2 goes to bytes 7, 10, 13 and so
    // on, leaving the gaps to the other components.
    unsigned char* target = row_.data() + std::uint64_t(firstColumn) * d + std::uint32_t(place);
    for (std::uint32_t i = 0; i < count; ++i, target += d)
        *target = samples[i];
    written_ += count;
    return 0;
}

void JpxStream::FlushRow()
{
    // A rowIndex_ of -1 means that nothing is pending. The position follows from the row number:
    // row 2 of a 64-pixel RGB image starts at byte 384.
    if (rowIndex_ >= 0 && !row_.empty())
        output_->PutChars(rowIndex_ * static_cast<std::int64_t>(row_.size()), row_.data(),
                          static_cast<std::int64_t>(row_.size()));
    rowIndex_ = -1;
}

void JpxStream::SetOutput(IO::StreamPtr output, IO::StreamPtr alpha)
{
    output_ = std::move(output);
    alpha_ = std::move(alpha);
}

void JpxStream::DecompressStart()
{
    if (handle_)
        Raise(ERR_INCONSISTENCY, kStart, 695);
    // The kit keeps this object's address as the callback parameter, so the object must stay where
    // it is until the decompression ends.
    CheckStatus(JP2_Decompress_Start(&handle_, Allocate, nullptr, Free, nullptr, Read, this), kStart, 702);
}

void JpxStream::SetDecompProperties()
{
    if (!handle_)
        Raise(ERR_INCONSISTENCY, kSetProps, 628);
    CheckStatus(JP2_Decompress_SetProp(handle_, JP2_OPT_OUTPUT_PARAM, reinterpret_cast<std::intptr_t>(this)), kSetProps,
                635);
    CheckStatus(JP2_Decompress_SetProp(handle_, JP2_OPT_OUTPUT_FUNC, reinterpret_cast<std::intptr_t>(&Output)),
                kSetProps, 639);
    CheckStatus(JP2_Decompress_SetProp(handle_, JP2_OPT_REDUCE, option16_), kSetProps, 643);
    CheckStatus(JP2_Decompress_SetProp(handle_, JP2_OPT_FULL_PRECISION, option21_), kSetProps, 647);
    CheckStatus(JP2_Decompress_SetProp(handle_, JP2_OPT_ALL_COMPONENTS, 1), kSetProps, 651);
}

bool JpxStream::FindHeaderSize(std::uint32_t& width, std::uint32_t& height)
{
    if (!handle_)
        Raise(ERR_INCONSISTENCY, kGetProps, 711);
    return JP2_Decompress_GetHeaderSize(handle_, &width, &height) == JP2_OK;
}

void JpxStream::GetProperties()
{
    if (!handle_)
        Raise(ERR_INCONSISTENCY, kGetProps, 711);
    std::uint64_t value = 0;
    CheckStatus(JP2_Decompress_GetProp(handle_, JP2_PROP_COMPONENTS, &value, 0, 0), kGetProps, 718);
    components_ = static_cast<std::uint32_t>(value);
    CheckStatus(JP2_Decompress_GetProp(handle_, JP2_PROP_COLORSPACE, &value, 0, 0), kGetProps, 723);
    colorSpace_ = static_cast<std::uint32_t>(value);
    CheckStatus(JP2_Decompress_GetICC(handle_, &iccAddress_, &iccLength_), kGetProps, 728);
    switch (colorSpace_) {
    case 11:
    case 21:
    case 31:
    case 41:
    case 51:
    case 61: {
        const JP2_Error status = JP2_Decompress_GetPalette(handle_, &palette_);
        CheckStatus(status, kGetProps, 743);
        if (!palette_)
            Raise(ERR_UNKNOWN, kGetProps, 748);
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, kGetProps, 762);
    }
    default:
        break;
    }
    palette_ = nullptr;
    // Height, depth and sign are asked for component 0 alone and taken to hold for the whole
    // image.
    componentIndex_ = 0;
    lastComponent_ = static_cast<std::int32_t>(components_) - 1;
    CheckStatus(JP2_Decompress_GetProp(handle_, JP2_PROP_WIDTH, &value, 0, 0), kGetProps, 770);
    width_ = static_cast<std::uint32_t>(value);
    CheckStatus(JP2_Decompress_GetProp(handle_, JP2_PROP_HEIGHT, &value, 0, componentIndex_), kGetProps, 774);
    height_ = static_cast<std::uint32_t>(value);
    CheckStatus(JP2_Decompress_GetProp(handle_, JP2_PROP_BITS, &value, 0, componentIndex_), kGetProps, 778);
    bits_ = static_cast<std::uint32_t>(value);
    CheckStatus(JP2_Decompress_GetProp(handle_, JP2_PROP_SIGNED, &componentProperty5_, 0, componentIndex_), kGetProps,
                782);

    // Which components are opacity: the first becomes the alpha channel.
    // An image made of opacity channels only shows them as its colour.
    colourIndex_.assign(components_, -1);
    std::vector<std::uint64_t> types(components_, 0);
    for (std::uint32_t c = 0; c < components_; ++c)
        CheckStatus(JP2_Decompress_GetProp(handle_, JP2_PROP_CHANNEL_TYPE, &types[c], 0, static_cast<std::int16_t>(c)),
                    kGetProps, 787);
    // Type 0 is colour. Types 0, 0, 0, 1 give places 0, 1, 2, -1 with component 3 as alpha; types
    // 1, 1 contain no colour, so both get places and there is no alpha.
    const bool anyColour = std::find(types.begin(), types.end(), 0) != types.end();
    colourComponents_ = 0;
    alphaComponent_ = -1;
    for (std::uint32_t c = 0; c < components_; ++c) {
        if (types[c] == 0 || !anyColour) {
            colourIndex_[c] = static_cast<std::int32_t>(colourComponents_++);
        } else if (alphaComponent_ < 0) {
            alphaComponent_ = static_cast<std::int32_t>(c);
            alphaPremultiplied_ = types[c] == 2;
        }
    }
    // Copied because the address points into memory of the kit, while ICCProfile() is answered
    // from this object.
    if (iccAddress_ && iccLength_ > 0)
        icc_.assign(reinterpret_cast<const char*>(iccAddress_), static_cast<std::size_t>(iccLength_));
    // Must follow the loop above, since PixelStride depends on the colour count: three 8-bit
    // colours give (24 + 7) / 8 = 3 bytes, or 192 for a row of 64 pixels.
    row_.assign(static_cast<std::size_t>(PixelStride()) * width_, 0);
}

void JpxStream::DecompressImage()
{
    if (!handle_)
        Raise(ERR_INCONSISTENCY, kImage, 793);
    rowIndex_ = -1;
    // All samples arrive through Output during this call. No later row follows the last one to
    // push it out, hence the flush after it; a failed status raises before that.
    CheckStatus(JP2_Decompress_Image(handle_), kImage, 800);
    // The output is sized for the whole image before decoding, so the last
    // row fits as the others did.
    FlushRow();
}

void JpxStream::DecompressEnd()
{
    if (!handle_)
        Raise(ERR_INCONSISTENCY, kEnd, 809);
    CheckStatus(JP2_Decompress_End(handle_), kEnd, 816);
    // Cleared so that the destructor does not end the same decompression a second time.
    handle_ = nullptr;
}

std::string JpxStream::GetColorSpace() const { return ColorSpaceName(colorSpace_); }

std::string JpxStream::ColorSpaceName(std::uint32_t code)
{
    switch (code) {
    case JP2_CS_GRAY:
        return "DeviceGray";
    case JP2_CS_RGB:
        return "DeviceRGB";
    case JP2_CS_ICC:
        return "ICCBased";
    case JP2_CS_CMYK:
        return "DeviceCMYK";
    default:
        Raise(ERR_IMG_UNRECOGNIZED_FORMAT, "Zorvane::Folian::COS::Filter::JpxStream::GetColorSpace", 539,
              ToWString(code));
    }
    return {};
}

} // namespace Zorvane::Folian::COS::Filter
