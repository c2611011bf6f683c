/*
 * Decodes CCITT fax data with libtiff by presenting it as a one-strip TIFF file in memory. The
 * constructor sizes and zeroes the output, builds the TIFF header and opens the file through the
 * client procedures of TiffStreamDecIO. Those procedures serve header and data as one run of bytes
 * and share the position and the error list with the decoder object. Decode then reads the strip
 * and raises whatever the procedures recorded, since no exception may pass through libtiff.
 */
#include "folian/filters/TiffStreamDec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "folian/ErrorCodes.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/TiffClient.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::COS::Filter::TiffStreamDec::TiffStreamDec";
constexpr const char* kDecode = "Zorvane::Folian::COS::Filter::TiffStreamDec::Decode";

// TIFF field type numbers: 3 is a 16-bit and 4 a 32-bit unsigned value.
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

// The header declares little-endian order, so values are written byte by byte, whatever the order
// of the host.
void PutLittle16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void PutLittle32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// One directory entry. The value count is not kept because BuildHeader writes 1 for each entry.
struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t value;
};

// A frame for the adapter to raise later; inside libtiff nothing may be
// thrown, not even an allocation failure of the list itself.
void Record(Quelm::Errors& errors, ErrorCode code, const char* function, int line,
            const Quelm::WString& data = {}) noexcept
{
    try {
        errors.Add(MakeErrorData(code), function, line, data);
    } catch (...) {
    }
}

} // namespace

// libtiff's client I/O over the virtual file.
struct TiffStreamDecIO {
    static TiffStreamDec* Self(thandle_t handle) { return static_cast<TiffStreamDec*>(handle); }

    static tmsize_t Read(thandle_t handle, void* destination, tmsize_t count)
    {
        TiffStreamDec* self = Self(handle);
        // Checked before the cast below, which would turn a negative count into a huge unsigned
        // one.
        if (count <= 0)
            return 0;
        const std::uint64_t header = self->header_.size();
        const std::uint64_t want = static_cast<std::uint64_t>(count);
        std::uint64_t copied = 0;
        if (self->position_ < header) {
            // A read that starts inside the header stops at its end.
            copied = std::min(header - self->position_, want);
            std::memcpy(destination, self->header_.data() + self->position_, copied);
        } else if (self->position_ < self->Size()) {
            // A position at or past the end copies nothing and answers 0, which matters because
            // Seek does not limit the position.
            copied = std::min(self->Size() - self->position_, want);
            std::memcpy(destination, self->data_ + (self->position_ - header), copied);
        }
        self->position_ += copied;
        return static_cast<tmsize_t>(copied);
    }

    // The file is read-only, so a write is answered with -1 and recorded; Decode raises the frame
    // once libtiff has returned.
    static tmsize_t Write(thandle_t handle, void*, tmsize_t)
    {
        Record(Self(handle)->errors_, ERR_INCONSISTENCY, "Zorvane::Folian::COS::Filter::TiffStreamDec::write", 673);
        return -1;
    }

    static toff_t Seek(thandle_t handle, toff_t offset, int whence)
    {
        TiffStreamDec* self = Self(handle);
        switch (whence) {
        case SEEK_SET:
            self->position_ = offset;
            break;
        case SEEK_CUR:
            // The arithmetic is unsigned, so a negative offset passed as its 64-bit pattern wraps
            // round to the right position.
            self->position_ += offset;
            break;
        case SEEK_END:
            self->position_ = self->Size() + offset;
            break;
        default:
            // ToWString runs before Record is entered, so an exception from it would escape the
            // try block inside Record. This outer one keeps it out of libtiff.
            try {
                Record(self->errors_, ERR_INCONSISTENCY, "Zorvane::Folian::COS::Filter::TiffStreamDec::seek", 695,
                       ToWString(whence));
            } catch (...) {
            }
            break;
        }
        return self->position_;
    }

    static toff_t Size(thandle_t handle) { return Self(handle)->Size(); }
    static int Close(thandle_t) { return 0; }
    // Answering 0 says that the file cannot be mapped, so libtiff gets its bytes through Read.
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};

TiffStreamDec::TiffStreamDec(const unsigned char* data, std::size_t length, FilterOutput& out, std::uint64_t expected,
                             std::int32_t columns, std::int32_t height, std::int32_t rowsPerStrip, std::int64_t k,
                             bool blackIs1, bool endOfLine, bool encodedByteAlign, bool endOfBlock)
    : data_(data), length_(length), out_(out)
{
    // libtiff decodes into the block as it finds it, so the block must hold
    // the whole strip, which is larger than the image when Columns exceeds
    // Width; the limits stop a size read from the file first.
    const std::uint64_t rowBytes = (std::uint64_t(static_cast<std::uint32_t>(columns)) + 7) / 8;
    const std::uint64_t rows =
        std::min<std::uint64_t>(static_cast<std::uint32_t>(rowsPerStrip), static_cast<std::uint32_t>(height));
    const std::uint64_t limit = Quelm::GetLimits().streamDecodedSize;
    // Zero columns give zero row bytes, which must not become the divisor. Such a strip is left
    // for Decode to refuse by its size.
    if (rowBytes != 0 && rows > limit / rowBytes)
        Raise(ERR_NOT_ENOUGH_MEMORY, kConstructor, 452);
    const std::uint64_t room = std::max(rowBytes * rows, expected);
    out_.Ensure(static_cast<std::size_t>(room));
    // Whatever the decoder does not reach then reads as 0 and not as old contents of the block.
    std::memset(out_.Data(), 0, static_cast<std::size_t>(room));

    // Must come before the open, because libtiff reads the header and the directory through Read
    // while it opens the file.
    BuildHeader(columns, height, rowsPerStrip, k, blackIs1);

    tiff_ = OpenTiffClient(
        [](TIFFOpenOptions* options, void* self) {
            using IO = TiffStreamDecIO;
            // In the mode, r opens for reading, m turns memory mapping off and c turns strip
            // chopping off.
            return TIFFClientOpenExt("", "rmc", self, IO::Read, IO::Write, IO::Seek, IO::Close, IO::Size, IO::Map,
                                     IO::Unmap, options);
        },
        this);
    if (!tiff_)
        Raise(ERR_UNKNOWN, kConstructor, 467);
    // The first two flags are inverted, since libtiff's bits say what is absent. With all three
    // false the mode is NORTC and NOEOL together.
    const int mode =
        (endOfBlock ? 0 : FAXMODE_NORTC) | (endOfLine ? 0 : FAXMODE_NOEOL) | (encodedByteAlign ? FAXMODE_BYTEALIGN : 0);
    if (TIFFSetField(tiff_, TIFFTAG_FAXMODE, mode) != 1) {
        // The destructor does not run when a constructor throws, so the handle has to be closed
        // here.
        TIFFClose(tiff_);
        tiff_ = nullptr;
        Raise(ERR_UNKNOWN, kConstructor, 488);
    }
}

TiffStreamDec::~TiffStreamDec()
{
    if (tiff_)
        TIFFClose(tiff_);
}

// Layout: 8 bytes of file header, a 2-byte entry count, 12 bytes for each entry and a 4-byte link
// to the next directory. The fax data follows at once.
void TiffStreamDec::BuildHeader(std::int32_t columns, std::int32_t height, std::int32_t rowsPerStrip, std::int64_t k,
                                bool blackIs1)
{
    // In ascending tag order, as TIFF requires; int32 values as their 32-bit
    // pattern.
    std::vector<Entry> entries = {
        {254, kLong, 0},
        {256, kLong, static_cast<std::uint32_t>(columns)},
        {257, kLong, static_cast<std::uint32_t>(height)},
        {258, kShort, 1},
        {259, kShort, k < 0 ? 4u : 3u},
        {262, kShort, blackIs1 ? 0u : 1u},
        {266, kShort, 1},
        {273, kLong, 0}, // StripOffsets, known once the count is
        {274, kShort, 1},
        {277, kShort, 1},
        {278, kLong, static_cast<std::uint32_t>(rowsPerStrip)},
        {279, kLong, static_cast<std::uint32_t>(length_)},
        {284, kShort, 1},
    };
    // K above 0 means mixed one- and two-dimensional coding, which bit 0 of tag 292 announces. It
    // is added here, between 284 and 339, to keep the tags in order.
    if (k > 0)
        entries.push_back({292, kLong, 1});
    entries.push_back({339, kShort, 1});
    const auto count = static_cast<std::uint32_t>(entries.size());
    for (Entry& entry : entries) {
        // The data starts after 8 + 2 + 12 * count + 4 bytes: at 182 for 14 entries and at 194 for
        // 15. This must equal the final size of header_, where Read switches to the data.
        if (entry.tag == 273)
            entry.value = 14 + 12 * count;
    }
    header_.clear();
    header_.push_back('I');
    header_.push_back('I');
    PutLittle16(header_, 42);
    PutLittle32(header_, 8);
    PutLittle16(header_, static_cast<std::uint16_t>(count));
    for (const Entry& entry : entries) {
        PutLittle16(header_, entry.tag);
        PutLittle16(header_, entry.type);
        PutLittle32(header_, 1);
        // A 16-bit value fills the first half of the 4-byte value field, and the rest is padding
        // that keeps the entry at 12 bytes.
        if (entry.type == kShort) {
            PutLittle16(header_, static_cast<std::uint16_t>(entry.value));
            PutLittle16(header_, 0);
        } else {
            PutLittle32(header_, entry.value);
        }
    }
    // A link of 0 ends the chain of directories.
    PutLittle32(header_, 0);
}

std::size_t TiffStreamDec::Decode()
{
    const tmsize_t size = TIFFStripSize(tiff_);
    if (size <= 0)
        Raise(ERR_UNKNOWN, kDecode, 735);
    // The block holds the strip as the header describes it; libtiff computes
    // the same size, and a different answer is refused rather than trusted.
    if (static_cast<std::uint64_t>(size) > out_.Capacity())
        Raise(ERR_UNKNOWN, kDecode, 738);
    const tmsize_t read = TIFFReadEncodedStrip(tiff_, 0, out_.Data(), size);
    TIFFFlush(tiff_);
    // Recorded frames go first because they name the cause, while the check below knows only that
    // the read failed.
    if (!errors_.empty())
        Quelm::Raise(errors_);
    if (read <= 0)
        Raise(ERR_UNKNOWN, kDecode, 742);
    // The full strip size, not the count libtiff returned.
    return static_cast<std::size_t>(size);
}

} // namespace Zorvane::Folian::COS::Filter
