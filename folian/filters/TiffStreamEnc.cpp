/*
 * Feeds one image to libtiff and gets the bare compressed strip back. The constructor opens a TIFF
 * whose handle is the encoder itself, and each Encode sets the tags for its mode and ends in
 * EncodeAndSave. While libtiff works it calls back into TiffStreamEncIO, which copies bytes into
 * out_ and keeps position_, end_, writes_ and errors_ up to date. EncodeAndSave then turns
 * recorded errors into exceptions and cuts the strip out of out_. That state is not reset between
 * calls, so writes_ also counts what the constructor caused.
 */
#include "folian/filters/TiffStreamEnc.h"

#include <tiffio.h>

#include <cstring>
#include <exception>

#include "folian/ErrorCodes.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/TiffClient.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kEncode = "Zorvane::Folian::COS::Filter::TiffStreamEnc::Encode";
constexpr const char* kEncodeAndSave = "Zorvane::Folian::COS::Filter::TiffStreamEnc::EncodeAndSave";
constexpr const char* kWrite = "Zorvane::Folian::COS::Filter::TiffStreamEnc::write";

// Frames for the adapter to raise later; inside libtiff nothing may be
// thrown, not even an allocation failure of the list itself.
void Record(Quelm::Errors& errors, const Quelm::ErrorData& code, const char* function, int line) noexcept
{
    try {
        errors.Add(code, function, line);
    } catch (...) {
    }
}

// T is deduced from the argument and goes through C varargs, so the argument must have the width
// libtiff reads for that tag: a plain int serves the 16-bit tags, while sizes are passed as
// std::uint32_t. The line argument is the number reported in the raised frame.
template <class T>
void SetField(TIFF* tiff, std::uint32_t tag, T value, int line)
{
    if (TIFFSetField(tiff, tag, value) != 1)
        Raise(ERR_UNKNOWN, kEncode, line);
}

} // namespace

// libtiff's client I/O over the output block.
struct TiffStreamEncIO {
    static TiffStreamEnc* Self(thandle_t handle) { return static_cast<TiffStreamEnc*>(handle); }

    static tmsize_t Read(thandle_t handle, void*, tmsize_t)
    {
        Record(Self(handle)->errors_, MakeErrorData(ERR_INCONSISTENCY),
               "Zorvane::Folian::COS::Filter::TiffStreamEnc::read", 62);
        return -1;
    }

    // Stores count bytes at position_ and moves it on. With position_ 8 and count 100, end is 108
    // and end_ becomes 108; a later 4-byte patch at position 4 ends at 8 and leaves end_ at 108.
    // Any failure answers -1 with position_ and end_ unchanged, though the entry in writes_ may
    // already be there.
    static tmsize_t Write(thandle_t handle, void* bytes, tmsize_t count)
    {
        TiffStreamEnc* self = Self(handle);
        if (count < 0)
            return -1;
        const std::uint64_t end = self->position_ + static_cast<std::uint64_t>(count);
        try {
            self->writes_.emplace_back(self->position_, end);
            while (self->out_.Capacity() < end)
                self->out_.Grow();
        } catch (const Quelm::Errors& errors) {
            // Copying the frames can itself run out of memory; then the -1 alone tells libtiff of
            // the failure.
            try {
                self->errors_.insert(self->errors_.end(), errors.begin(), errors.end());
            } catch (...) {
            }
            return -1;
        } catch (const std::exception& e) {
            // Record guards only its own body, and its arguments are built before it is entered,
            // so the conversion of the exception needs this outer try.
            try {
                Record(self->errors_, Quelm::StdExceptionToErrorData(e), kWrite, 88);
            } catch (...) {
            }
            return -1;
        } catch (...) {
            Record(self->errors_, MakeErrorData(ERR_NOT_ENOUGH_MEMORY), kWrite, 93);
            return -1;
        }
        if (count > 0)
            std::memcpy(self->out_.Data() + self->position_, bytes, static_cast<std::size_t>(count));
        self->position_ = end;
        self->end_ = std::max(self->end_, end);
        return count;
    }

    // Only moves position_; a place past the end is allowed, and the block grows when something is
    // written there. The offset is unsigned, so a step back arrives as a huge number and wraps to
    // the right place: from 100, an offset of 2^64 - 4 gives 96. An unknown whence is recorded and
    // leaves the position alone.
    static toff_t Seek(thandle_t handle, toff_t offset, int whence)
    {
        TiffStreamEnc* self = Self(handle);
        switch (whence) {
        case SEEK_SET:
            self->position_ = offset;
            break;
        case SEEK_CUR:
            self->position_ += offset;
            break;
        case SEEK_END:
            self->position_ = self->end_ + offset;
            break;
        default:
            try {
                self->errors_.Add(MakeErrorData(ERR_INCONSISTENCY), "Zorvane::Folian::COS::Filter::TiffStreamEnc::seek",
                                  123, ToWString(whence));
            } catch (...) {
            }
            break;
        }
        return self->position_;
    }

    // The file size is the furthest byte written, not the capacity of the block, which may be
    // larger.
    static toff_t Size(thandle_t handle) { return Self(handle)->end_; }
    static int Close(thandle_t) { return 0; }
    // Answering 0 tells libtiff that the file cannot be mapped.
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};

TiffStreamEnc::TiffStreamEnc(FilterOutput& out) : out_(out)
{
    // libtiff may call the client procedures during the open; the members they use are initialised
    // before this body runs. The TIFF keeps the address of this object as its handle, so the
    // encoder must stay where it is.
    tiff_ = OpenTiffClient(
        [](TIFFOpenOptions* options, void* self) {
            using IO = TiffStreamEncIO;
            return TIFFClientOpenExt("", "wm", self, IO::Read, IO::Write, IO::Seek, IO::Close, IO::Size, IO::Map,
                                     IO::Unmap, options);
        },
        this);
    if (!tiff_)
        Raise(ERR_UNKNOWN, "Zorvane::Folian::COS::Filter::TiffStreamEnc::TiffStreamEnc", 43);
}

TiffStreamEnc::~TiffStreamEnc()
{
    // Closing can still flush through Write, so the FilterOutput must outlive this object.
    if (tiff_)
        TIFFClose(tiff_);
}

void TiffStreamEnc::Encode(std::string& data, std::uint32_t width, std::uint32_t rows, std::int64_t& k, bool& endOfLine,
                           bool& encodedByteAlign, std::uint32_t& columns, std::uint32_t& rowsOut, bool& endOfBlock)
{
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes, so 3 rows need 6. The 64-bit
    // arithmetic cannot overflow for any 32-bit width and rows.
    const std::uint64_t rowBytes = (std::uint64_t(width) + 7) / 8;
    const std::uint64_t expected = rowBytes * rows;
    if (data.size() < expected)
        Raise(ERR_WRONG_PARAM, kEncode, 163, ToWString(static_cast<unsigned long long>(data.size())),
              ToWString(static_cast<unsigned long long>(expected)));
    // EncodeAndSave encodes the whole string, so surplus bytes have to go first.
    data.resize(static_cast<std::size_t>(expected));
    // In the PDF fax parameters a negative K means pure two-dimensional coding, which is Group 4.
    k = -1;
    columns = width;
    rowsOut = rows;
    SetField(tiff_, TIFFTAG_SAMPLEFORMAT, 1, 178);
    SetField(tiff_, TIFFTAG_IMAGEWIDTH, width, 182);
    SetField(tiff_, TIFFTAG_IMAGELENGTH, rows, 186);
    SetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1, 190);
    SetField(tiff_, TIFFTAG_BITSPERSAMPLE, 1, 194);
    SetField(tiff_, TIFFTAG_PHOTOMETRIC, 1, 198);
    SetField(tiff_, TIFFTAG_PLANARCONFIG, 1, 202);
    SetField(tiff_, TIFFTAG_ORIENTATION, 1, 206);
    SetField(tiff_, TIFFTAG_FILLORDER, 1, 210);
    // One strip takes all the rows, because EncodeAndSave writes and reads back strip 0 alone.
    SetField(tiff_, TIFFTAG_ROWSPERSTRIP, rows, 214);
    SetField(tiff_, TIFFTAG_SUBFILETYPE, 0, 218);
    SetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4, 222);
    // FAXMODE belongs to the fax codec and can be asked for only once the compression is set. A
    // mode of 0 gives encodedByteAlign false and endOfBlock true.
    int mode = 0;
    if (TIFFGetField(tiff_, TIFFTAG_FAXMODE, &mode) != 1)
        Raise(ERR_UNKNOWN, kEncode, 231);
    // Group 4 rows carry no end-of-line codes, whatever the mode says.
    endOfLine = false;
    encodedByteAlign = (mode & FAXMODE_BYTEALIGN) != 0;
    endOfBlock = (mode & FAXMODE_NORTC) == 0;
    EncodeAndSave(data);
}

// Treats the bytes as an image one row high with one 8-bit sample per pixel: 5 bytes make a 5 by 1
// image. The length must fit in 32 bits, as it becomes the image width. Empty data raises, since
// EncodeAndSave demands a positive count.
void TiffStreamEnc::Encode(std::string& data)
{
    SetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(data.size()), 259);
    SetField(tiff_, TIFFTAG_IMAGELENGTH, 1, 263);
    SetField(tiff_, TIFFTAG_BITSPERSAMPLE, 8, 267);
    SetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1, 271);
    SetField(tiff_, TIFFTAG_ROWSPERSTRIP, 1, 275);
    SetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_LZW, 279);
    SetField(tiff_, TIFFTAG_PHOTOMETRIC, 0, 283);
    SetField(tiff_, TIFFTAG_FILLORDER, 1, 287);
    SetField(tiff_, TIFFTAG_PLANARCONFIG, 1, 291);
    EncodeAndSave(data);
}

void TiffStreamEnc::EncodeAndSave(std::string& data)
{
    const tmsize_t written = TIFFWriteEncodedStrip(tiff_, 0, data.data(), static_cast<tmsize_t>(data.size()));
    if (written <= 0) {
        // Frames recorded by the client procedures name the real cause, so they take precedence
        // over the general error.
        if (!errors_.empty())
            Quelm::Raise(errors_);
        Raise(ERR_UNKNOWN, kEncodeAndSave, 307);
    }
    // The directory says where the strip lies, not the order in which
    // libtiff happened to write the pieces of the file. It is read before
    // the flush, which writes the directory and starts a new one.
    toff_t* offsets = nullptr;
    toff_t* counts = nullptr;
    const bool placed = TIFFGetField(tiff_, TIFFTAG_STRIPOFFSETS, &offsets) == 1 &&
                        TIFFGetField(tiff_, TIFFTAG_STRIPBYTECOUNTS, &counts) == 1 && offsets && counts;
    // The arrays belong to libtiff, so the two values are copied out before the flush. A failed
    // lookup is raised only later, after the errors of the flush have had their turn.
    const std::uint64_t lo = placed ? offsets[0] : 0;
    const std::uint64_t count = placed ? counts[0] : 0;
    TIFFFlush(tiff_);
    if (!errors_.empty())
        Quelm::Raise(errors_);
    if (writes_.size() < 4)
        Raise(ERR_INCONSISTENCY, kEncodeAndSave, 341, ToWString(static_cast<unsigned long long>(writes_.size())));
    if (!placed)
        Raise(ERR_UNKNOWN, kEncodeAndSave, 345);
    // Comparing with end_ - lo avoids a sum that could wrap. With end_ 500 and lo 8, a count of
    // 492 passes and 493 raises.
    if (lo > end_ || count > end_ - lo)
        Raise(ERR_INCONSISTENCY, kEncodeAndSave, 349);
    data.assign(reinterpret_cast<const char*>(out_.Data()) + lo, static_cast<std::size_t>(count));
}

} // namespace Zorvane::Folian::COS::Filter
