#pragma once

#include <cstdint>

// The JBIG2 half of the codec kit: a C-style decoder interface for the
// embedded JBIG2 organisation of PDF (segments without a file header) over
// jbig2dec. Every call answers a status, 0 for success, and never raises or
// lets an exception out; the procedures it is handed must not either.
//
// The kit reads every byte through the read procedure until it answers 0,
// refuses segments whose claims no real encoder makes (Jbig2Claims.h),
// decodes the data at the first property query, and delivers the selected
// page row by row, 1 bit per pixel, a set bit black. All memory of a
// decoding, jbig2dec's included, comes from the allocate procedure and is
// held within Limits::scratchBufferCeiling.

namespace Zorvane::Folian::COS::Filter {

struct JB2_Document;
using JB2_Handle_Document = JB2_Document*;
using JB2_Error = std::int32_t;
using JB2_Callback_Param = void*;

using JB2_Malloc_Func = void* (*)(std::uint32_t size, JB2_Callback_Param param);
using JB2_Free_Func = JB2_Error (*)(void* address, JB2_Callback_Param param);
// Copies up to count bytes from the offset and answers how many it
// supplied; 0 ends the data.
using JB2_Read_Func = std::uint32_t (*)(unsigned char* destination, std::uint32_t offset, std::uint32_t count,
                                        JB2_Callback_Param param);
// Takes one row; any answer but 0 stops the decompression with that answer
// as its status.
using JB2_Output_Func = JB2_Error (*)(const unsigned char* row, std::uint32_t rowIndex, std::uint32_t width,
                                      std::int32_t bitsPerPixel, JB2_Callback_Param param);

enum JB2_Property : std::int32_t {
    JB2_PROP_PAGES = 10,
    JB2_PROP_PAGE_WIDTH = 11,  // of the selected page, in pixels
    JB2_PROP_PAGE_HEIGHT = 12, // of the selected page, as decoded (striped pages included)
    JB2_PROP_PAGE_XRES = 13,   // pixels per metre, 0 when unknown
    JB2_PROP_PAGE_YRES = 14,
    JB2_PROP_PAGE_WHOLE = 70, // 1 when the selected page has an image to deliver, 0 when it has none
};

// Only 1/1: pages are delivered at their own size.
struct JB2_Scale {
    std::int32_t Numerator;
    std::int32_t Denominator;
};

// A part of the page to deliver; all zeros for the whole page, the only
// choice.
struct JB2_Rect {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Width;
    std::int32_t Height;
};

enum JB2_Status : std::int32_t {
    JB2_OK = 0,
    JB2_ERR_ARGUMENT = -2001, // a null handle, pointer or procedure
    JB2_ERR_MEMORY = -2002,   // an allocation failed or went beyond the ceiling
    JB2_ERR_DECODE = -2003,   // jbig2dec could not finish a page
    JB2_ERR_PROPERTY = -2004, // a property the kit does not have
    JB2_ERR_PAGE = -2005,     // no such page, or none selected
    JB2_ERR_REGION = -2006,   // a scale or rectangle other than the whole page
    JB2_ERR_WORK = -2008,     // the data asked jbig2dec for far more work than its size can justify
    JB2_ERR_CLAIMS = -2007,   // a region claims more symbols or grid cells than it has pixels
    JB2_ERR_BOUND = -2009,    // a page or region larger than the bound set for the page
    JB2_ERR_PIXELS = -2010,   // more bitmap pixels than the bound's image can need (Limits)
};

// The two last arguments are reserved (null and 0).
JB2_Error JB2_Document_Start(JB2_Handle_Document* handle, JB2_Malloc_Func alloc, JB2_Callback_Param allocParam,
                             JB2_Free_Func release, JB2_Callback_Param releaseParam, JB2_Read_Func read,
                             JB2_Callback_Param readParam, void* reserved, std::int32_t reservedFlags);
// The first `length` bytes of the data are global segments shared between
// pages; they are decoded first, in a context of their own. Before the
// first property query only.
JB2_Error JB2_Document_Set_Globals_Length(JB2_Handle_Document handle, std::uint32_t length);
// The largest page the caller can use (0 for no bound): a page information
// segment, end-of-stripe row or region beyond it fails the decoding with
// JB2_ERR_BOUND before jbig2dec allocates for it, and jbig2dec's memory is held
// to what such a page can need (beyond it JB2_ERR_MEMORY). The bitmaps of the page,
// its regions, symbols and refinements together may hold jbig2PixelsPerImagePixel
// times the bound's pixels plus jbig2PixelAllowance; the decoding stops with
// JB2_ERR_PIXELS at the first bitmap beyond. Before the first property query only.
JB2_Error JB2_Document_Set_Page_Bound(JB2_Handle_Document handle, std::uint32_t width, std::uint32_t height);
JB2_Error JB2_Document_Get_Property(JB2_Handle_Document handle, std::int32_t property, std::int32_t* value);
JB2_Error JB2_Document_Set_Page(JB2_Handle_Document handle, std::uint32_t page);
JB2_Error JB2_Document_Decompress_Page(JB2_Handle_Document handle, JB2_Scale scale, const JB2_Rect* rect,
                                       JB2_Output_Func output, JB2_Callback_Param outputParam);
// Frees the document and clears the handle.
JB2_Error JB2_Document_End(JB2_Handle_Document* handle);

} // namespace Zorvane::Folian::COS::Filter
