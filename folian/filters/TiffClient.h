#pragma once

struct tiff;
struct TIFFOpenOptions;

namespace Zorvane::Folian::COS::Filter {

// Opens a TIFF over client procedures with the options every adapter uses:
// the scratch buffer ceiling caps each libtiff allocation, and libtiff's
// errors and warnings stay silent (the adapters report failures themselves).
// `open` makes the TIFFClientOpenExt call with the options and `self`.
// Answers null when the options cannot be made or the open fails.
tiff* OpenTiffClient(tiff* (*open)(TIFFOpenOptions* options, void* self), void* self);

} // namespace Zorvane::Folian::COS::Filter
