#include "folian/filters/Jbig2Claims.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr std::uint32_t kUnknownLength = 0xFFFFFFFF;

struct Reader {
    const unsigned char* data;
    std::size_t length;

    bool Has(std::size_t pos, std::size_t count) const { return pos <= length && count <= length - pos; }
    std::uint32_t Big32(std::size_t pos) const
    {
        return (std::uint32_t(data[pos]) << 24) | (std::uint32_t(data[pos + 1]) << 16) |
               (std::uint32_t(data[pos + 2]) << 8) | data[pos + 3];
    }
    std::uint16_t Big16(std::size_t pos) const { return static_cast<std::uint16_t>((data[pos] << 8) | data[pos + 1]); }
};

struct Header {
    std::uint8_t type = 0;
    std::uint32_t dataLength = 0;
    std::size_t size = 0; // of the header itself
};

bool ReadHeader(const Reader& in, std::size_t pos, Header& header)
{
    if (!in.Has(pos, 6))
        return false;
    const std::uint32_t number = in.Big32(pos);
    const unsigned char flags = in.data[pos + 4];
    header.type = flags & 0x3F;
    std::size_t at = pos + 5;
    std::uint64_t referred = in.data[at] >> 5;
    if (referred == 7) {
        if (!in.Has(at, 4))
            return false;
        referred = in.Big32(at) & 0x1FFFFFFF;
        at += 4 + (referred + 8) / 8;
    } else {
        at += 1;
    }
    const std::uint64_t numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    if (referred > in.length / numberSize)
        return false;
    at += static_cast<std::size_t>(referred * numberSize);
    at += (flags & 0x40) ? 4 : 1;
    if (!in.Has(at, 4))
        return false;
    header.dataLength = in.Big32(at);
    header.size = at + 4 - pos;
    return true;
}

// The data length of an immediate generic region whose header leaves it
// open: the data ends with a marker (0xFF 0xAC, or 0x00 0x00 for MMR)
// followed by the 4-byte row count.
bool FindUnknownLength(const Reader& in, std::size_t begin, std::uint32_t& length)
{
    if (!in.Has(begin, 18))
        return false;
    const bool mmr = in.data[begin + 17] & 1;
    const unsigned char first = mmr ? 0x00 : 0xFF, second = mmr ? 0x00 : 0xAC;
    for (std::size_t pos = begin + 18; in.Has(pos, 6); ++pos) {
        if (in.data[pos] == first && in.data[pos + 1] == second) {
            const std::size_t total = pos + 6 - begin;
            if (total >= kUnknownLength)
                return false;
            length = static_cast<std::uint32_t>(total);
            return true;
        }
    }
    return false;
}

// The symbol instances a text region's data (from its region information
// on) claims; false when the data ends before the count.
bool TextRegionInstances(const Reader& region, std::uint64_t& instances)
{
    std::size_t at = 17;
    if (!region.Has(at, 2))
        return false;
    const std::uint16_t flags = region.Big16(at);
    at += 2;
    if (flags & 0x0001)
        at += 2; // Huffman table selection
    if ((flags & 0x0002) && !(flags & 0x8000))
        at += 4; // refinement AT pixels
    if (!region.Has(at, 4))
        return false;
    instances = region.Big32(at);
    return true;
}

bool IsTextRegion(std::uint8_t type) { return type == 4 || type == 6 || type == 7; }

// The claims of one region segment's data against its own pixel count.
bool RegionPlausible(const Reader& in, std::uint8_t type, std::size_t begin, std::uint32_t dataLength)
{
    const bool text = IsTextRegion(type);
    const bool halftone = type == 20 || type == 22 || type == 23;
    if ((!text && !halftone) || !in.Has(begin, 17))
        return true;
    const Reader region{in.data + begin, std::min<std::size_t>(dataLength, in.length - begin)};
    if (!region.Has(0, 17))
        return true;
    const std::uint64_t pixels = std::uint64_t(region.Big32(0)) * region.Big32(4);
    if (text) {
        std::uint64_t instances = 0;
        return !TextRegionInstances(region, instances) || instances <= pixels;
    }
    // Halftone: flags, then the grid's width and height.
    constexpr std::size_t at = 17;
    if (!region.Has(at + 1, 8))
        return true;
    return std::uint64_t(region.Big32(at + 1)) * region.Big32(at + 5) <= pixels;
}

bool IsRegion(std::uint8_t type)
{
    switch (type) {
    case 4: case 6: case 7:    // text
    case 20: case 22: case 23: // halftone
    case 36: case 38: case 39: // generic
    case 40: case 42: case 43: // refinement
        return true;
    default:
        return false;
    }
}

// The sizes a segment asks jbig2dec to allocate, against the bound. A
// generic region of unknown height (0xFFFFFFFF) takes its row count from
// the end of its data, which `rows` gives when known.
bool WithinBound(const Reader& in, std::uint8_t type, std::size_t begin, std::uint32_t dataLength,
                 const Jbig2Bound& bound, std::uint32_t rows)
{
    if (bound.Width == 0 || bound.Height == 0)
        return true;
    const Reader segment{in.data + begin, begin <= in.length ? std::min<std::size_t>(dataLength, in.length - begin) : 0};
    constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
    if (type == 48) {
        // Page information: width, height (unknown for a striped page,
        // which grows by its end-of-stripe rows).
        if (!segment.Has(0, 8))
            return true;
        const std::uint32_t height = segment.Big32(4);
        return segment.Big32(0) <= bound.Width && (height == kUnknown || height <= bound.Height);
    }
    if (type == 50) {
        // End of stripe: the page grows to this row.
        return !segment.Has(0, 4) || segment.Big32(0) < bound.Height;
    }
    if (IsRegion(type)) {
        if (!segment.Has(0, 8))
            return true;
        std::uint32_t height = segment.Big32(4);
        if (height == kUnknown)
            height = rows;
        return segment.Big32(0) <= bound.Width && height <= bound.Height;
    }
    return true;
}

// The row count at the end of an immediate generic region whose data
// length was left open, or 0 when there is none.
std::uint32_t TrailingRows(const Reader& in, std::size_t begin, std::uint32_t dataLength)
{
    if (dataLength < 4 || !in.Has(begin, dataLength))
        return 0;
    return in.Big32(begin + dataLength - 4);
}

// Walks the segments in the order the decoder reads them, calling `visit`
// with each header, where its data begins and where its feeding step ends,
// and the row count of a generic region of open length (0 when none). A
// false from `visit` ends the walk; so does a segment that cannot be read.
template <class Visit>
void WalkSegments(const Reader& in, bool file, Visit visit)
{
    std::size_t pos = 0;
    bool randomAccess = false;
    if (file) {
        // Signature, flags, and the page count unless the flags say it is
        // unknown.
        if (!in.Has(0, 9))
            return;
        const unsigned char flags = in.data[8];
        randomAccess = !(flags & 1);
        pos = (flags & 2) ? 9 : 13;
    }
    if (!randomAccess) {
        for (Header header; ReadHeader(in, pos, header);) {
            const std::size_t begin = pos + header.size;
            std::uint32_t rows = 0;
            if (header.dataLength == kUnknownLength) {
                if (!FindUnknownLength(in, begin, header.dataLength))
                    return;
                rows = TrailingRows(in, begin, header.dataLength);
            }
            if (!visit(header, begin, rows) || !in.Has(begin, header.dataLength))
                return;
            pos = begin + header.dataLength;
        }
        return;
    }
    // Random access: every header first, up to the end-of-file segment, then
    // the data of each in the same order.
    std::vector<Header> headers;
    for (Header header; ReadHeader(in, pos, header);) {
        headers.push_back(header);
        pos += header.size;
        if (header.type == 51 || header.dataLength == kUnknownLength)
            break;
    }
    Header leading;
    leading.type = 255;
    if (!visit(leading, pos, 0))
        return;
    for (const Header& header : headers) {
        if (header.dataLength == kUnknownLength || !visit(header, pos, 0) || !in.Has(pos, header.dataLength))
            return;
        pos += header.dataLength;
    }
}

} // namespace

Jbig2Verdict Jbig2ClaimsPlausible(const unsigned char* data, std::size_t length, bool file, const Jbig2Bound& bound)
{
    Jbig2Verdict verdict = Jbig2Verdict::Plausible;
    WalkSegments(Reader{data, length}, file, [&](const Header& header, std::size_t begin, std::uint32_t rows) {
        if (header.type == 255)
            return true;
        const Reader in{data, length};
        if (!RegionPlausible(in, header.type, begin, header.dataLength))
            verdict = Jbig2Verdict::TooManyClaims;
        else if (!WithinBound(in, header.type, begin, header.dataLength, bound, rows))
            verdict = Jbig2Verdict::BeyondBound;
        return verdict == Jbig2Verdict::Plausible;
    });
    return verdict;
}

std::vector<Jbig2Step> Jbig2Steps(const unsigned char* data, std::size_t length, bool file)
{
    std::vector<Jbig2Step> steps;
    const Reader in{data, length};
    WalkSegments(in, file, [&](const Header& header, std::size_t begin, std::uint32_t) {
        Jbig2Step step;
        step.type = header.type;
        step.end = header.type == 255 ? begin : begin + std::min<std::size_t>(header.dataLength, length - begin);
        if (IsTextRegion(header.type) && in.Has(begin, 17)) {
            const Reader region{data + begin, std::min<std::size_t>(header.dataLength, length - begin)};
            if (region.Has(0, 8) && TextRegionInstances(region, step.instances))
                step.regionPixels = std::uint64_t(region.Big32(0)) * region.Big32(4);
            else
                step.instances = 0;
        }
        steps.push_back(step);
        return true;
    });
    return steps;
}

} // namespace Zorvane::Folian::COS::Filter
