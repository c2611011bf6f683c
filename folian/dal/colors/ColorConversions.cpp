/*
 * Turns colours and images from one profile's space into another's with lcms2, and holds the
 * colorant and tint rules the converters share. The one-colour functions and GetColorArray scale
 * and clip their results into 0..1, while GetColors leaves lcms2's own ranges. OneColorTransforms
 * and KeptTransforms keep transforms in lists guarded by a mutex and searched by profile handle.
 * ConvertImageByTable uses GetColors to fill a table of packed target pixels and then converts the
 * image by copying entries out of it.
 */
#include "folian/dal/colors/ColorConversions.h"

#include <cstring>
#include <type_traits>

#include "folian/ErrorCodes.h"
#include "folian/dal/colors/Samples.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL {

namespace {

constexpr const char* kColors = "Zorvane::Folian::DAL::GetColors";
constexpr const char* kColorArray = "Zorvane::Folian::DAL::GetColorArray";

cmsHTRANSFORM MakeTransform(cmsHPROFILE source, cmsUInt32Number from, cmsHPROFILE target, cmsUInt32Number to)
{
    return cmsCreateTransform(source, from, target, to, INTENT_RELATIVE_COLORIMETRIC, 0);
}

// Components per pixel and the divisor into 0..1 of a profile's space.
bool Channels(cmsHPROFILE profile, int& channels, double& divisor)
{
    switch (cmsGetColorSpace(profile)) {
    case cmsSigCmykData:
        channels = 4;
        // lcms2's floating-point CMYK runs from 0 to 100, so a value of 55 becomes 0.55.
        divisor = 100;
        return true;
    case cmsSigGrayData:
        channels = 1;
        divisor = 1;
        return true;
    case cmsSigLabData:
    case cmsSigRgbData:
        channels = 3;
        divisor = 1;
        return true;
    default:
        return false;
    }
}

// The target format of a one-colour conversion and the divisor of its
// values into 0..1.
struct OneColorFormat {
    const char* function;
    int k;
    cmsUInt32Number format;
    double d;
};
constexpr OneColorFormat kGrayColor{"Zorvane::Folian::DAL::GetGrayColor", 1, TYPE_GRAY_DBL, 1};
constexpr OneColorFormat kRGBColor{"Zorvane::Folian::DAL::GetRGBColor", 3, TYPE_RGB_DBL, 1};
constexpr OneColorFormat kCMYKColor{"Zorvane::Folian::DAL::GetCMYKColor", 4, TYPE_CMYK_DBL, 100};

void CheckOneColor(const OneColorFormat& f, cmsHPROFILE source, const double* components, cmsHPROFILE target)
{
    if (!source || !components || !target)
        Raise(ERR_WRONG_PARAM, f.function, 49);
}

cmsHTRANSFORM MakeOneColorTransform(const OneColorFormat& f, cmsHPROFILE source, cmsHPROFILE target)
{
    // The source format follows the profile, but the target format is fixed by the function
    // called, so a target profile of another colour model is refused by lcms2 and ends in the
    // error below.
    cmsHTRANSFORM transform = MakeTransform(source, GetLCMSFormat(source, false), target, f.format);
    if (!transform)
        Raise(ERR_WRONG_PARAM, f.function, 53);
    return transform;
}

// The output must already hold f.k values, since lcms2 writes one whole pixel through the raw
// pointer.
void RunOneColor(const OneColorFormat& f, cmsHTRANSFORM transform, const double* components,
                 std::vector<double>& output)
{
    cmsDoTransform(transform, components, output.data(), 1);
    for (double& v : output)
        v = Clip(v / f.d, 0, 1);
}

void OneColor(const OneColorFormat& f, cmsHPROFILE source, const double* components, cmsHPROFILE target,
              std::vector<double>& output)
{
    CheckOneColor(f, source, components, target);
    output.assign(f.k, 0.0);
    TransformHandle transform(MakeOneColorTransform(f, source, target));
    RunOneColor(f, transform.Get(), components, output);
}

const OneColorFormat& FormatOfModel(std::int32_t model)
{
    return model == 20 ? kGrayColor : model == 30 ? kRGBColor : kCMYKColor;
}

} // namespace

// Equal bounds are allowed and give that bound. A NaN x fails both comparisons and comes back as
// NaN.
double Clip(double x, double low, double high)
{
    if (low > high)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Clip", 62);
    double result = x < low ? low : x;
    if (high < result)
        result = high;
    return result;
}

// Picks the double format from the profile's own space and raises for spaces other than these
// four. With extraChannel a pixel has one more double beside its colour components, so RGB takes
// four doubles a pixel.
cmsUInt32Number GetLCMSFormat(cmsHPROFILE profile, bool extraChannel)
{
    constexpr const char* kFunction = "Zorvane::Folian::DAL::GetLCMSFormat";
    if (!profile)
        Raise(ERR_WRONG_PARAM, kFunction, 73);
    const cmsColorSpaceSignature signature = cmsGetColorSpace(profile);
    cmsUInt32Number format = 0;
    switch (signature) {
    case cmsSigCmykData:
        format = TYPE_CMYK_DBL;
        break;
    case cmsSigGrayData:
        format = TYPE_GRAY_DBL;
        break;
    case cmsSigLabData:
        format = TYPE_Lab_DBL;
        break;
    case cmsSigRgbData:
        format = TYPE_RGB_DBL;
        break;
    default:
        Raise(ERR_WRONG_PARAM, kFunction, 90, ToWString(static_cast<int>(signature)));
    }
    return extraChannel ? format | EXTRA_SH(1) : format;
}

// An empty list counts as all None.
bool AreAllColorantsNone(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (name != "None")
            return false;
    return true;
}

// Names must match exactly and keep their order, so {"Black", "Cyan"} gives {3, 0}. One other
// name, "None" included, empties the indexes and gives false; an empty list gives true with no
// indexes.
bool GetProcessColorantIndexes(const std::vector<std::string>& names, std::vector<int>& indexes)
{
    static const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};
    indexes.clear();
    for (const std::string& name : names) {
        int index = -1;
        for (int i = 0; i < 4; ++i)
            if (name == kProcess[i])
                index = i;
        if (index < 0) {
            indexes.clear();
            return false;
        }
        indexes.push_back(index);
    }
    return true;
}

// Inks that are not named stay 0: values {0.3, 0.8} with indexes {3, 0} give {0.8, 0, 0, 0.3}. The
// resize keeps what a non-empty cmyk already holds, so the caller should pass an empty vector.
void MapProcessColorants(const std::vector<double>& values, const std::vector<int>& indexes,
                         std::vector<double>& cmyk)
{
    cmyk.resize(4, 0.0);
    for (std::size_t i = 0; i < indexes.size() && i < values.size(); ++i)
        cmyk[indexes[i]] = values[i];
}

// input is read in step with the indexes, so it must hold indexes.size() values for each whole
// group of four in the output. Of a repeated index the last value stays.
void MapProcessColorantsArray(const double* input, const std::vector<int>& indexes, double* output,
                              std::size_t outputCount)
{
    for (std::size_t colour = 0; colour < outputCount / 4; ++colour) {
        double* out = output + 4 * colour;
        out[0] = out[1] = out[2] = out[3] = 0;
        for (int index : indexes)
            out[index] = *input++;
    }
}

double GetTint(std::int32_t kind, double tint) { return GetColorModel(kind) == 40 ? tint : 1 - tint; }

// Writes each tint to every component of its colour, so output needs count times 1, 3 or 4 values.
void GetTint(std::int32_t kind, const double* tints, std::size_t count, double* output)
{
    const std::int32_t model = GetColorModel(kind);
    const std::size_t m = model == 20 ? 1 : model == 30 ? 3 : 4;
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t c = 0; c < m; ++c)
            *output++ = model == 40 ? tints[i] : 1 - tints[i];
}

double GetNone(std::int32_t kind) { return GetColorModel(kind) == 40 ? 0.0 : 1.0; }

// count is the number of values, not of colours.
void GetNone(std::int32_t kind, double* output, std::size_t count)
{
    const double value = GetNone(kind);
    for (std::size_t i = 0; i < count; ++i)
        output[i] = value;
}

void GetGrayColor(cmsHPROFILE source, const double* components, cmsHPROFILE target, std::vector<double>& output)
{
    OneColor(kGrayColor, source, components, target, output);
}

void GetRGBColor(cmsHPROFILE source, const double* components, cmsHPROFILE target, std::vector<double>& output)
{
    OneColor(kRGBColor, source, components, target, output);
}

void GetCMYKColor(cmsHPROFILE source, const double* components, cmsHPROFILE target, std::vector<double>& output)
{
    OneColor(kCMYKColor, source, components, target, output);
}

// The lock covers the search, the run and the insertion, so calls on one object convert one at a
// time. A transform that cannot be made raises before anything is added to the list.
void OneColorTransforms::Convert(std::int32_t model, cmsHPROFILE source, const double* components,
                                 cmsHPROFILE target, std::vector<double>& output)
{
    const OneColorFormat& f = FormatOfModel(model);
    CheckOneColor(f, source, components, target);
    output.assign(f.k, 0.0);
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_) {
        if (e.source == source && e.target == target && e.model == model) {
            RunOneColor(f, e.transform->Get(), components, output);
            return;
        }
    }
    auto transform = std::make_unique<TransformHandle>(MakeOneColorTransform(f, source, target));
    RunOneColor(f, transform->Get(), components, output);
    entries_.push_back({source, target, model, std::move(transform)});
}

// Entries own their transform through a unique_ptr, so a handle given out stays valid when the
// vector grows. It remains the property of this object and must not be deleted by the caller.
cmsHTRANSFORM KeptTransforms::Get(cmsHPROFILE source, cmsUInt32Number from, cmsHPROFILE target,
                                  cmsUInt32Number to)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_)
        if (e.source == source && e.from == from && e.target == target && e.to == to)
            return e.transform->Get();
    auto transform = std::make_unique<TransformHandle>(MakeTransform(source, from, target, to));
    // A refused pair is not stored, so asking for it again tries again.
    if (!*transform)
        return nullptr;
    const cmsHTRANSFORM made = transform->Get();
    entries_.push_back({source, from, target, to, std::move(transform)});
    return made;
}

void GetColors(std::size_t pixels, cmsHPROFILE source, const double* input, cmsHPROFILE target, double* output)
{
    if (!source || !input || !target || !output)
        Raise(ERR_WRONG_PARAM, kColors, 178);
    TransformHandle transform(
        MakeTransform(source, GetLCMSFormat(source, false), target, GetLCMSFormat(target, false)));
    if (!transform)
        Raise(ERR_WRONG_PARAM, kColors, 182);
    cmsDoTransform(transform.Get(), input, output, static_cast<cmsUInt32Number>(pixels));
}

void GetColorArray(std::size_t count, cmsHPROFILE source, const double* input, cmsHPROFILE target,
                   double* output)
{
    if (!source || !input || !target || !output)
        Raise(ERR_WRONG_PARAM, kColorArray, 190);
    int sourceChannels = 0, targetChannels = 0;
    // The source divisor is not applied, because input is already in lcms2's ranges.
    double unused = 1, divisor = 1;
    if (!Channels(source, sourceChannels, unused) || !Channels(target, targetChannels, divisor))
        Raise(ERR_WRONG_PARAM, kColorArray, 194);
    TransformHandle transform(
        MakeTransform(source, GetLCMSFormat(source, false), target, GetLCMSFormat(target, false)));
    if (!transform)
        Raise(ERR_WRONG_PARAM, kColorArray, 198);
    // Eight CMYK values are two pixels, which give six RGB values; a remainder that fills no pixel
    // is dropped.
    const std::size_t pixels = count / sourceChannels;
    cmsDoTransform(transform.Get(), input, output, static_cast<cmsUInt32Number>(pixels));
    for (std::size_t i = 0; i < pixels * targetChannels; ++i)
        output[i] = Clip(output[i] / divisor, 0, 1);
}

// Works in two stages: the table is built unless the caller's one has the right size, then each
// row's samples are turned into table indexes and the entries copied out. An entry is one whole
// packed pixel, so every target pixel starts on a byte.
void ConvertImageByTable(std::uint8_t n, std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                         std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                         const std::vector<double>& decode, const std::vector<double>& sourceRanges,
                         std::uint8_t bits, std::int32_t sourceStride, const std::uint8_t* source,
                         std::size_t sourceSize, std::int32_t targetKind, std::uint8_t targetBits,
                         std::int32_t targetStride, std::uint8_t* target, std::size_t targetSize,
                         LookupTable& table, cmsHPROFILE sourceProfile, cmsHPROFILE targetProfile,
                         const std::vector<double>& targetRanges)
{
    const std::int32_t model = GetColorModel(targetKind);
    const std::uint8_t m = model == 20 ? 1 : model == 30 ? 3 : 4;
    const std::uint64_t values = std::uint64_t(1) << bits;
    // Three components of 2 bits make 4 x 4 x 4 = 64 entries.
    std::uint64_t entries = 1;
    for (std::uint8_t c = 0; c < n; ++c)
        entries *= values;
    const std::uint64_t entryBytes = Helpers::GetRowSize(1, m, targetBits);
    // Only the size is compared, so a table may be passed in again only while the decode, the
    // ranges, the profiles and the target kind stay the same.
    if (!table || table->size() != entries * entryBytes) {
        // Every combination, the first component slowest, widened exactly to
        // 8 bits so that decoding at 8 bits gives sample / (2^bits - 1).
        std::vector<std::uint8_t> combinations(entries * n);
        for (std::uint64_t e = 0; e < entries; ++e) {
            // Takes the digits of e in base values, last component first: for three 2-bit
            // components e = 27 gives the samples 1, 2, 3, which are widened to 85, 170, 255.
            std::uint64_t rest = e;
            for (int c = n - 1; c >= 0; --c) {
                combinations[e * n + c] = static_cast<std::uint8_t>((rest % values) * 255 / (values - 1));
                rest /= values;
            }
        }
        const auto count = static_cast<std::uint32_t>(entries);
        // converted has room for four components a colour, the largest model; the packing below
        // reads entries * m of them.
        std::vector<double> decoded(entries * n), converted(entries * 4);
        Helpers::SamplesIntToDouble(count, 1, 0, count, 0, 1, n, decode, sourceRanges, 8,
                                    static_cast<std::int32_t>(combinations.size()), combinations.data(),
                                    combinations.size(), decoded.data(), decoded.size());
        GetColors(entries, sourceProfile, decoded.data(), targetProfile, converted.data());
        auto built = std::make_shared<std::vector<std::uint8_t>>(entries * entryBytes);
        Helpers::SamplesDoubleToInt(count, 1, m, targetRanges, converted.data(), entries * m, targetBits,
                                    static_cast<std::int32_t>(built->size()), built->data(), built->size());
        table = std::move(built);
    }

    const std::uint64_t targetRow = std::uint64_t(columnCount) * entryBytes;
    // Widened before the sign is changed, so the smallest 32-bit value does not overflow. Only the
    // size of the stride counts: with a negative one the rows still go to rising addresses.
    const std::uint64_t stride = targetStride < 0 ? -static_cast<std::int64_t>(targetStride) : targetStride;
    // The last row needs its pixels only, not a full stride: three rows of 12 bytes at stride 16
    // need 44 bytes. A stride of 0 will do for a single row.
    if ((stride != 0 && stride < targetRow) || (stride == 0 && rowCount > 1) ||
        targetSize < (rowCount - 1) * stride + targetRow)
        Raise(ERR_SMALL_BUFFER, "Zorvane::Folian::DAL::ConvertImageByTable", 254,
              ToWString(static_cast<std::uint64_t>(targetSize)));
    const std::uint8_t* entriesData = table->data();
    const std::uint64_t unpackedRow = std::uint64_t(columnCount) * n;
    std::vector<std::uint8_t> unpacked(unpackedRow);
    const std::uint64_t sourceRow = Helpers::GetRowSize(width, n, bits);
    const std::uint64_t sourceStep = sourceStride < 0 ? -static_cast<std::int64_t>(sourceStride) : sourceStride;
    // Row i's samples, one a byte: 8-bit rows inside the data are read in
    // place, others unpacked (rows past the data read as zero samples).
    const auto samples = [&](std::uint32_t i) -> const std::uint8_t* {
        const std::uint64_t start = std::uint64_t(firstRow + i) * sourceStep;
        if (bits == 8 && start <= sourceSize && sourceRow <= sourceSize - start)
            return source + start + std::uint64_t(firstColumn) * n;
        Helpers::SamplesIntExactlyToInt8(width, height, firstColumn, columnCount, firstRow + i, 1, n, {}, bits,
                                         sourceStride, source, sourceSize, 8,
                                         static_cast<std::int32_t>(unpackedRow), unpacked.data(), unpacked.size());
        // The buffer is shared by all rows, so the returned pointer is good only until the next
        // call.
        return unpacked.data();
    };
    // One component into 8-bit entries of 1, 3 or 4 bytes: the copy of a
    // known size, without a call a pixel.
    const auto copyEntries = [&](auto size) {
        constexpr std::size_t kBytes = decltype(size)::value;
        // One-bit rows that start on a byte take the entries of its eight
        // samples at once.
        std::uint32_t wide[256] = {};
        // Slots beyond the table's values repeat entry 0, which keeps the copy inside the table.
        if constexpr (kBytes == 3)
            for (unsigned v = 0; v < 256; ++v)
                std::memcpy(&wide[v], entriesData + std::size_t(v < values ? v : 0) * 3, 3);
        std::vector<std::uint8_t> octets;
        if (bits == 1 && firstColumn % 8 == 0) {
            octets.resize(256 * 8 * kBytes);
            // The leftmost sample is the highest bit: byte 0xA0 holds the samples 1, 0, 1 and five
            // zeros, so its run is entry 1, entry 0, entry 1 and entry 0 five times.
            for (unsigned b = 0; b < 256; ++b)
                for (unsigned k = 0; k < 8; ++k)
                    std::memcpy(&octets[(b * 8 + k) * kBytes], entriesData + ((b >> (7 - k)) & 1) * kBytes, kBytes);
        }
        for (std::uint32_t i = 0; i < rowCount; ++i) {
            std::uint8_t* out = target + i * stride;
            std::uint32_t k = 0;
            const std::uint64_t start = std::uint64_t(firstRow + i) * sourceStep;
            if (!octets.empty() && start <= sourceSize && sourceRow <= sourceSize - start) {
                const std::uint8_t* byte = source + start + firstColumn / 8;
                for (; k + 8 <= columnCount; k += 8, out += 8 * kBytes)
                    std::memcpy(out, &octets[std::size_t(*byte++) * 8 * kBytes], 8 * kBytes);
                // Takes the last, partly used byte: with 11 columns one byte was copied whole, and
                // k runs from 8 to 10 over the top three bits of the next. byte is read only if
                // columns are left.
                for (; k < columnCount; ++k, out += kBytes)
                    std::memcpy(out, entriesData + ((*byte >> (7 - (k & 7))) & 1) * kBytes, kBytes);
                continue;
            }
            const std::uint8_t* in = samples(i);
            if constexpr (kBytes == 3) {
                // Four bytes stored a pixel, the fourth overwritten by the
                // next pixel; the last pixel stores its three.
                for (; k + 1 < columnCount; ++k, out += 3)
                    std::memcpy(out, &wide[in[k]], 4);
            }
            // For 3-byte entries just the last pixel is left here; for the other sizes this loop
            // does the whole row.
            for (; k < columnCount; ++k, out += kBytes) {
                const std::uint8_t* entry = entriesData + std::size_t(in[k]) * kBytes;
#pragma GCC unroll 4
                for (std::size_t b = 0; b < kBytes; ++b)
                    out[b] = entry[b];
            }
        }
    };
    if (n == 1 && entryBytes == 1)
        return copyEntries(std::integral_constant<std::size_t, 1>{});
    if (n == 1 && entryBytes == 3)
        return copyEntries(std::integral_constant<std::size_t, 3>{});
    if (n == 1 && entryBytes == 4)
        return copyEntries(std::integral_constant<std::size_t, 4>{});
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        const std::uint8_t* in = samples(i);
        std::uint8_t* out = target + i * stride;
        for (std::uint32_t k = 0; k < columnCount; ++k) {
            std::uint64_t index = 0;
            // Follows the table's order, first component slowest: the 2-bit samples 1, 2, 3 give
            // (1 * 4 + 2) * 4 + 3 = 27.
            for (std::uint8_t c = 0; c < n; ++c)
                index = index * values + *in++;
            std::memcpy(out + k * entryBytes, entriesData + index * entryBytes, entryBytes);
        }
    }
}

} // namespace Zorvane::Folian::DAL
