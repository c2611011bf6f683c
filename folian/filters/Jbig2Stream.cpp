/*
 * Turns one JBIG2 page into packed 1-bit rows by driving the JB2 kit through callbacks.
 * DocumentStart opens a kit document with this object as the parameter of Read, GetProperties
 * insists on a single whole page and records its size, Decompress has the kit push rows into
 * Output, and DocumentEnd closes the document. handle_ ties the steps together: each step tests it
 * before calling the kit. Kit statuses become raised errors in CheckStatus, while Read and Output
 * turn exceptions into return values, so that none unwinds through the kit's own frames.
 */
#include "folian/filters/Jbig2Stream.h"

#include <algorithm>
#include <cstdlib>

#include "folian/ErrorCodes.h"
#include "folian/filters/Jb2Kit.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kStart = "Zorvane::Folian::COS::Filter::Jbig2Stream::DocumentStart";
constexpr const char* kGetProps = "Zorvane::Folian::COS::Filter::Jbig2Stream::GetProperties";
constexpr const char* kDecompress = "Zorvane::Folian::COS::Filter::Jbig2Stream::Decompress";
constexpr const char* kEnd = "Zorvane::Folian::COS::Filter::Jbig2Stream::DocumentEnd";

// Returned by Output, this comes back as the status of JB2_Document_Decompress_Page and is then
// raised by CheckStatus as ERR_UNKNOWN with -500 as Data1.
constexpr std::int32_t kOutputFailed = -500;

// A kit status as a frame; the kit's memory ceiling reads like any other
// decompression bomb, and a page larger than its image, or one that asks
// for far more bitmaps than its image can need, like any other image that
// disagrees with its dictionary.
void CheckStatus(JB2_Error status, const char* function, int line)
{
    if (status == JB2_ERR_MEMORY)
        Raise(ERR_NOT_ENOUGH_MEMORY, function, line, ToWString(status));
    if (status == JB2_ERR_BOUND || status == JB2_ERR_PIXELS)
        Raise(ERR_PDF_OBJECT_DAMAGED, function, line, ToWString(status));
    if (status != JB2_OK)
        Raise(ERR_UNKNOWN, function, line, ToWString(status));
}

} // namespace

Jbig2Stream::Jbig2Stream(IO::StreamPtr input, IO::StreamPtr output, std::uint32_t globalsLength)
    : input_(std::move(input)), output_(std::move(output)), globalsLength_(globalsLength)
{
    // Read clips every request against this cached size, so the input must not shrink while the
    // document is open.
    inputSize_ = input_->GetSize();
    if (inputSize_ <= 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Filter::Jbig2Stream::Jbig2Stream", 118, ToWString(inputSize_));
}

Jbig2Stream::~Jbig2Stream()
{
    // Covers a caller that left early because GetProperties or Decompress raised. The status is
    // dropped, since a destructor must not throw.
    if (handle_)
        JB2_Document_End(&handle_);
}

// malloc(0) may answer null or a unique pointer; size 0 is pinned to null here.
void* Jbig2Stream::Allocate(std::uint32_t size, void*) { return size ? std::malloc(size) : nullptr; }

std::int32_t Jbig2Stream::Free(void* address, void*)
{
    std::free(address);
    return 0;
}

std::uint32_t Jbig2Stream::Read(unsigned char* destination, std::uint32_t offset, std::uint32_t count, void* param)
{
    if (!destination || !param)
        return 0;
    auto* self = static_cast<Jbig2Stream*>(param);
    // Past the end the data has simply ended: the kit completes a page that
    // lacks its end segments itself, so nothing is made up here.
    if (offset >= self->inputSize_ || count == 0)
        return 0;
    // With 6 bytes of input, offset 3 and count 8 give min(8, 3) = 3. The subtraction is done in
    // 64 bits.
    const std::int64_t n = std::min<std::int64_t>(count, self->inputSize_ - offset);
    try {
        self->input_->GetChars(offset, n, destination);
    } catch (...) {
        // To the kit a failed read looks the same as the end of the data.
        return 0;
    }
    return static_cast<std::uint32_t>(n);
}

std::int32_t Jbig2Stream::Output(const unsigned char* row, std::uint32_t rowIndex, std::uint32_t width,
                                 std::int32_t bitsPerPixel, void* param)
{
    if (!row || !param)
        return 0;
    if (bitsPerPixel != 1)
        return -23;
    auto* self = static_cast<Jbig2Stream*>(param);
    try {
        // Rows are padded to whole bytes: a width of 10 gives 17 / 8 = 2.
        const std::size_t d = (std::size_t(width) + 7) / 8;
        if (!self->output_)
            return kOutputFailed;
        if (self->invert_) {
            // The row is const, so it is inverted in a copy; the member vector keeps its capacity
            // from row to row. Padding bits are flipped too.
            std::vector<unsigned char>& inverted = self->inverted_;
            inverted.assign(row, row + d);
            for (unsigned char& byte : inverted)
                byte = static_cast<unsigned char>(255 - byte);
            // The position comes from the row index alone, so rows may arrive in any order. The
            // product is formed in 64 bits because a large page can pass 4 GiB.
            self->output_->PutChars(static_cast<std::int64_t>(rowIndex * std::uint64_t(d)), inverted.data(),
                                    static_cast<std::int64_t>(d));
        } else {
            self->output_->PutChars(static_cast<std::int64_t>(rowIndex * std::uint64_t(d)), row,
                                    static_cast<std::int64_t>(d));
        }
        // Reached only once PutChars has returned, so refused rows are not counted; a row stored
        // twice counts twice.
        self->written_ += d;
    } catch (...) {
        return kOutputFailed;
    }
    return 0;
}

void Jbig2Stream::DocumentStart()
{
    if (handle_)
        Raise(ERR_INCONSISTENCY, kStart, 612);
    // The kit keeps this object's address as the parameter of Read, which is one reason the class
    // cannot be copied.
    CheckStatus(JB2_Document_Start(&handle_, Allocate, nullptr, Free, nullptr, Read, this, nullptr, 0), kStart, 625);
    if (globalsLength_)
        CheckStatus(JB2_Document_Set_Globals_Length(handle_, globalsLength_), kStart, 627);
    if (boundWidth_ && boundHeight_)
        CheckStatus(JB2_Document_Set_Page_Bound(handle_, boundWidth_, boundHeight_), kStart, 629);
}

void Jbig2Stream::GetProperties()
{
    if (!handle_)
        Raise(ERR_INCONSISTENCY, kGetProps, 635);
    std::int32_t pages = 0;
    CheckStatus(JB2_Document_Get_Property(handle_, JB2_PROP_PAGES, &pages), kGetProps, 644);
    if (pages != 1)
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, kGetProps, 649, u"0 or more than one page", ToWString(pages));
    // The properties below are those of the selected page, so the selection has to come first.
    CheckStatus(JB2_Document_Set_Page(handle_, 0), kGetProps, 654);
    CheckStatus(JB2_Document_Get_Property(handle_, JB2_PROP_PAGE_WIDTH, &pageWidth_), kGetProps, 658);
    CheckStatus(JB2_Document_Get_Property(handle_, JB2_PROP_PAGE_HEIGHT, &pageHeight_), kGetProps, 662);
    CheckStatus(JB2_Document_Get_Property(handle_, JB2_PROP_PAGE_XRES, &pageProperty13_), kGetProps, 666);
    CheckStatus(JB2_Document_Get_Property(handle_, JB2_PROP_PAGE_YRES, &pageProperty14_), kGetProps, 670);
    std::int32_t whole = 0;
    CheckStatus(JB2_Document_Get_Property(handle_, JB2_PROP_PAGE_WHOLE, &whole), kGetProps, 677);
    if (whole == 0)
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, kGetProps, 682, u"Stream contains regions");
}

void Jbig2Stream::Decompress()
{
    if (!handle_)
        Raise(ERR_INCONSISTENCY, kDecompress, 691);
    const std::int32_t zeros[4] = {};
    const JB2_Rect whole{zeros[0], zeros[1], zeros[2], zeros[3]};
    // Output runs inside this call, so SetOutput and SetInvert must be called before it.
    CheckStatus(JB2_Document_Decompress_Page(handle_, JB2_Scale{1, 1}, &whole, Output, this), kDecompress, 701);
}

void Jbig2Stream::DocumentEnd()
{
    if (!handle_)
        Raise(ERR_INCONSISTENCY, kEnd, 594);
    CheckStatus(JB2_Document_End(&handle_), kEnd, 601);
}

} // namespace Zorvane::Folian::COS::Filter
