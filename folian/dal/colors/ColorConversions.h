#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "folian/dal/colors/Profiles.h"
#include "folian/dal/functions/Functions.h"

// The pieces the colour and image conversions are made of: lcms2 formats and
// conversions (double formats, relative colorimetric, no flags, one
// transform per call but for the kept one-colour transforms of a converter's
// own profiles), the colorant rules of Separation and DeviceN spaces,
// and the lookup-table path of low-bit-depth images.

namespace Zorvane::Folian::DAL {

// Kept by the caller of an image conversion between calls on one image.
using LookupTable = std::shared_ptr<std::vector<std::uint8_t>>;

double Clip(double x, double low, double high);

cmsUInt32Number GetLCMSFormat(cmsHPROFILE profile, bool extraChannel);

bool AreAllColorantsNone(const std::vector<std::string>& names);
bool GetProcessColorantIndexes(const std::vector<std::string>& names, std::vector<int>& indexes);
void MapProcessColorants(const std::vector<double>& values, const std::vector<int>& indexes,
                         std::vector<double>& cmyk);
void MapProcessColorantsArray(const double* input, const std::vector<int>& indexes, double* output,
                              std::size_t outputCount);

double GetTint(std::int32_t kind, double tint);
void GetTint(std::int32_t kind, const double* tints, std::size_t count, double* output);
double GetNone(std::int32_t kind);
void GetNone(std::int32_t kind, double* output, std::size_t count);

// One colour in lcms2's ranges of the source into values in 0..1.
void GetGrayColor(cmsHPROFILE source, const double* components, cmsHPROFILE target, std::vector<double>& output);
void GetRGBColor(cmsHPROFILE source, const double* components, cmsHPROFILE target, std::vector<double>& output);
void GetCMYKColor(cmsHPROFILE source, const double* components, cmsHPROFILE target, std::vector<double>& output);

// The same one-colour conversions (model 20 gray, 30 RGB, else CMYK) through
// transforms made once for each pair of profiles and kept: making one costs
// far more than running it on one colour. Only profiles that live as long as
// this object may be given.
class OneColorTransforms {
public:
    void Convert(std::int32_t model, cmsHPROFILE source, const double* components, cmsHPROFILE target,
                 std::vector<double>& output);

private:
    struct Entry {
        cmsHPROFILE source;
        cmsHPROFILE target;
        std::int32_t model;
        std::unique_ptr<TransformHandle> transform;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};
// Whole-image transforms between profiles that live as long as this
// object, made once for each pair of profiles and formats and kept: a page
// drawn again converts the same small pictures (an indexed palette is a few
// colours) and making the transform cost more than running it. lcms2 runs
// one transform on several threads at once (its one-pixel cache is copied
// per call; the image loops already share a transform between workers), so
// a kept transform is handed out as it is; only the list is locked.
class KeptTransforms {
public:
    // Null when lcms2 refuses the pair.
    cmsHTRANSFORM Get(cmsHPROFILE source, cmsUInt32Number from, cmsHPROFILE target, cmsUInt32Number to);

private:
    struct Entry {
        cmsHPROFILE source;
        cmsUInt32Number from;
        cmsHPROFILE target;
        cmsUInt32Number to;
        std::unique_ptr<TransformHandle> transform;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};
// Pixels in lcms2's ranges on both sides.
void GetColors(std::size_t pixels, cmsHPROFILE source, const double* input, cmsHPROFILE target, double* output);
// count / source components pixels into values in 0..1.
void GetColorArray(std::size_t count, cmsHPROFILE source, const double* input, cmsHPROFILE target,
                   double* output);

// Converts the region through a table of every combination of the n source
// samples (n x bits at most 8), built once into `table`. Row i of the target
// is written at i x target stride.
void ConvertImageByTable(std::uint8_t n, std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                         std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                         const std::vector<double>& decode, const std::vector<double>& sourceRanges,
                         std::uint8_t bits, std::int32_t sourceStride, const std::uint8_t* source,
                         std::size_t sourceSize, std::int32_t targetKind, std::uint8_t targetBits,
                         std::int32_t targetStride, std::uint8_t* target, std::size_t targetSize,
                         LookupTable& table, cmsHPROFILE sourceProfile, cmsHPROFILE targetProfile,
                         const std::vector<double>& targetRanges);

} // namespace Zorvane::Folian::DAL
