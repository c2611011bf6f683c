#pragma once

#include <cstdint>

// The JPEG 2000 half of the codec kit: a C-style decoder interface (handle,
// numbered options and properties, procedures with a parameter pointer) over
// openjpeg. Every call answers a status, 0 for success, and never raises or
// lets an exception out; the procedures it is handed must not either.
//
// What one decoding delivers: every component at full resolution on the
// image grid (subsampled components are brought to it), one byte per sample
// (every precision is scaled to 8 bits), row by row through the output
// procedure. Palettes are expanded, channel definitions applied and sYCC
// converted to RGB, so the components are those of the final image.

namespace Zorvane::Folian::COS::Filter {

struct JP2_Decomp;
using JP2_Decomp_Handle = JP2_Decomp*;
using JP2_Error = std::int32_t;
using JP2_Callback_Param = void*;

using JP2_Alloc_Func = void* (*)(std::int32_t size, JP2_Callback_Param param);
using JP2_Free_Func = JP2_Error (*)(void* address, JP2_Callback_Param param);
// Copies up to count coded bytes from the offset into the destination and
// answers how many it supplied: 0 at the end of the data, negative on error.
using JP2_Read_Func = std::int32_t (*)(unsigned char* destination, std::uint32_t offset, std::uint32_t count,
                                       JP2_Callback_Param param);
// Takes count samples of one component for the row, starting at the column;
// any answer but 0 stops the decompression with that answer as its status.
using JP2_Output_Func = JP2_Error (*)(const unsigned char* samples, std::int16_t component, std::uint32_t row,
                                      std::uint32_t firstColumn, std::uint32_t count, JP2_Callback_Param param);

enum JP2_Option : std::int32_t {
    JP2_OPT_REDUCE = 16,         // resolution levels to drop; only 0 (full size)
    JP2_OPT_FULL_PRECISION = 21, // only 1: every coding pass decoded
    JP2_OPT_ALL_COMPONENTS = 25, // only 1: every component decoded
    JP2_OPT_OUTPUT_FUNC = 50,    // a JP2_Output_Func
    JP2_OPT_OUTPUT_PARAM = 51,   // its parameter
};

enum JP2_Property : std::int32_t {
    JP2_PROP_WIDTH = 1, // the image grid
    JP2_PROP_HEIGHT = 2,
    JP2_PROP_COMPONENTS = 3,   // of the final image, channels of every kind
    JP2_PROP_BITS = 4,         // per delivered sample: always 8
    JP2_PROP_SIGNED = 5,       // 1 when the codestream's samples are signed
    JP2_PROP_CHANNEL_TYPE = 6, // 0 colour, 1 opacity, 2 premultiplied opacity
    JP2_PROP_PRECISION = 7,    // the codestream's bits per sample
    JP2_PROP_COLORSPACE = 20,  // a JP2_ColorSpace
};

// Colour-space families; a family + 1 is the same family behind a palette
// (never reported: palettes are expanded).
enum JP2_ColorSpace : std::int32_t {
    JP2_CS_UNKNOWN = 0,
    JP2_CS_GRAY = 10,
    JP2_CS_RGB = 20,
    JP2_CS_YCC = 30, // e-sYCC, delivered unconverted
    JP2_CS_ICC = 40,
    JP2_CS_CMYK = 50,
    JP2_CS_LAB = 60,
};

enum JP2_Status : std::int32_t {
    JP2_OK = 0,
    JP2_ERR_ARGUMENT = -1001,   // a null handle or out pointer
    JP2_ERR_MEMORY = -1002,     // an allocation failed, or the image is beyond the limits
    JP2_ERR_READ = -1003,       // the read procedure answered an error
    JP2_ERR_FORMAT = -1004,     // neither a JP2 file nor a codestream
    JP2_ERR_HEADER = -1005,     // the headers do not describe a usable image
    JP2_ERR_DECODE = -1006,     // the codestream could not be decoded
    JP2_ERR_OPTION = -1007,     // an option or value the kit does not have
    JP2_ERR_PROPERTY = -1008,   // a property, tile or component it does not have
    JP2_ERR_NO_PALETTE = -1009, // the image has no palette (any more)
    JP2_ERR_NO_OUTPUT = -1010,  // decompress without an output procedure
};

struct JP2_Palette_Params {
    std::uint32_t Entries;
    std::uint8_t Columns;
};

JP2_Error JP2_Decompress_Start(JP2_Decomp_Handle* handle, JP2_Alloc_Func alloc, JP2_Callback_Param allocParam,
                               JP2_Free_Func release, JP2_Callback_Param releaseParam, JP2_Read_Func read,
                               JP2_Callback_Param readParam);
JP2_Error JP2_Decompress_SetProp(JP2_Decomp_Handle handle, std::int32_t option, std::intptr_t value);
// The size of the image grid as the headers give it, read without decoding
// anything (JP2_ERR_HEADER when they cannot be read), so that a caller can
// refuse a size it did not expect before the decoder allocates for it.
JP2_Error JP2_Decompress_GetHeaderSize(JP2_Decomp_Handle handle, std::uint32_t* width, std::uint32_t* height);
// The first query reads and decodes the image, so that the properties are
// those of the final image; it answers that work's failure.
JP2_Error JP2_Decompress_GetProp(JP2_Decomp_Handle handle, std::int32_t property, std::uint64_t* value,
                                 std::int32_t tile, std::int16_t component);
// The embedded ICC profile (owned by the kit), or null and 0.
JP2_Error JP2_Decompress_GetICC(JP2_Decomp_Handle handle, const unsigned char** profile, std::int32_t* length);
JP2_Error JP2_Decompress_GetPalette(JP2_Decomp_Handle handle, JP2_Palette_Params** palette);
// Delivers every sample through the output procedure.
JP2_Error JP2_Decompress_Image(JP2_Decomp_Handle handle);
JP2_Error JP2_Decompress_End(JP2_Decomp_Handle handle);

} // namespace Zorvane::Folian::COS::Filter
