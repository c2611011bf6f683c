#include "folian/filters/TiffClient.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

// libtiff reports through return values only; the per-handle handlers keep
// it from printing even where a process-wide handler is set.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

} // namespace

tiff* OpenTiffClient(tiff* (*open)(TIFFOpenOptions* options, void* self), void* self)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options, static_cast<tmsize_t>(std::min<std::uint64_t>(Quelm::GetLimits().scratchBufferCeiling,
                                                               std::numeric_limits<tmsize_t>::max())));
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TIFF* result = open(options, self);
    TIFFOpenOptionsFree(options);
    return result;
}

} // namespace Zorvane::Folian::COS::Filter
