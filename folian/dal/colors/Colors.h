#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "folian/dal/colors/ColorConversions.h"
#include "folian/dal/colors/Profiles.h"
#include "folian/dal/functions/Functions.h"

namespace Zorvane::Folian::ADP {
class Document;
}

namespace Zorvane::Folian::DAL {

// The colour converter of one document: the profiles that give meaning to
// device values, one target profile per colour kind, and the conversions of
// colours and images into a kind. Colour spaces built on colour spaces are
// followed at most Quelm::GetLimits().colorSpaceDepth deep; a space met
// again on its own chain raises "Folian::ERR_PDF_STRUCTURE".
class Colors {
public:
    Colors(ADP::Document* document, Functions* functions);
    virtual ~Colors();
    Colors(const Colors&) = delete;
    Colors& operator=(const Colors&) = delete;

    // Components of a space (an ICCBased space with N of 0 or above 4 is
    // refused) and of a kind.
    static std::uint8_t GetCompNum(ColorSpacePtr space);
    static std::uint8_t GetCompNum(std::int32_t kind);
    void GetDefaultColor(ColorSpacePtr space, std::vector<double>& color);

    // One colour, or count / n colours back to back, into the kind.
    bool ConvertColor(ColorSpacePtr space, const std::vector<double>& color, std::int32_t kind,
                      std::vector<double>& output, FunctionPtr f1 = {}, FunctionPtr f2 = {});
    bool ConvertColor(ColorSpacePtr space, const double* input, std::size_t count, std::int32_t kind,
                      double* output, std::int32_t capacity, FunctionPtr f1 = {}, FunctionPtr f2 = {});

    // A rectangle of packed samples into target samples of 8 or 16 bits;
    // the source is read only within its size.
    bool ConvertImage(std::uint32_t width, std::uint32_t height, std::uint32_t firstColumn,
                      std::uint32_t columnCount, std::uint32_t firstRow, std::uint32_t rowCount,
                      ColorSpacePtr space, std::uint8_t extraChannels, const std::vector<double>& decode,
                      std::uint8_t bits, std::int32_t sourceStride, const std::uint8_t* source,
                      std::size_t sourceSize, std::int32_t targetKind, bool targetAlpha, std::uint8_t targetBits,
                      std::int32_t targetStride, std::uint8_t* target, std::size_t targetSize, FunctionPtr f1,
                      FunctionPtr f2, LookupTable& table);
    void ConvertWholeImage(std::uint32_t width, std::uint32_t height, ColorSpacePtr space,
                           std::uint8_t extraChannels, const std::vector<double>& decode, std::uint8_t bits,
                           std::int32_t sourceStride, const std::uint8_t* source, std::size_t sourceSize,
                           std::int32_t targetKind, bool targetAlpha, std::uint8_t targetBits,
                           std::int32_t targetStride, std::uint8_t* target, std::size_t targetSize, FunctionPtr f1,
                           FunctionPtr f2, LookupTable& table);
    void ConvertImageRow(std::uint32_t columnCount, ColorSpacePtr space, std::uint8_t extraChannels,
                         const std::vector<double>& decode, std::uint8_t bits, const std::uint8_t* row,
                         std::size_t rowSize, std::int32_t targetKind, bool targetAlpha, std::uint8_t targetBits,
                         std::uint8_t* target, std::size_t targetRowSize, FunctionPtr f1, FunctionPtr f2,
                         LookupTable& table);

    // Whether ConvertImage gives samples of the space back unchanged in the
    // kind (no extra channels, no alpha): a device family into its own kind,
    // the same depth, no Decode but the default one.
    bool CopiesSamples(const ColorSpacePtr& space, std::int32_t kind, const std::vector<double>& decode,
                       std::uint8_t bits, std::uint8_t targetBits) const;

    // Worker threads of the whole-image loops; 0 (the default) means
    // omp_get_num_procs. For measurements and tests.
    void SetThreadCount(int threads) { threads_ = threads; }

    std::int32_t bestGray = Gray18;
    std::int32_t bestRGB = SRGB;
    std::int32_t bestCMYK = CMYKCoated;

private:
    struct Chain;
    class ImageJob;

    cmsHPROFILE TargetProfile(std::int32_t kind) const;
    // A device family into its own kind: samples are repacked, not
    // colour-managed.
    bool OwnKind(std::int32_t family, std::int32_t kind) const;
    void Convert(ColorSpacePtr space, const std::vector<double>& color, std::int32_t kind,
                 std::vector<double>& output, Chain& chain);
    void ConvertArray(ColorSpacePtr space, const double* input, std::size_t count, std::int32_t kind,
                      double* output, std::int32_t capacity, Chain& chain);
    void Image(const ImageJob& job, ColorSpacePtr space, const std::vector<double>& decode, Chain& chain);
    int Threads() const;

    ADP::Document* document_;
    Functions* functions_;
    int threads_ = 0;

    ProfileHandle sourceGray;
    ProfileHandle gray18;
    ProfileHandle gray22;
    ProfileHandle sourceRGB;
    ProfileHandle srgb;
    ProfileHandle adobeRgb;
    ProfileHandle appleRgb;
    ProfileHandle sourceCMYK;
    ProfileHandle coatedCMYK;
    // From the device profiles above to the targets above.
    OneColorTransforms deviceTransforms_;
    // Whole-image transforms from the device profiles above to the targets.
    KeptTransforms imageTransforms_;
};

} // namespace Zorvane::Folian::DAL
