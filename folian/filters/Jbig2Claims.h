#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zorvane::Folian::COS::Filter {

// A look at what the segments of a JBIG2 stream ask the decoder to do,
// before it does it. A few bytes can claim hundreds of millions of symbol
// instances in a text region, or a halftone grid of billions of cells;
// jbig2dec then loops that often whatever the data holds, which is a hang
// in all but name. A region may place at most as many symbols, and a
// halftone grid have at most as many cells, as the region has pixels;
// a real encoder never comes near that.
//
// A bound on the page, when one is known (0 for none): the image that the
// page becomes is cut to the image dictionary's Width and Height, so a page
// information segment claiming more (or an end-of-stripe row beyond it),
// or a region larger than it, only makes jbig2dec allocate and decode what
// is thrown away; a few mutated bytes turned one stream into 1.6 GB.
struct Jbig2Bound {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

enum class Jbig2Verdict { Plausible, TooManyClaims, BeyondBound };

// Plausible when every region segment keeps to the claims and the bound,
// or when the segments cannot be walked any further (jbig2dec then stops at
// the same point). `file` says that the data is a JBIG2 file with its
// header rather than the embedded organisation. Never raises.
Jbig2Verdict Jbig2ClaimsPlausible(const unsigned char* data, std::size_t length, bool file,
                                  const Jbig2Bound& bound = {});

// One step of feeding the decoder: the bytes up to `end` complete the
// segment (of `type`; 255 for the headers that lead random-access data).
// For a text region, its symbol instances and the pixels of its region:
// each instance draws its symbol cut to the region.
struct Jbig2Step {
    std::size_t end = 0;
    std::uint8_t type = 255;
    std::uint64_t instances = 0;
    std::uint64_t regionPixels = 0;
};

// The steps of the data in the order the decoder reads it, as far as the
// segments can be walked; the bytes after the last step are left over.
// Never raises.
std::vector<Jbig2Step> Jbig2Steps(const unsigned char* data, std::size_t length, bool file);

} // namespace Zorvane::Folian::COS::Filter
