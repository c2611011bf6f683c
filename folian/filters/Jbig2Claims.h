#pragma once

#include <cstddef>

namespace Zorvane::Folian::COS::Filter {

// A look at what the segments of a JBIG2 stream ask the decoder to do,
// before it does it. A few bytes can claim hundreds of millions of symbol
// instances in a text region, or a halftone grid of billions of cells;
// jbig2dec then loops that often whatever the data holds, which is a hang
// in all but name. A region may place at most as many symbols, and a
// halftone grid have at most as many cells, as the region has pixels;
// a real encoder never comes near that.
//
// True when every region segment keeps to that, or when the segments
// cannot be walked any further (jbig2dec then stops at the same point).
// `file` says that the data is a JBIG2 file with its header rather than the
// embedded organisation. Never raises.
bool Jbig2ClaimsPlausible(const unsigned char* data, std::size_t length, bool file);

} // namespace Zorvane::Folian::COS::Filter
