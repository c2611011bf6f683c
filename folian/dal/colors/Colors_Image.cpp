/*
 * Converts a rectangle of a packed-sample image from a PDF colour space to a target kind at 8 or
 * 16 bits. The public calls gather their arguments into a job and hand it to Image, which checks
 * it and picks a path by the family of the space. Samples already in the wanted device space are
 * only repacked. Palettes, tinted spaces and profiles that do not open are turned into jobs in a
 * simpler space, for which Image calls itself. The rest goes through lcms2 by a table or row by
 * row on several threads, which share the transform but own their buffers.
 */
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "folian/ErrorCodes.h"
#include "folian/adp/graphics/Stream_ICC_Profile.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/colors/ColorsChain.h"
#include "folian/dal/colors/GrayLevels.h"
#include "folian/dal/colors/Samples.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL {

namespace {

// Errors raised here carry this name and a number that differs from place to place, so the number
// tells which check failed.
constexpr const char* kImage = "Zorvane::Folian::DAL::Colors::ConvertImage";

// Widened before negating, since the magnitude of INT32_MIN does not fit in 32 bits. The code here
// places rows by this magnitude, counted from the start of the buffer.
std::uint64_t Magnitude(std::int32_t stride) { return stride < 0 ? -static_cast<std::int64_t>(stride) : stride; }

// Rows of tint and process-colour images go through an intermediate image
// of this many rows at a time.
constexpr std::uint32_t kBandRows = 64;

// Below this many pixels the tables of gray levels cost more than the
// transform they spare.
constexpr std::uint64_t kTableLevelPixels = 2048;

// False for a vector that is too short, so an empty Decode is not "default". Callers that swap a
// default Decode for an empty one end up with empty either way.
bool IsDefault(const std::vector<double>& decode, std::size_t pairs)
{
    if (decode.size() < 2 * pairs)
        return false;
    for (std::size_t i = 0; i < pairs; ++i)
        if (decode[2 * i] != 0 || decode[2 * i + 1] != 1)
            return false;
    return true;
}

// The pairs ordered, for use as clamps.
std::vector<double> Ordered(std::vector<double> pairs)
{
    // A Range of 100 -100 becomes -100 100. Decode pairs must not go through this, as their
    // direction carries an inversion.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] > pairs[i + 1])
            std::swap(pairs[i], pairs[i + 1]);
    return pairs;
}

// Runs a worker over every row. Each thread makes its worker (and with it
// its buffers) once; rows are handed out one at a time as threads come free,
// so a thread the system holds back does not hold up a block of rows. The
// failures of all rows are collected and raised together once every row has
// been attempted.
template <class MakeWorker>
void ForEachRow(std::uint32_t rows, int threads, MakeWorker make)
{
    // Guards collected, the one object the rows' handlers all write to.
    std::mutex lock;
    Quelm::Errors collected;
    const std::int64_t count = rows;
#pragma omp parallel num_threads(threads)
    {
        // Optional because making the worker allocates and may throw. An exception must not leave
        // the parallel region, or the program would be terminated.
        std::optional<decltype(make())> worker;
        try {
            worker.emplace(make());
        } catch (...) {
            // Each of this thread's rows then fails for want of memory.
        }
#pragma omp for schedule(dynamic)
        // A thread without a worker still has to enter this loop, since all threads of the team
        // must reach a work-sharing loop. It then reports the rows it is handed as failed.
        for (std::int64_t i = 0; i < count; ++i) {
            try {
                if (!worker)
                    throw std::bad_alloc();
                (*worker)(static_cast<std::uint32_t>(i));
            } catch (const Quelm::Errors& errors) {
                std::lock_guard<std::mutex> guard(lock);
                // Errors arrive in the order in which rows fail, which need not be the order of
                // the rows.
                collected.insert(collected.end(), errors.begin(), errors.end());
            } catch (const std::bad_alloc&) {
                std::lock_guard<std::mutex> guard(lock);
                collected.Add(MakeErrorData(ERR_NOT_ENOUGH_MEMORY), kImage, 78);
            } catch (...) {
                std::lock_guard<std::mutex> guard(lock);
                collected.Add(MakeErrorData(ERR_UNKNOWN), kImage, 81);
            }
        }
    }
    // Outside the parallel region, so the exception reaches the caller on its own thread.
    if (collected.HasErrors())
        Quelm::Raise(collected);
}

// Pixels of n doubles packed in place so that a run of equal pixels keeps
// one; runs[k] receives the pixel after the end of run k. Returns the
// number of runs. Pixels are compared bit for bit, so what lcms2 makes of
// the runs is exactly what it would make of every pixel.
std::size_t PackRuns(double* pixels, std::size_t count, std::size_t n, std::uint32_t* runs)
{
    // The pixels A A B A end as A B A with runs 2, 3, 4 and a result of 3. Since kept never
    // exceeds p, a copy lands on a pixel that has been read already. runs needs room for count
    // entries, as there may be no two equal neighbours.
    std::size_t kept = 0;
    for (std::size_t p = 0; p < count; ++p) {
        const double* pixel = pixels + p * n;
        if (kept == 0 || std::memcmp(pixel, pixels + (kept - 1) * n, n * sizeof(double)) != 0) {
            if (kept != p)
                std::memcpy(pixels + kept * n, pixel, n * sizeof(double));
            ++kept;
        }
        // Rewritten for every pixel, so the entry of the current run moves on with it until the
        // run ends.
        runs[kept - 1] = static_cast<std::uint32_t>(p + 1);
    }
    return kept;
}

// The results of `kept` runs of m doubles spread back over their pixels,
// from the last run down so that no result is overwritten before it is
// read.
void SpreadRuns(double* values, std::size_t kept, std::size_t m, const std::uint32_t* runs)
{
    // With runs 2, 3, 4 the third result goes to pixel 3, the second to pixel 2 and the first to
    // pixels 1 and 0. Run k starts at pixel k or later, so writing it leaves the results before it
    // alone. values must have room for all pixels, not just for the runs.
    for (std::size_t k = kept; k-- > 0;) {
        const std::size_t first = k ? runs[k - 1] : 0;
        if (first == k && runs[k] == k + 1)
            continue; // a run of one pixel already in place
        // A copy, because the run may cover the slot its own result lies in. m must not exceed
        // cmsMAXCHANNELS.
        double value[cmsMAXCHANNELS];
        std::memcpy(value, values + k * m, m * sizeof(double));
        for (std::size_t p = runs[k]; p-- > first;)
            std::memcpy(values + p * m, value, m * sizeof(double));
    }
}

} // namespace

// One conversion: the whole source image, the rectangle wanted from it and a target that holds
// only that rectangle. It is filled by position in three places (the caller's job, the palette and
// the bands), so a new or moved field has to be matched in each. Strides and sizes are in bytes,
// and the buffers and the table belong to whoever made the job.
class Colors::ImageJob {
public:
    std::uint32_t width, height, firstColumn, columnCount, firstRow, rowCount;
    std::uint8_t extra;
    std::uint8_t bits;
    std::int32_t sourceStride;
    const std::uint8_t* source;
    std::size_t sourceSize;
    std::int32_t kind;
    bool alpha;
    std::uint8_t targetBits;
    std::int32_t targetStride;
    std::uint8_t* target;
    std::size_t targetSize;
    FunctionPtr f1, f2;
    LookupTable* table;

    // Source row r (of the whole image) and the bytes left from it.
    const std::uint8_t* Row(std::uint32_t r, std::size_t& size) const
    {
        // With a stride of 100 and 250 bytes of data, row 2 has 50 bytes left and row 3 none. A
        // row past the data returns the start of the buffer with size 0, so no pointer beyond the
        // data is formed.
        const std::uint64_t start = r * Magnitude(sourceStride);
        if (start >= sourceSize) {
            size = 0;
            return source;
        }
        size = sourceSize - start;
        return source + start;
    }
};

// True when the target is the very kind this object holds as best for the device family. Image
// then moves the samples over without a profile. Calibrated and ICC spaces never match, whatever
// their component count.
bool Colors::OwnKind(std::int32_t family, std::int32_t kind) const
{
    return (family == ADP::ColorSpace::DeviceGray && kind == bestGray) ||
           (family == ADP::ColorSpace::DeviceRGB && kind == bestRGB) ||
           (family == ADP::ColorSpace::DeviceCMYK && kind == bestCMYK);
}

bool Colors::CopiesSamples(const ColorSpacePtr& space, std::int32_t kind, const std::vector<double>& decode,
                           std::uint8_t bits, std::uint8_t targetBits) const
{
    // The space is tested first because the rest reads it. Depths below 8 are left out, as targets
    // have 8 or 16 bits only. A Decode must have exactly one default pair for each colour
    // component, so one that also covers extra channels does not pass.
    return space && OwnKind(space->family, kind) && bits == targetBits && (bits == 8 || bits == 16) &&
           (decode.empty() || (decode.size() == 2u * GetCompNum(space) && IsDefault(decode, GetCompNum(space))));
}

// A positive setting wins; otherwise one thread for each processor.
int Colors::Threads() const { return threads_ > 0 ? threads_ : omp_get_num_procs(); }

bool Colors::ConvertImage(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                          std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                          ColorSpacePtr space, std::uint8_t extraChannels, const std::vector<double>& decode,
                          std::uint8_t bits, std::int32_t sourceStride, const std::uint8_t* source,
                          std::size_t sourceSize, std::int32_t targetKind, bool targetAlpha, std::uint8_t targetBits,
                          std::int32_t targetStride, std::uint8_t* target, std::size_t targetSize, FunctionPtr f1,
                          FunctionPtr f2, LookupTable& table)
{
    // The order here is that of the fields of ImageJob.
    const ImageJob job{width,        height,      firstColumn, columnCount, firstRow,   rowCount,
                       extraChannels, bits,        sourceStride, source,     sourceSize, targetKind,
                       targetAlpha,  targetBits,  targetStride, target,     targetSize, f1,
                       f2,           &table};
    // A new chain for each outer call; nested calls of Image are given the same one.
    Chain chain;
    Image(job, std::move(space), decode, chain);
    // Failures leave as exceptions, so a return means the image was converted.
    return true;
}

void Colors::ConvertWholeImage(std::uint32_t width, std::uint32_t height, ColorSpacePtr space,
                               std::uint8_t extraChannels, const std::vector<double>& decode, std::uint8_t bits,
                               std::int32_t sourceStride, const std::uint8_t* source, std::size_t sourceSize,
                               std::int32_t targetKind, bool targetAlpha, std::uint8_t targetBits,
                               std::int32_t targetStride, std::uint8_t* target, std::size_t targetSize,
                               FunctionPtr f1, FunctionPtr f2, LookupTable& table)
{
    // The rectangle is the whole image.
    ConvertImage(width, height, 0, width, 0, height, std::move(space), extraChannels, decode, bits, sourceStride,
                 source, sourceSize, targetKind, targetAlpha, targetBits, targetStride, target, targetSize,
                 std::move(f1), std::move(f2), table);
}

void Colors::ConvertImageRow(std::uint32_t columnCount, ColorSpacePtr space, std::uint8_t extraChannels,
                             const std::vector<double>& decode, std::uint8_t bits, const std::uint8_t* row,
                             std::size_t rowSize, std::int32_t targetKind, bool targetAlpha,
                             std::uint8_t targetBits, std::uint8_t* target, std::size_t targetRowSize,
                             FunctionPtr f1, FunctionPtr f2, LookupTable& table)
{
    // Checked here as well as in Image, because the component count is needed for the stride
    // before Image is reached.
    if (!space)
        Raise(ERR_WRONG_PARAM, kImage, 194);
    // Capped so that the cast cannot wrap to a negative or small stride. A row too long for 32
    // bits then gets a stride shorter than itself, which Image refuses.
    const auto sourceStride = static_cast<std::int32_t>(
        std::min<std::uint64_t>(Helpers::GetRowSize(columnCount, GetCompNum(space) + extraChannels, bits), INT32_MAX));
    const auto targetStride = static_cast<std::int32_t>(std::min<std::uint64_t>(
        Helpers::GetRowSize(columnCount, GetCompNum(targetKind) + (targetAlpha ? 1 : 0), targetBits), INT32_MAX));
    ConvertImage(columnCount, 1, 0, columnCount, 0, 1, std::move(space), extraChannels, decode, bits, sourceStride,
                 row, rowSize, targetKind, targetAlpha, targetBits, targetStride, target, targetRowSize,
                 std::move(f1), std::move(f2), table);
}

void Colors::Image(const ImageJob& job, ColorSpacePtr space, const std::vector<double>& decode, Chain& chain)
{
    if (!space)
        Raise(ERR_WRONG_PARAM, kImage, 207);
    // The link stays in scope for the whole call, including the nested calls for an alternate or
    // base space.
    Chain::Link link(chain, space, kImage);
    const std::uint8_t colour = GetCompNum(space);
    // n and m count all channels of a pixel, with extras and alpha; colour and targetColour count
    // only the colour components.
    const unsigned n = colour + job.extra;
    const std::uint8_t targetColour = GetCompNum(job.kind);
    const unsigned m = targetColour + (job.alpha ? 1 : 0);
    // n is narrowed to 8 bits below: 250 colorants and 6 extra channels would become 0.
    if (n > 255)
        Raise(ERR_WRONG_PARAM, kImage, 214, ToWString(n));
    // Extra channels need their pairs too: RGB with one extra channel takes 8 numbers.
    if (!decode.empty() && decode.size() != 2 * n)
        Raise(ERR_WRONG_PARAM, kImage, 216, ToWString(static_cast<std::uint64_t>(decode.size())));
    if (job.bits != 1 && job.bits != 2 && job.bits != 4 && job.bits != 8 && job.bits != 16)
        Raise(ERR_WRONG_PARAM, kImage, 218, ToWString(job.bits));
    if (!job.source || job.width == 0 || job.height == 0)
        Raise(ERR_WRONG_PARAM, kImage, 220);
    // Added in 64 bits, as a first column near the 32-bit limit would otherwise wrap round and
    // pass.
    if (job.columnCount == 0 || std::uint64_t(job.firstColumn) + job.columnCount > job.width)
        Raise(ERR_WRONG_PARAM, kImage, 222);
    if (job.rowCount == 0 || std::uint64_t(job.firstRow) + job.rowCount > job.height)
        Raise(ERR_WRONG_PARAM, kImage, 224);
    if (!job.target)
        Raise(ERR_WRONG_PARAM, kImage, 226);
    if (job.targetBits != 8 && job.targetBits != 16)
        Raise(ERR_WRONG_PARAM, kImage, 228, ToWString(job.targetBits));
    // The target row holds only the wanted columns, while the source row spans the full width.
    const std::uint64_t targetRow = Helpers::GetRowSize(job.columnCount, static_cast<std::uint8_t>(m), job.targetBits);
    const std::uint64_t sourceRow = Helpers::GetRowSize(job.width, static_cast<std::uint8_t>(n), job.bits);
    // Strides hold their rows; 0 serves one row only.
    if ((job.sourceStride == 0 && job.rowCount > 1) ||
        (job.sourceStride != 0 && Magnitude(job.sourceStride) < sourceRow))
        Raise(ERR_WRONG_PARAM, kImage, 234, ToWString(job.sourceStride));
    if ((job.targetStride == 0 && job.rowCount > 1) ||
        (job.targetStride != 0 && Magnitude(job.targetStride) < targetRow))
        Raise(ERR_WRONG_PARAM, kImage, 237, ToWString(job.targetStride));
    // The last row needs its own bytes but no padding: 3 rows of 90 bytes at a stride of 100 fit
    // in 290. The length of the source is not checked here; Row reports what is left for a row.
    if (job.targetSize < (job.rowCount - 1) * Magnitude(job.targetStride) + targetRow ||
        job.targetSize / targetRow < job.rowCount)
        Raise(ERR_SMALL_BUFFER, kImage, 240, ToWString(static_cast<std::uint64_t>(job.targetSize)));

    const std::int32_t family = space->family;
    if (OwnKind(family, job.kind)) {
        // Extra channels are carried over only into as many target ones.
        if (n != m)
            Raise(ERR_WRONG_PARAM, kImage, 249, ToWString(job.extra));
        // Depth and Decode are still applied here, so the samples may change even though the
        // colour space does not.
        const std::vector<double> repack = IsDefault(decode, colour) ? std::vector<double>() : decode;
        Helpers::SamplesIntToInt(job.width, job.height, job.firstColumn, job.columnCount, job.firstRow, job.rowCount,
                                 static_cast<std::uint8_t>(n), repack, job.bits, job.sourceStride, job.source,
                                 job.sourceSize, job.targetBits, job.targetStride, job.target, job.targetSize);
        return;
    }
    // Colour-managed paths convert colour only.
    if (job.extra != 0 || job.alpha)
        Raise(ERR_WRONG_PARAM, kImage, 258, ToWString(job.extra));

    const cmsHPROFILE target = TargetProfile(job.kind);
    // lcms2 counts inks in 0..100 in its floating-point formats and gray and RGB in 0..1. These
    // ranges bring inks back to full-scale samples.
    const std::vector<double> targetRanges =
        job.kind == CMYKCoated ? std::vector<double>{0, 100, 0, 100, 0, 100, 0, 100} : std::vector<double>();
    // Owns a profile made for this call. source is only a borrowed handle, either to this one or
    // to a device profile of the object, and whether owned is set later decides who keeps the
    // transform.
    ProfileHandle owned;
    cmsHPROFILE source = nullptr;
    // decodeVector maps samples straight to the units of the transform; sourceRanges are the
    // limits the mapped values are held to.
    std::vector<double> decodeVector, sourceRanges;
    const std::vector<double> plain = IsDefault(decode, colour) ? std::vector<double>() : decode;

    switch (family) {
    case ADP::ColorSpace::DeviceGray:
        source = sourceGray.Get();
        decodeVector = plain;
        break;
    case ADP::ColorSpace::DeviceRGB:
        source = sourceRGB.Get();
        decodeVector = plain;
        break;
    case ADP::ColorSpace::DeviceCMYK:
        source = sourceCMYK.Get();
        // Inks in the units of lcms2: an inverted Decode of 1 0 becomes 100 0, so sample 0 means
        // full ink.
        decodeVector = decode.empty() ? std::vector<double>{0, 100, 0, 100, 0, 100, 0, 100} : decode;
        for (double& v : decodeVector)
            if (!decode.empty())
                v *= 100;
        sourceRanges = {0, 100, 0, 100, 0, 100, 0, 100};
        break;
    case ADP::ColorSpace::CalGray:
    case ADP::ColorSpace::CalRGB:
        owned = family == ADP::ColorSpace::CalGray ? CreateProfile_CalGray(space) : CreateProfile_CalRGB(space);
        source = owned.Get();
        decodeVector = plain;
        break;
    case ADP::ColorSpace::Lab: {
        owned = CreateProfile_CalLab(space);
        source = owned.Get();
        // Decode for Lab is already in Lab units and is not scaled. Only the limits are put in
        // order; the mapping keeps the direction it was given.
        const std::vector<double> lab{0, 100, space->Range[0], space->Range[1], space->Range[2], space->Range[3]};
        decodeVector = decode.empty() ? lab : decode;
        sourceRanges = Ordered(lab);
        break;
    }
    case ADP::ColorSpace::ICCBased: {
        owned = OpenICCProfile(space);
        // No usable profile: the same job runs again in the alternate space or, without one, in
        // the device space with as many components. Other counts have no such space and are
        // refused.
        if (!owned) {
            ColorSpacePtr alternate = space->ICCProfile->Alternate;
            if (!alternate && colour != 1 && colour != 3 && colour != 4)
                Raise(ERR_WRONG_PARAM, kImage, 304, ToWString(colour));
            if (!alternate)
                alternate.Reset(new ADP::ColorSpace(colour == 1   ? ADP::ColorSpace::DeviceGray
                                                    : colour == 3 ? ADP::ColorSpace::DeviceRGB
                                                                  : ADP::ColorSpace::DeviceCMYK));
            Image(job, alternate, decode, chain);
            return;
        }
        source = owned.Get();
        const ADP::Stream_ICC_Profile& stream = *space->ICCProfile.operator->();
        // Range and Decode of an embedded CMYK profile are in 0..1 and have to become 0..100 for
        // lcms2.
        const double scale = cmsGetColorSpace(source) == cmsSigCmykData ? 100 : 1;
        std::vector<double> ranges;
        for (std::size_t c = 0; c < colour; ++c) {
            // A Range without exactly one pair for each component is ignored in favour of 0..1.
            // For CMYK that gives 0..100 after scaling.
            const bool given = stream.Range.size() == 2u * colour;
            ranges.push_back((given ? stream.Range[2 * c] : 0) * scale);
            ranges.push_back((given ? stream.Range[2 * c + 1] : 1) * scale);
        }
        decodeVector = ranges;
        // The index stays inside decode: its size was checked against n above, and n equals colour
        // because jobs with extra channels were refused.
        if (!decode.empty())
            for (std::size_t i = 0; i < decodeVector.size(); ++i)
                decodeVector[i] = decode[i] * scale;
        sourceRanges = Ordered(ranges);
        break;
    }
    case ADP::ColorSpace::Indexed: {
        const ColorSpacePtr base = space->Base;
        if (!base)
            Raise(ERR_PDF_STRUCTURE, kImage, 331);
        const std::uint8_t b = GetCompNum(base);
        // HighValue is the last valid index, so there is one entry more.
        const std::uint32_t entries = space->HighValue + 1u;
        // lookup may refer to the stream's own data, so the pin stays in scope until the palette
        // has been used.
        ADP::Memory::AutoLockPtr pin(space->LookupStream);
        const std::string& lookup = space->LookupStream ? space->LookupStream->data : space->Lookup;
        if (std::uint64_t(b) * entries > lookup.size())
            Raise(ERR_PDF_STRUCTURE, kImage, 337, ToWString(entries));
        // Keeps the palette at 256 entries or fewer.
        if (job.bits > 8)
            Raise(ERR_WRONG_PARAM, kImage, 339, ToWString(job.bits));
        // One palette entry per sample value: the Decode maps samples to
        // indexes, each clamped to hival.
        const std::uint32_t values = 1u << job.bits;
        std::vector<std::uint8_t> colours(std::size_t(values) * b);
        for (std::uint32_t s = 0; s < values; ++s) {
            double index = s;
            // Rounded to the nearest index: with 2 bits and a Decode of 3 0, samples 0, 1, 2 and 3
            // give 3, 2, 1 and 0.
            if (!decode.empty())
                index = std::floor(decode[0] + s * (decode[1] - decode[0]) / (values - 1) + 0.5);
            // Converting a NaN to an integer is undefined, so it is replaced before the cast.
            if (!std::isfinite(index))
                index = 0;
            const auto entry = static_cast<std::uint32_t>(Helpers::Clip(index, 0, space->HighValue));
            // Samples that map to the same index repeat its colour, so the final lookup can go by
            // the raw sample.
            std::copy_n(lookup.data() + std::size_t(entry) * b, b, colours.data() + std::size_t(s) * b);
        }
        const std::uint64_t paletteSize = Helpers::GetRowSize(values, targetColour, job.targetBits);
        std::vector<std::uint8_t> palette(paletteSize);
        // The palette gets a table of its own and leaves the caller's to the caller.
        LookupTable own;
        // The palette as an image one row high, with a pixel for each sample value at 8 bits a
        // component.
        const ImageJob paletteJob{values, 1, 0, values, 0, 1, 0, 8, static_cast<std::int32_t>(colours.size()),
                                  colours.data(), colours.size(), job.kind, false, job.targetBits,
                                  static_cast<std::int32_t>(paletteSize), palette.data(), palette.size(), job.f1,
                                  job.f2, &own};
        // The Decode is empty because it has already been applied to the indexes.
        Image(paletteJob, base, {}, chain);
        Helpers::SamplesIndexToInt(job.width, job.height, job.firstColumn, job.columnCount, job.firstRow,
                                   job.rowCount, job.bits, job.sourceStride, job.source, job.sourceSize,
                                   palette.data(), palette.size(), job.targetBits, targetColour, job.targetStride,
                                   job.target, job.targetSize);
        return;
    }
    case ADP::ColorSpace::Separation:
    case ADP::ColorSpace::DeviceN: {
        const bool separation = family == ADP::ColorSpace::Separation;
        const std::uint32_t cc = job.columnCount;
        const std::uint64_t tints = std::uint64_t(cc) * n;
        // Reads one row of tints as an image one row high. Row has already moved to the right
        // line, so the first row is 0 and only the column offset remains. i counts from the first
        // wanted row.
        auto unpack = [&](std::uint32_t i, double* out) {
            std::size_t size = 0;
            const std::uint8_t* row = job.Row(job.firstRow + i, size);
            Helpers::SamplesIntToDouble(job.width, 1, job.firstColumn, cc, 0, 1, static_cast<std::uint8_t>(n), decode,
                                        {}, job.bits, job.sourceStride, row, size, out, tints);
        };
        // Writes target row i. The target begins with the first wanted row, so firstRow is not
        // added.
        auto pack = [&](std::uint32_t i, const double* values) {
            Helpers::SamplesDoubleToInt(cc, 1, targetColour, {}, values, std::uint64_t(cc) * targetColour,
                                        job.targetBits, job.targetStride, job.target + i * Magnitude(job.targetStride),
                                        targetRow);
        };
        // These two names are settled before the alternate space and tint transform are looked at,
        // so either may be missing.
        if (separation && (space->ColorantName == "All" || space->ColorantName == "None")) {
            const bool all = space->ColorantName == "All";
            ForEachRow(job.rowCount, Threads(), [&] {
                // The buffers are captured by value, so each thread's worker has its own;
                // everything else is shared by reference and only read, apart from the target,
                // where each row is written by one thread.
                return [&, in = std::vector<double>(tints),
                        out = std::vector<double>(std::uint64_t(cc) * targetColour)](std::uint32_t i) mutable {
                    if (all) {
                        unpack(i, in.data());
                        GetTint(job.kind, in.data(), cc, out.data());
                    } else {
                        GetNone(job.kind, out.data(), out.size());
                    }
                    pack(i, out.data());
                };
            });
            return;
        }
        ColorSpacePtr alternate = separation ? space->SeparationAlternate : space->DeviceNAlternate;
        FunctionPtr tint = separation ? space->SeparationTintTransform : space->DeviceNTintTransform;
        std::vector<int> indexes;
        // When the colorants of a DeviceN space map to process inks and its alternate is
        // DeviceCMYK, the tints are placed straight into CMYK and the tint transform is not run.
        // indexes tells where each goes.
        const bool process = !separation && alternate && alternate->family == ADP::ColorSpace::DeviceCMYK &&
                             GetProcessColorantIndexes(space->ColorantNames, indexes);
        if (!process && !separation && AreAllColorantsNone(space->ColorantNames)) {
            ForEachRow(job.rowCount, Threads(), [&] {
                return [&, out = std::vector<double>(std::uint64_t(cc) * targetColour)](std::uint32_t i) mutable {
                    GetNone(job.kind, out.data(), out.size());
                    pack(i, out.data());
                };
            });
            return;
        }
        if (!alternate)
            Raise(ERR_PDF_STRUCTURE, kImage, 414);
        const std::uint8_t a = GetCompNum(alternate);
        // The transform must take one input for each tint and return one output for each alternate
        // component. It matters only where the transform will run.
        if (!process && (GetFuncM(tint) != n || GetFuncN(tint) != a))
            Raise(ERR_PDF_STRUCTURE, kImage, 417);
        // Alternate colours at 8 or 16 bits, a band of rows at a time, then
        // converted as an image of the alternate space.
        const std::uint8_t middleBits = job.bits <= 8 ? 8 : 16;
        const std::uint64_t middleRow = Helpers::GetRowSize(cc, a, middleBits);
        const std::uint32_t band = std::min(job.rowCount, kBandRows);
        // One band is allocated and used again for the next, so memory does not grow with the
        // height of the image.
        std::vector<std::uint8_t> middle(middleRow * band);
        std::vector<double> in(tints), out(std::uint64_t(cc) * a);
        // 150 rows go as bands of 64, 64 and 22. This loop stays on the calling thread; the
        // threads are started inside the nested Image call.
        for (std::uint32_t first = 0; first < job.rowCount; first += band) {
            const std::uint32_t rows = std::min(band, job.rowCount - first);
            for (std::uint32_t r = 0; r < rows; ++r) {
                unpack(first + r, in.data());
                if (process)
                    MapProcessColorantsArray(in.data(), indexes, out.data(), out.size());
                else
                    functions_->Execute(tint, in.data(), in.size(), out.data(), out.size());
                Helpers::SamplesDoubleToInt(cc, 1, a, {}, out.data(), out.size(), middleBits,
                                            static_cast<std::int32_t>(middleRow), middle.data() + r * middleRow,
                                            middleRow);
            }
            // The band starts at column and row 0, as unpack has already cut out the rectangle.
            // Its target size stops at the end of the last row, because the caller's buffer need
            // not hold padding after it.
            const ImageJob bandJob{cc,
                                   rows,
                                   0,
                                   cc,
                                   0,
                                   rows,
                                   0,
                                   middleBits,
                                   static_cast<std::int32_t>(middleRow),
                                   middle.data(),
                                   middleRow * rows,
                                   job.kind,
                                   false,
                                   job.targetBits,
                                   job.targetStride,
                                   job.target + first * Magnitude(job.targetStride),
                                   (rows - 1) * Magnitude(job.targetStride) + targetRow,
                                   job.f1,
                                   job.f2,
                                   job.table};
            // The alternate may be any space Image handles, so it goes through the same checks and
            // choices.
            Image(bandJob, alternate, {}, chain);
        }
        return;
    }
    default:
        Raise(ERR_INCONSISTENCY, kImage, 462, ToWString(family));
    }

    // A table of every sample combination when there are at most 256.
    if (n * job.bits <= 8) {
        // 8-bit gray and 2-bit CMYK have 256 combinations and 2-bit RGB has 64, while 4-bit RGB
        // has 4096 and goes on to the transform.
        ConvertImageByTable(static_cast<std::uint8_t>(n), job.width, job.height, job.firstColumn, job.columnCount,
                            job.firstRow, job.rowCount, decodeVector, sourceRanges, job.bits, job.sourceStride,
                            job.source, job.sourceSize, job.kind, job.targetBits, job.targetStride, job.target,
                            job.targetSize, *job.table, source, target, targetRanges);
        return;
    }
    // A profile made for this call (calibrated, Lab, embedded) gets a
    // transform of its own; the device profiles' are kept.
    TransformHandle ownTransform(owned ? cmsCreateTransform(source, GetLCMSFormat(source, false), target,
                                                            GetLCMSFormat(target, false), INTENT_RELATIVE_COLORIMETRIC,
                                                            0)
                                       : nullptr);
    // Settled before the threads start; all rows then use this one handle.
    const cmsHTRANSFORM transform =
        owned ? ownTransform.Get()
              : imageTransforms_.Get(source, GetLCMSFormat(source, false), target, GetLCMSFormat(target, false));
    if (!transform)
        Raise(ERR_WRONG_PARAM, kImage, 476);
    const std::uint32_t cc = job.columnCount;
    // Flat areas (paper, fills, screenshots) come as runs of equal pixels,
    // which go through the transform once.
    const auto convertRow = [&](std::uint32_t i, std::vector<double>& in, std::vector<double>& out,
                                std::vector<std::uint32_t>& runs) {
        std::size_t size = 0;
        const std::uint8_t* row = job.Row(job.firstRow + i, size);
        Helpers::SamplesIntToDouble(job.width, 1, job.firstColumn, cc, 0, 1, static_cast<std::uint8_t>(n),
                                    decodeVector, sourceRanges, job.bits, job.sourceStride, row, size, in.data(),
                                    in.size());
        const std::size_t kept = PackRuns(in.data(), cc, n, runs.data());
        // The count is in pixels, not components or bytes. For a row of one colour it is 1.
        cmsDoTransform(transform, in.data(), out.data(), static_cast<cmsUInt32Number>(kept));
        SpreadRuns(out.data(), kept, targetColour, runs.data());
        Helpers::SamplesDoubleToInt(cc, 1, targetColour, targetRanges, out.data(), out.size(), job.targetBits,
                                    job.targetStride, job.target + i * Magnitude(job.targetStride), targetRow);
    };
    // 8-bit device RGB into 8-bit gray, the transform's own levels from
    // tables: only the few pixels whose luminance lies at a level's edge
    // go through the transform. Worth its tables from a few rows on.
    if (family == ADP::ColorSpace::DeviceRGB && (job.kind == Gray18 || job.kind == Gray22) && job.bits == 8 &&
        job.targetBits == 8 && decodeVector.empty() && std::uint64_t(cc) * job.rowCount >= kTableLevelPixels) {
        // Built from the same two profiles as the transform. If they cannot serve, the general
        // path at the end takes over.
        const GrayLevels levels(source, target);
        if (levels.Usable()) {
            ForEachRow(job.rowCount, Threads(), [&] {
                return [&, in = std::vector<double>(std::uint64_t(cc) * n), out = std::vector<double>(cc),
                        runs = std::vector<std::uint32_t>(cc), edge = std::vector<std::uint32_t>(),
                        edgeLevels = std::vector<std::uint8_t>()](std::uint32_t i) mutable {
                    std::size_t size = 0;
                    const std::uint8_t* row = job.Row(job.firstRow + i, size);
                    // A row cut short by the data reads zeros past it.
                    if (size < (std::uint64_t(job.firstColumn) + cc) * 3)
                        return convertRow(i, in, out, runs);
                    const std::uint8_t* samples = row + std::size_t(job.firstColumn) * 3;
                    std::uint8_t* levelRow = job.target + i * Magnitude(job.targetStride);
                    // Keeps its memory, so later rows of this thread seldom allocate.
                    edge.clear();
                    for (std::uint32_t x = 0; x < cc; ++x) {
                        // A negative level means the table cannot decide, and the pixel is left
                        // for the transform.
                        const int level = levels.Level(samples + std::size_t(x) * 3);
                        if (level < 0)
                            edge.push_back(x);
                        else
                            levelRow[x] = static_cast<std::uint8_t>(level);
                    }
                    if (edge.empty())
                        return;
                    const std::size_t count = edge.size();
                    // The undecided pixels are packed together: with edge 5 and 9, samples 15 to
                    // 17 go to in[0..2] and samples 27 to 29 to in[3..5]. There are at most cc of
                    // them, so in and out are large enough.
                    for (std::size_t e = 0; e < count; ++e)
                        for (unsigned c = 0; c < 3; ++c)
                            in[3 * e + c] = samples[std::size_t(edge[e]) * 3 + c] / 255.0;
                    cmsDoTransform(transform, in.data(), out.data(), static_cast<cmsUInt32Number>(count));
                    edgeLevels.resize(count);
                    // The results are rounded by the same helper as in convertRow, as a
                    // one-component row of count pixels.
                    Helpers::SamplesDoubleToInt(static_cast<std::uint32_t>(count), 1, 1, {}, out.data(), count, 8,
                                                static_cast<std::int32_t>(count), edgeLevels.data(), count);
                    // Each level goes back to the column its pixel came from.
                    for (std::size_t e = 0; e < count; ++e)
                        levelRow[edge[e]] = edgeLevels[e];
                };
            });
            return;
        }
    }
    // The general path, for all that neither the table nor the gray levels have handled.
    ForEachRow(job.rowCount, Threads(), [&] {
        return [&, in = std::vector<double>(std::uint64_t(cc) * n),
                out = std::vector<double>(std::uint64_t(cc) * targetColour),
                runs = std::vector<std::uint32_t>(cc)](std::uint32_t i) mutable { convertRow(i, in, out, runs); };
    });
}

} // namespace Zorvane::Folian::DAL
