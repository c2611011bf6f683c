/*
 * Prepares image samples and masks in three independent functions that share one pattern: the
 * arguments are checked first, and the converters of Samples.h then unpack the packed samples.
 * Resampling is a single converter call over the whole region. The colour-key mask compares raw
 * integer samples row by row, while deblending takes each row through doubles and packs it again.
 * The checks are ordered, since later ones divide by or subtract from values that earlier ones
 * proved non-zero.
 */
#include "folian/dal/colors/ImageMasks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "folian/ErrorCodes.h"
#include "folian/dal/colors/Samples.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

// These names go to Raise with a number for the failed check and, for many checks, the offending
// values. The tests match the same strings, so a renamed function needs both places changed.
constexpr const char* kResample = "Zorvane::Folian::DAL::Helpers::ResampleAndDecodeImage";
constexpr const char* kColorKey = "Zorvane::Folian::DAL::Helpers::GenerateColorKeyMask";
constexpr const char* kDeblend = "Zorvane::Folian::DAL::Helpers::DecodeAndDeblend";

// Later code leans on this list: the shift for the largest sample value and the choice between one
// and two bytes per sample both assume at most 16 bits.
bool IsDepth(std::uint8_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// Widened to 64 bits before the negation, because the lowest 32-bit value, -2147483648, has no
// positive counterpart in 32 bits.
std::uint64_t Magnitude(std::int32_t stride) { return stride < 0 ? -static_cast<std::int64_t>(stride) : stride; }

// Takes a copy, so the caller's pairs keep their direction for decoding while the result serves as
// a clamping range: {1, 0} becomes {0, 1}.
std::vector<double> Ordered(std::vector<double> pairs)
{
    // Written as i + 1 < size because size - 1 would wrap around for an empty vector.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] > pairs[i + 1])
            std::swap(pairs[i], pairs[i + 1]);
    return pairs;
}

} // namespace

void ResampleAndDecodeImage(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t regionWidth,
                            std::uint32_t regionHeight, const std::vector<double>& decode, std::uint8_t bits,
                            std::uint32_t sourceStride, const std::uint8_t* source, std::size_t sourceSize,
                            std::uint32_t destinationStride, std::uint8_t* destination, std::size_t destinationSize)
{
    if (!decode.empty() && decode.size() != 2)
        Raise(ERR_WRONG_PARAM, kResample, 39, ToWString(static_cast<std::uint64_t>(decode.size())));
    if (!IsDepth(bits))
        Raise(ERR_WRONG_PARAM, kResample, 41, ToWString(bits));
    if (!source || sourceWidth == 0 || sourceHeight == 0)
        Raise(ERR_WRONG_PARAM, kResample, 43);
    if (regionWidth == 0 || regionWidth > sourceWidth)
        Raise(ERR_WRONG_PARAM, kResample, 45, ToWString(regionWidth));
    if (regionHeight == 0 || regionHeight > sourceHeight)
        Raise(ERR_WRONG_PARAM, kResample, 47, ToWString(regionHeight));
    if (!destination)
        Raise(ERR_WRONG_PARAM, kResample, 49);
    // Dividing avoids the overflow that regionWidth * regionHeight could bring, and regionWidth is
    // known to be non-zero here. With a width of 4, 9 bytes count as 2 rows.
    if (destinationSize / regionWidth < regionHeight)
        Raise(ERR_SMALL_BUFFER, kResample, 51, ToWString(static_cast<std::uint64_t>(destinationSize)));
    // Both strides are narrowed to signed 32 bits for the converter, where a larger value would
    // turn negative.
    if (sourceStride > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        destinationStride > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        Raise(ERR_WRONG_PARAM, kResample, 54);
    const bool plain = decode.empty() || (decode[0] == 0 && decode[1] == 1);
    SamplesIntToInt(sourceWidth, sourceHeight, 0, regionWidth, 0, regionHeight, 1,
                    plain ? std::vector<double>() : decode, bits, static_cast<std::int32_t>(sourceStride), source,
                    sourceSize, 8, static_cast<std::int32_t>(destinationStride), destination, destinationSize);
}

// Works one row at a time through a small buffer, so the extra memory grows with the region's
// width and not with its height.
void GenerateColorKeyMask(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t regionWidth,
                          std::uint32_t regionHeight, std::uint8_t components, std::uint8_t bits,
                          std::int32_t sourceStride, const std::uint8_t* source, std::size_t sourceSize,
                          const std::vector<std::uint16_t>& colorKey, std::int32_t destinationStride,
                          std::uint8_t* destination, std::size_t destinationSize)
{
    if (sourceWidth == 0)
        Raise(ERR_WRONG_PARAM, kColorKey, 68, u"0");
    if (sourceHeight == 0)
        Raise(ERR_WRONG_PARAM, kColorKey, 70, u"0");
    if (regionWidth == 0 || regionWidth > sourceWidth)
        Raise(ERR_WRONG_PARAM, kColorKey, 72, ToWString(regionWidth));
    if (regionHeight == 0 || regionHeight > sourceHeight)
        Raise(ERR_WRONG_PARAM, kColorKey, 74, ToWString(regionHeight));
    if (components == 0)
        Raise(ERR_WRONG_PARAM, kColorKey, 76, u"0");
    if (!IsDepth(bits))
        Raise(ERR_WRONG_PARAM, kColorKey, 78, ToWString(bits));
    // Measured on the full source width even for a crop, since a stride has to step over the whole
    // source row.
    const std::uint64_t rowBytes = GetRowSize(sourceWidth, components, bits);
    // A stride of 0 serves a single row only.
    if ((sourceStride != 0 && Magnitude(sourceStride) < rowBytes) || (sourceStride == 0 && regionHeight > 1))
        Raise(ERR_WRONG_PARAM, kColorKey, 82, ToWString(sourceStride));
    if (!source)
        Raise(ERR_WRONG_PARAM, kColorKey, 84);
    if (colorKey.size() != 2u * components)
        Raise(ERR_WRONG_PARAM, kColorKey, 86, ToWString(static_cast<std::uint64_t>(colorKey.size())),
              ToWString(components));
    if ((destinationStride != 0 && Magnitude(destinationStride) < regionWidth) ||
        (destinationStride == 0 && regionHeight > 1))
        Raise(ERR_WRONG_PARAM, kColorKey, 90, ToWString(destinationStride));
    if (!destination)
        Raise(ERR_WRONG_PARAM, kColorKey, 92);
    // The last row needs only its pixels, not a full stride: 4 rows of 4 pixels at stride 6 take 3
    // * 6 + 4 = 22 bytes. The height is at least 1 here, so the subtraction cannot wrap, and
    // Magnitude makes the product 64 bits wide.
    if (destinationSize < (regionHeight - 1) * Magnitude(destinationStride) + regionWidth)
        Raise(ERR_SMALL_BUFFER, kColorKey, 94, ToWString(static_cast<std::uint64_t>(destinationSize)));
    // Keys are compared with undecoded samples, so the depth bounds them: 255 for 8 bits, 1 for 1
    // bit.
    const std::uint32_t maxValue = (1u << bits) - 1;
    for (std::uint16_t key : colorKey)
        if (key > maxValue)
            Raise(ERR_WRONG_PARAM, kColorKey, 98, ToWString(static_cast<unsigned>(key)), ToWString(maxValue));

    // Sample values one per output sample of 8 or 16 bits, row by row.
    const std::uint8_t wide = bits == 16 ? 16 : 8;
    const std::uint64_t values = std::uint64_t(regionWidth) * components;
    std::vector<std::uint8_t> row(values * (wide / 8));
    for (std::uint32_t y = 0; y < regionHeight; ++y) {
        // Only the size of the stride counts: row y begins y * |stride| bytes after source,
        // whatever the sign.
        const std::uint64_t start = y * Magnitude(sourceStride);
        // Compared before subtracting, as the unsigned difference would wrap for a row past the
        // end. With 2 bytes at stride 2, row 0 has 2 left and row 1 has 0; the call then gets
        // source itself with size 0, so no pointer beyond the data is formed.
        const std::size_t left = start < sourceSize ? sourceSize - start : 0;
        // Each row is passed as an image of height 1, so there is no next row for the stride to
        // reach and capping it at INT32_MAX does no harm.
        SamplesIntExactlyToInt8(sourceWidth, 1, 0, regionWidth, 0, 1, components, {}, bits,
                                static_cast<std::int32_t>(std::min<std::uint64_t>(rowBytes, INT32_MAX)),
                                left ? source + start : source, left, wide, static_cast<std::int32_t>(row.size()),
                                row.data(), row.size());
        std::uint8_t* out = destination + y * Magnitude(destinationStride);
        for (std::uint32_t x = 0; x < regionWidth; ++x) {
            bool inside = true;
            // The first component outside its range settles the pixel, and the rest are not looked
            // at.
            for (std::uint8_t c = 0; c < components && inside; ++c) {
                const std::uint64_t q = std::uint64_t(x) * components + c;
                // Samples of 16 bits lie high byte first: 0x01, 0x00 is 256. q counts samples,
                // hence the 2 * q for bytes.
                const std::uint32_t sample = wide == 16 ? (std::uint32_t(row[2 * q]) << 8) | row[2 * q + 1] : row[q];
                // Both ends belong to the range. A pair whose low end exceeds its high end matches
                // no sample, so its pixels come out as 255.
                inside = colorKey[2 * c] <= sample && sample <= colorKey[2 * c + 1];
            }
            out[x] = inside ? 0 : 255;
        }
    }
}

// Undoes blended = matte + a * (colour - matte) for each component, with a taken from the mask
// sample of the same pixel. That is why the mask must have the image's exact width and height.
void DecodeAndDeblend(std::uint32_t width, std::uint32_t height, std::uint8_t components,
                      const std::vector<double>& decode, const std::vector<double>& matte, std::uint8_t bits,
                      const std::uint8_t* image, std::size_t imageSize, std::uint32_t maskWidth,
                      std::uint32_t maskHeight, const std::vector<double>& maskDecode, std::uint8_t maskBits,
                      const std::uint8_t* mask, std::size_t maskSize, std::uint8_t* output, std::size_t outputSize)
{
    if (width == 0 || height == 0 || components == 0)
        Raise(ERR_WRONG_PARAM, kDeblend, 131);
    if (!decode.empty() && decode.size() != 2u * components)
        Raise(ERR_WRONG_PARAM, kDeblend, 133, ToWString(static_cast<std::uint64_t>(decode.size())),
              ToWString(components));
    if (matte.size() != components)
        Raise(ERR_WRONG_PARAM, kDeblend, 136, ToWString(static_cast<std::uint64_t>(matte.size())),
              ToWString(components));
    // The negated form refuses NaN as well, which m < 0 || m > 1 would let through.
    for (double m : matte)
        if (!(m >= 0 && m <= 1))
            Raise(ERR_WRONG_PARAM, kDeblend, 140, ToWString(m));
    if (!IsDepth(bits))
        Raise(ERR_WRONG_PARAM, kDeblend, 142, ToWString(bits));
    if (!image)
        Raise(ERR_WRONG_PARAM, kDeblend, 144);
    if (maskWidth != width)
        Raise(ERR_WRONG_PARAM, kDeblend, 146, ToWString(maskWidth), ToWString(width));
    if (maskHeight != height)
        Raise(ERR_WRONG_PARAM, kDeblend, 148, ToWString(maskHeight), ToWString(height));
    if (!maskDecode.empty() && maskDecode.size() != 2)
        Raise(ERR_WRONG_PARAM, kDeblend, 150, ToWString(static_cast<std::uint64_t>(maskDecode.size())));
    if (!IsDepth(maskBits))
        Raise(ERR_WRONG_PARAM, kDeblend, 152, ToWString(maskBits));
    if (!mask || !output)
        Raise(ERR_WRONG_PARAM, kDeblend, 154);
    const std::uint64_t rowBytes = GetRowSize(width, components, bits);
    if (outputSize / rowBytes < height)
        Raise(ERR_SMALL_BUFFER, kDeblend, 157, ToWString(static_cast<std::uint64_t>(outputSize)));
    // The row size doubles as the signed 32-bit stride for reading the image and writing the
    // output.
    if (rowBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        Raise(ERR_WRONG_PARAM, kDeblend, 159);

    // Decoded values are clamped to their ordered Decode pairs.
    const std::vector<double> imageDecode = decode.empty() ? std::vector<double>() : decode;
    // Decoding keeps the pair's direction while clamping needs a low and a high end, so the two
    // are kept apart.
    const std::vector<double> imageRange = decode.empty() ? std::vector<double>() : Ordered(decode);
    const std::vector<double> alphaDecode = maskDecode.empty() ? std::vector<double>() : maskDecode;
    const std::vector<double> alphaRange = maskDecode.empty() ? std::vector<double>() : Ordered(maskDecode);
    const std::uint64_t values = std::uint64_t(width) * components;
    const auto maskStride = static_cast<std::int32_t>(GetRowSize(width, 1, maskBits));
    // One row of each, overwritten for every y.
    std::vector<double> row(values), alpha(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        SamplesIntToDouble(width, height, 0, width, y, 1, components, imageDecode, imageRange, bits,
                           static_cast<std::int32_t>(rowBytes), image, imageSize, row.data(), row.size());
        SamplesIntToDouble(width, height, 0, width, y, 1, 1, alphaDecode, alphaRange, maskBits, maskStride, mask,
                           maskSize, alpha.data(), alpha.size());
        for (std::uint32_t x = 0; x < width; ++x) {
            // A mask Decode such as [0 2] can yield more than 1, which would make 1 - a negative.
            const double a = std::min(alpha[x], 1.0);
            for (std::uint8_t c = 0; c < components; ++c) {
                double& v = row[std::uint64_t(x) * components + c];
                // At zero alpha only the matte is left in the sample and the division below is
                // impossible. NaN takes this branch too.
                if (!(a > 0)) {
                    v = 0;
                    continue;
                }
                // The matte's share of the blended value, and so the value a colour of 0 blends
                // to; a colour of 1 blends to low + a.
                const double low = matte[c] * (1 - a);
                // Clamping to those two ends keeps the result within 0 to 1. For matte 1 and a =
                // 0.5, low is 0.5: a sample of 0.75 gives 0.5, and one of 0.3 is raised to 0.5 and
                // gives 0.
                v = (std::min(std::max(v, low), low + a) - low) / a;
            }
        }
        SamplesDoubleToInt(width, 1, components, {}, row.data(), row.size(), bits,
                           static_cast<std::int32_t>(rowBytes), output + y * rowBytes, rowBytes);
    }
}

} // namespace Zorvane::Folian::DAL::Helpers
