#pragma once

#include <cstdint>
#include <vector>

#include "folian/cos/Stream.h"

namespace Zorvane::Folian::COS::Filter {

struct JB2_Document;

// Drives one JBIG2 decoding through the codec kit (Jb2Kit.h): the kit reads
// the segments (globals first) from the input stream in place, the adapter
// checks that they describe exactly one page and stores its rows in the
// output stream, (width + 7) / 8 bytes each, inverted when asked so that 0
// is black.
//
// The steps run once each, in order: DocumentStart, GetProperties,
// Decompress, DocumentEnd. A step out of order raises
// "Folian::ERR_INCONSISTENCY"; a kit failure raises "Folian::ERR_UNKNOWN"
// (or "Folian::ERR_NOT_ENOUGH_MEMORY" for the kit's memory ceiling) with the
// kit's status as Data1. Each decoding stands alone: nothing outlives the
// adapter. The procedures handed to the kit never throw; destruction ends an
// open document without checking it.
class Jbig2Stream {
public:
    // An input of size 0 raises "Folian::ERR_WRONG_PARAM" (line 118) with
    // the size as Data1. The output may be set later, once the page's size is
    // known and room made for it.
    // The first globalsLength bytes of the input are the global segments.
    Jbig2Stream(IO::StreamPtr input, IO::StreamPtr output, std::uint32_t globalsLength = 0);
    ~Jbig2Stream();
    Jbig2Stream(const Jbig2Stream&) = delete;
    Jbig2Stream& operator=(const Jbig2Stream&) = delete;

    void DocumentStart();
    // Refuses data without a page or with several
    // ("Folian::ERR_PDF_UNSUPPORTED_FEATURE", Data1 "0 or more than one
    // page", Data2 the count), selects the page and reads its size; a page
    // the kit cannot show whole is refused with Data1 "Stream contains
    // regions".
    void GetProperties();
    void Decompress();
    void DocumentEnd();

    // The largest page the caller can use, set before DocumentStart: a page
    // or region beyond it raises "Folian::ERR_PDF_OBJECT_DAMAGED" from
    // GetProperties before anything is allocated for it, as do bitmaps
    // beyond the JBIG2 pixel limits for such a page. 0 for none.
    void SetPageBound(std::uint32_t width, std::uint32_t height)
    {
        boundWidth_ = width;
        boundHeight_ = height;
    }
    void SetOutput(IO::StreamPtr output) { output_ = std::move(output); }
    void SetInvert(bool invert) { invert_ = invert ? 1 : 0; }

    std::int32_t PageWidth() const { return pageWidth_; }
    std::int32_t PageHeight() const { return pageHeight_; }
    std::uint64_t RowBytes() const { return (std::uint64_t(pageWidth_) + 7) / 8; }
    std::uint64_t Written() const { return written_; }

    // The procedures handed to the kit, the adapter as their parameter. Read
    // answers the bytes it really supplied (0 past the end or for a null
    // pointer); Output answers 0, -23 for another depth than 1 bit and -500
    // for a row it cannot store.
    static void* Allocate(std::uint32_t size, void* param);
    static std::int32_t Free(void* address, void* param);
    static std::uint32_t Read(unsigned char* destination, std::uint32_t offset, std::uint32_t count, void* param);
    static std::int32_t Output(const unsigned char* row, std::uint32_t rowIndex, std::uint32_t width,
                               std::int32_t bitsPerPixel, void* param);

private:
    std::int32_t pageWidth_ = 0;
    std::int32_t pageHeight_ = 0;
    std::int32_t pageProperty13_ = 0;
    std::int32_t pageProperty14_ = 0;
    std::int32_t invert_ = 0;
    JB2_Document* handle_ = nullptr;
    IO::StreamPtr input_;
    IO::StreamPtr output_;
    std::int64_t inputSize_ = 0;
    std::uint32_t globalsLength_ = 0;
    std::uint32_t boundWidth_ = 0;
    std::uint32_t boundHeight_ = 0;
    std::uint64_t written_ = 0;
    std::vector<unsigned char> inverted_;
};

} // namespace Zorvane::Folian::COS::Filter
