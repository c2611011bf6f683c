#include "folian/filters/DCTCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "folian/ErrorCodes.h"
#include "folian/filters/FilterOutput.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kDCTDecode = "Zorvane::Folian::COS::Filter::DCTDecode";
constexpr const char* kDCTEncode = "Zorvane::Folian::COS::Filter::DCTEncode";
constexpr const char* kDCTErrorExit = "Zorvane::Folian::COS::Filter::DCT_error_exit";

// libjpeg's standard error manager with its fatal-error exit jumping back
// into the step that called the library, and its messages silenced:
// warnings (a stream cut short, extra bytes) never stop the work.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" void JumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

extern "C" void Silent(j_common_ptr) {}

void SetUpErrors(ErrorManager& errors)
{
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpBack;
    errors.pub.output_message = Silent;
}

// libjpeg's working memory (a progressive image keeps all coefficients)
// stays within the decoded-size limit; beyond it the library asks for
// backing store, which this build has not, and fails cleanly.
long MemoryLimit()
{
    return static_cast<long>(std::min<std::uint64_t>(Quelm::GetLimits().streamDecodedSize, LONG_MAX / 2));
}

// Runs one step into libjpeg. The jump lands in this frame, which has no
// object to clean up, and the step's own frames hold only plain values.
// False when libjpeg raised a fatal error.
template <class State>
bool Step(State& state, void (*step)(State&))
{
    if (setjmp(state.errors.jump) != 0)
        return false;
    step(state);
    return true;
}

struct DecodeState {
    ErrorManager errors;
    jpeg_decompress_struct info;
    const unsigned char* input;
    unsigned long length;
    unsigned char* rows;
    std::size_t stride;
};

// Destroys the decompression object on every path out, also when a check
// or the output raises after the header was read.
struct DecodeSession {
    explicit DecodeSession(DecodeState& s) : state(s) {}
    ~DecodeSession() { jpeg_destroy_decompress(&state.info); }
    DecodeSession(const DecodeSession&) = delete;
    DecodeSession& operator=(const DecodeSession&) = delete;
    DecodeState& state;
};

void ReadHeader(DecodeState& s)
{
    jpeg_create_decompress(&s.info);
    s.info.mem->max_memory_to_use = MemoryLimit();
    jpeg_mem_src(&s.info, s.input, s.length);
    jpeg_read_header(&s.info, TRUE);
    jpeg_calc_output_dimensions(&s.info);
}

void Decompress(DecodeState& s)
{
    jpeg_start_decompress(&s.info);
    while (s.info.output_scanline < s.info.output_height) {
        JSAMPROW row = s.rows + s.stride * s.info.output_scanline;
        if (jpeg_read_scanlines(&s.info, &row, 1) != 1)
            break;
    }
    // The memory source never suspends; rows it could not give stay blank.
    if (s.info.output_scanline < s.info.output_height)
        std::memset(s.rows + s.stride * s.info.output_scanline, 0,
                    s.stride * (s.info.output_height - s.info.output_scanline));
    else
        jpeg_finish_decompress(&s.info);
}

[[noreturn]] void RaiseLibraryError()
{
    Raise(ERR_PDF_STREAM_CORRUPTED, kDCTErrorExit, 40);
}

struct ColorSpaceRow {
    std::string_view name;
    int components;
    J_COLOR_SPACE space;
};

constexpr ColorSpaceRow kColorSpaces[] = {
    {"DeviceGray", 1, JCS_GRAYSCALE}, {"G", 1, JCS_GRAYSCALE},      {"DeviceRGB", 3, JCS_RGB},
    {"RGB", 3, JCS_RGB},              {"DeviceCMYK", 4, JCS_CMYK}, {"CalCMYK", 4, JCS_CMYK},
    {"CMYK", 4, JCS_CMYK},            {"CalGray", 1, JCS_GRAYSCALE}, {"CalRGB", 3, JCS_RGB},
};

struct EncodeState {
    ErrorManager errors;
    jpeg_compress_struct info;
    const unsigned char* input;
    std::size_t stride;
    unsigned char* buffer;
    unsigned long size;
    int components;
    J_COLOR_SPACE space;
    int quality;
    JDIMENSION width;
    JDIMENSION height;
};

struct EncodeSession {
    explicit EncodeSession(EncodeState& s) : state(s) {}
    ~EncodeSession() { jpeg_destroy_compress(&state.info); }
    EncodeSession(const EncodeSession&) = delete;
    EncodeSession& operator=(const EncodeSession&) = delete;
    EncodeState& state;
};

void Compress(EncodeState& s)
{
    jpeg_create_compress(&s.info);
    jpeg_mem_dest(&s.info, &s.buffer, &s.size);
    s.info.image_width = s.width;
    s.info.image_height = s.height;
    s.info.input_components = s.components;
    s.info.in_color_space = s.space;
    jpeg_set_defaults(&s.info);
    s.info.write_JFIF_header = FALSE;
    jpeg_set_quality(&s.info, s.quality, TRUE);
    jpeg_start_compress(&s.info, TRUE);
    while (s.info.next_scanline < s.info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(s.input) + s.stride * s.info.next_scanline;
        jpeg_write_scanlines(&s.info, &row, 1);
    }
    jpeg_finish_compress(&s.info);
}

// a * b, false when it leaves 64 bits.
bool Multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& product)
{
    return !__builtin_mul_overflow(a, b, &product);
}

} // namespace

std::size_t DecodeDCT(const unsigned char* input, std::size_t length, const DCTDecodeParams& params,
                      FilterOutput& out, int* components)
{
    // Zeroed, so that destroying an object that was never fully created is
    // harmless.
    auto state = std::make_unique<DecodeState>();
    std::memset(state.get(), 0, sizeof(DecodeState));
    SetUpErrors(state->errors);
    state->info.err = &state->errors.pub;
    state->input = input;
    state->length = static_cast<unsigned long>(length);
    DecodeSession session(*state);

    if (!Step(*state, ReadHeader))
        RaiseLibraryError();
    const jpeg_decompress_struct& info = state->info;
    if (info.data_precision != params.Precision)
        Raise(ERR_PDF_STREAM_CORRUPTED, kDCTDecode, 317);
    if (std::int64_t(info.image_width) != params.Width)
        Raise(ERR_PDF_STREAM_CORRUPTED, kDCTDecode, 321);
    if (std::int64_t(info.image_height) != params.Height)
        Raise(ERR_PDF_STREAM_CORRUPTED, kDCTDecode, 325);
    if (!params.ColorTransformIsNumber)
        Raise(ERR_PDF_SYNTAX, kDCTDecode, 345);

    std::uint64_t stride = 0;
    std::uint64_t total = 0;
    if (!Multiply(std::uint64_t(info.output_width), std::uint64_t(info.output_components), stride) ||
        !Multiply(stride, std::uint64_t(info.output_height), total) || total > SIZE_MAX)
        Raise(ERR_NOT_ENOUGH_MEMORY, kDCTDecode, 330);
    state->rows = out.Ensure(static_cast<std::size_t>(total));
    state->stride = static_cast<std::size_t>(stride);

    if (!Step(*state, Decompress))
        RaiseLibraryError();
    if (components)
        *components = info.output_components;
    return static_cast<std::size_t>(total);
}

std::size_t EncodeDCT(const unsigned char* input, std::size_t length, const DCTEncodeParams& params,
                      FilterOutput& out)
{
    const ColorSpaceRow* row = nullptr;
    for (const ColorSpaceRow& candidate : kColorSpaces)
        if (candidate.name == params.ColorSpace) {
            row = &candidate;
            break;
        }
    if (!row)
        Raise(ERR_INCONSISTENCY, kDCTEncode, 116);

    // The rows are read one byte per component whatever the bits per
    // component say, so the input must hold that many bytes as well as the
    // bits the caller claims.
    std::uint64_t stride = 0;
    std::uint64_t samples = 0;
    std::uint64_t bits = 0;
    const bool fits = Multiply(params.Width, std::uint64_t(row->components), stride) &&
                      Multiply(stride, params.Height, samples) && Multiply(samples, params.BitsPerComponent, bits) &&
                      samples <= length && bits / 8 + (bits % 8 != 0) <= length;
    if (!fits)
        Raise(ERR_PDF_OBJECT_DAMAGED, kDCTEncode, 123);

    auto state = std::make_unique<EncodeState>();
    std::memset(state.get(), 0, sizeof(EncodeState));
    SetUpErrors(state->errors);
    state->info.err = &state->errors.pub;
    state->input = input;
    state->stride = static_cast<std::size_t>(stride);
    state->buffer = out.Data();
    state->size = static_cast<unsigned long>(out.Capacity());
    state->components = row->components;
    state->space = row->space;
    state->quality = std::clamp(params.Quality, 1, 100);
    state->width = params.Width;
    state->height = params.Height;

    std::size_t written = 0;
    {
        EncodeSession session(*state);
        if (!Step(*state, Compress))
            RaiseLibraryError();
        written = state->size;
    }
    // When the output outgrew the room offered, libjpeg went on in a block
    // of its own; bring the result back and free that block.
    if (state->buffer != out.Data()) {
        std::unique_ptr<unsigned char, decltype(&std::free)> block(state->buffer, &std::free);
        unsigned char* dst = out.Ensure(written);
        std::memcpy(dst, block.get(), written);
    }
    return written;
}

} // namespace Zorvane::Folian::COS::Filter
