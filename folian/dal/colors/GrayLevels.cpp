/*
 * Fills, once for a pair of profiles, the tables from which Level answers without a colour
 * transform. A failed check returns early and leaves usable_ false, so Usable has to be asked
 * before Level. Level adds three luminance_ entries, takes a first guess from start_ and climbs
 * change_ to the level.
 */
#include "folian/dal/colors/GrayLevels.h"

#include <cmath>
#include <limits>

namespace Zorvane::Folian::DAL {

GrayLevels::GrayLevels(cmsHPROFILE rgb, cmsHPROFILE gray)
{
    if (!rgb || !gray || cmsGetColorSpace(rgb) != cmsSigRgbData || cmsGetColorSpace(gray) != cmsSigGrayData ||
        cmsGetPCS(rgb) != cmsSigXYZData || !cmsIsMatrixShaper(rgb) || !cmsIsMatrixShaper(gray))
        return;
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(rgb, curves[c]));
        const auto* colorant = static_cast<const cmsCIEXYZ*>(cmsReadTag(rgb, colorants[c]));
        if (!curve || !colorant || !(colorant->Y >= 0))
            return;
        // The float the pipeline's curve stage is given.
        for (int v = 0; v < 256; ++v)
            luminance_[c][v] = colorant->Y * cmsEvalToneCurveFloat(curve, float(v / 255.0));
    }
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(gray, cmsSigGrayTRCTag));
    if (!curve || !cmsIsToneCurveMonotonic(curve))
        return;
    // The infinite last entry ends Level's climb at 255.
    const double infinity = std::numeric_limits<double>::infinity();
    change_[0] = -infinity;
    change_[256] = infinity;
    for (int k = 1; k < 256; ++k) {
        // Level 1 begins at 0.5 / 255 on the curve. The negated test below also turns away NaN.
        change_[k] = cmsEvalToneCurveFloat(curve, float((k - 0.5) / 255));
        if (!(change_[k] > change_[k - 1]) || !std::isfinite(change_[k]))
            return;
    }
    for (int k = 0; k < 256; ++k) {
        // A change at 0.5 leaves sums from 0.499995 up to 0.500005 undecided.
        above_[k] = k == 0 ? -infinity : change_[k] * (1 + kNear);
        below_[k] = k == 255 ? infinity : change_[k + 1] * (1 - kNear);
    }
    // The last level that begins before the bucket, less one for the
    // rounding of the bucket's index.
    unsigned k = 0;
    // Both sequences ascend, so k never has to go back.
    for (unsigned b = 0; b < kBuckets; ++b) {
        while (k < 255 && change_[k + 1] < double(b) / kBuckets)
            ++k;
        start_[b] = std::uint8_t(k ? k - 1 : 0);
    }
    // A negative sum could not become a bucket index.
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            if (!(luminance_[c][v] >= 0) || !std::isfinite(luminance_[c][v]))
                return;
    usable_ = true;
}

} // namespace Zorvane::Folian::DAL
