/*
 * Decodes a JPEG 2000 image, either a JP2 file or a bare codestream, with openjpeg behind a
 * callback-style interface. Input is pulled once through the caller's read function into one
 * buffer, its headers are scanned by hand and held against the limits, and only then does openjpeg
 * decode the image. The first property query or JP2_Decompress_Image call triggers this through
 * EnsureMeasured, which keeps the status for later calls; JP2_Decompress_GetHeaderSize needs just
 * the scan. JP2_Decompress_Image converts the samples to 8-bit rows and hands them out one
 * component at a time. JP2_Decompress_End frees the image, the input and the handle.
 */
#include "folian/filters/Jp2Kit.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr unsigned char kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
// The SOC marker with the SIZ marker directly behind it; ScanSiz relies on that order for its
// fixed offsets.
constexpr unsigned char kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
// Serves both as the largest single request to the caller's read function and as the buffer size
// of the openjpeg stream.
constexpr std::uint32_t kReadChunk = 1u << 20;
// openjpeg keeps coding parameters per tile and per component of a tile
// before it decodes anything; a header asking for 65535 tiles of thousands
// of components must be refused before those tables exist, not after.
constexpr std::uint64_t kBytesPerTile = 8192;
// With three components a tile is charged 8192 + 3 * 2048 = 14336 bytes in WithinLimits.
constexpr std::uint64_t kBytesPerTileComponent = 2048;

// The bytes are widened to unsigned before shifting: as a plain int, a first byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t Big32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t Big16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Rounds up: CeilDiv(5, 2) = 6 / 2 = 3. b must not be 0, so ScanSiz refuses zero tile sizes and
// sampling steps before it calls this.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// What the headers promise, read before openjpeg sees them.
struct HeaderScan {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t tiles = 0;
    std::uint32_t components = 0;
    std::uint64_t componentSamples = 0; // over all components at their own resolution
    // Stays 0 when no palette box was found ahead of the codestream.
    std::uint32_t paletteChannels = 0;
};

// One box of a JP2 file: its payload lies in [begin, end).
struct Box {
    std::uint32_t type = 0;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// Reads the box header at pos and checks that the whole box lies before limit, the end of the
// enclosing box or of the file. begin and end are set only on success, but type may already be
// overwritten when the answer is false.
bool ReadBox(const unsigned char* data, std::uint64_t size, std::uint64_t pos, std::uint64_t limit, Box& box)
{
    if (pos + 8 > limit || limit > size)
        return false;
    std::uint64_t length = Big32(data + pos);
    box.type = Big32(data + pos + 4);
    std::uint64_t header = 8;
    // A length of 1 announces a 64-bit length behind the type, which makes the header 16 bytes
    // long; a length of 0 means that the box runs to the limit.
    if (length == 1) {
        if (pos + 16 > limit)
            return false;
        length = (std::uint64_t(Big32(data + pos + 8)) << 32) | Big32(data + pos + 12);
        header = 16;
    } else if (length == 0) {
        length = limit - pos;
    }
    // The length counts the header too, so a smaller value would put end before begin. Since an
    // accepted box is at least 8 bytes long, the loops in ScanJp2 move forward on each round.
    // Comparing with limit - pos, not adding to pos, keeps a huge 64-bit length from wrapping.
    if (length < header || length > limit - pos)
        return false;
    box.begin = pos + header;
    box.end = pos + length;
    return true;
}

// Packs the letters in the order in which Big32 reads them, so "jp2h" becomes 0x6A703268. The
// array of 5 counts the terminator.
constexpr std::uint32_t BoxType(const char (&name)[5])
{
    return (std::uint32_t(static_cast<unsigned char>(name[0])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(name[1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(name[2])) << 8) | static_cast<unsigned char>(name[3]);
}

// Fills scan from the fixed fields at the start of a codestream. A zero sampling step is noticed
// only after some fields are written, so scan must not be used when the answer is false.
bool ScanSiz(const unsigned char* p, std::uint64_t available, HeaderScan& scan)
{
    // SOC, SIZ marker, Lsiz, Rsiz, then the grid, tile and component fields.
    if (available < 4 + 2 + 2 + 32 + 2 || std::memcmp(p, kCodestreamStart, 4) != 0)
        return false;
    const std::uint16_t lsiz = Big16(p + 4);
    const unsigned char* f = p + 8;
    const std::uint64_t x1 = Big32(f), y1 = Big32(f + 4), x0 = Big32(f + 8), y0 = Big32(f + 12);
    const std::uint64_t tw = Big32(f + 16), th = Big32(f + 20), tx0 = Big32(f + 24), ty0 = Big32(f + 28);
    const std::uint32_t components = Big16(f + 32);
    // An image area that is not empty and a tile origin at or before the image origin keep the
    // unsigned subtractions below from wrapping; nonzero tile sizes keep CeilDiv from dividing by
    // zero.
    if (x1 <= x0 || y1 <= y0 || tw == 0 || th == 0 || tx0 > x0 || ty0 > y0 || components == 0 || components > 16384)
        return false;
    // Lsiz counts itself but not its marker: 38 fixed bytes and 3 for each component, so 47 for
    // three components. The 4 added to it stand for the two markers, and together they cover the
    // last byte the loop reads.
    if (lsiz < 38 + 3 * components || available < 4 + std::uint64_t(lsiz))
        return false;
    scan.width = x1 - x0;
    scan.height = y1 - y0;
    // An image 1000 by 600 with its origin at 0 and tiles of 256 by 256 has 4 * 3 = 12 tiles.
    scan.tiles = CeilDiv(x1 - tx0, tw) * CeilDiv(y1 - ty0, th);
    scan.components = components;
    const unsigned char* c = f + 34;
    for (std::uint32_t i = 0; i < components; ++i, c += 3) {
        const std::uint64_t dx = c[1], dy = c[2];
        if (dx == 0 || dy == 0)
            return false;
        // A component holds the grid points that are multiples of its step: with x0 = 0, x1 = 5
        // and dx = 2 these are 0, 2 and 4, and CeilDiv(5, 2) - 0 = 3.
        scan.componentSamples += (CeilDiv(x1, dx) - CeilDiv(x0, dx)) * (CeilDiv(y1, dy) - CeilDiv(y0, dy));
    }
    return true;
}

// Walks the top-level boxes up to the first codestream and answers with its scan. A palette is
// therefore noticed only when its header box comes before the codestream; a file without a
// codestream is refused.
bool ScanJp2(const unsigned char* data, std::uint64_t size, HeaderScan& scan)
{
    for (std::uint64_t pos = 0; pos < size;) {
        Box box;
        if (!ReadBox(data, size, pos, size, box))
            return false;
        if (box.type == BoxType("jp2h")) {
            for (std::uint64_t sub = box.begin; sub < box.end;) {
                Box inner;
                // A damaged inner box ends just this inner walk. The end of the outer box is
                // already known, so the search for the codestream goes on.
                if (!ReadBox(data, size, sub, box.end, inner))
                    break;
                // The payload starts with a 2-byte entry count followed by the 1-byte channel
                // count, hence index 2 and the minimum of 3 bytes.
                if (inner.type == BoxType("pclr") && inner.end - inner.begin >= 3)
                    scan.paletteChannels = data[inner.begin + 2];
                sub = inner.end;
            }
        } else if (box.type == BoxType("jp2c")) {
            return ScanSiz(data + box.begin, box.end - box.begin, scan);
        }
        pos = box.end;
    }
    return false;
}

// The memory the headers imply, against the limits: the delivered bytes
// against one stream's decoded size, openjpeg's own 32-bit sample planes and
// tables against the scratch-buffer ceiling.
bool WithinLimits(const HeaderScan& scan)
{
    const Quelm::Limits& limits = Quelm::GetLimits();
    // A palette can turn one component into several channels, so the larger of the two counts is
    // what will be delivered.
    const std::uint64_t channels = std::max<std::uint64_t>(scan.components, scan.paletteChannels);
    const std::uint64_t pixels = scan.width * scan.height; // both below 2^32
    // ScanSiz lets no empty image through, so pixels is not 0 here. Dividing the limit avoids a
    // product of channels and pixels that could wrap.
    if (pixels > limits.streamDecodedSize || channels > limits.streamDecodedSize / pixels)
        return false;
    // Samples are held as 32-bit integers: 1000 by 1000 pixels in three full components make
    // 3,000,000 samples and 12,000,000 bytes.
    const std::uint64_t planeBytes = (scan.componentSamples + scan.paletteChannels * pixels) * 4;
    if (scan.componentSamples > limits.scratchBufferCeiling || planeBytes > limits.scratchBufferCeiling)
        return false;
    // The tile count alone can reach 2^64 (a grid far from its tile origin
    // with 1-pixel tiles): divided, so that the product cannot wrap.
    const std::uint64_t perTile = kBytesPerTile + kBytesPerTileComponent * scan.components;
    return scan.tiles <= (limits.scratchBufferCeiling - planeBytes) / perTile;
}

// A cursor over the kit's input buffer, which it borrows; the three callbacks below share it as
// their user data.
struct MemoryInput {
    const unsigned char* data;
    std::uint64_t size;
    std::uint64_t pos;
};

OPJ_SIZE_T ReadMemory(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* input = static_cast<MemoryInput*>(user);
    // openjpeg takes -1, not 0, as the end of the stream.
    if (input->pos >= input->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const std::uint64_t n = std::min<std::uint64_t>(count, input->size - input->pos);
    std::memcpy(buffer, input->data + input->pos, n);
    input->pos += n;
    return static_cast<OPJ_SIZE_T>(n);
}

// Moves as far as the data allows and answers the distance really moved: from position 10, a skip
// of -15 ends at 0 and answers -10. A forward skip that starts at the end answers -1.
OPJ_OFF_T SkipMemory(OPJ_OFF_T count, void* user)
{
    auto* input = static_cast<MemoryInput*>(user);
    if (count < 0) {
        const std::uint64_t back = std::min<std::uint64_t>(static_cast<std::uint64_t>(-count), input->pos);
        input->pos -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    if (input->pos >= input->size)
        return -1;
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), input->size - input->pos);
    input->pos += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL SeekMemory(OPJ_OFF_T offset, void* user)
{
    auto* input = static_cast<MemoryInput*>(user);
    // Seeking to exactly the size is allowed; the next read then reports the end.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > input->size)
        return OPJ_FALSE;
    input->pos = static_cast<std::uint64_t>(offset);
    return OPJ_TRUE;
}

// Takes openjpeg's messages and drops them, so failures show only in return values.
void Quiet(const char*, void*) {}

} // namespace

// The state behind a handle. It lives in memory from the caller's alloc function, and both that
// function's counterpart and the parameters are kept here because JP2_Decompress_End needs them.
struct JP2_Decomp {
    JP2_Alloc_Func alloc;
    JP2_Callback_Param allocParam;
    JP2_Free_Func release;
    JP2_Callback_Param releaseParam;
    JP2_Read_Func read;
    JP2_Callback_Param readParam;
    JP2_Output_Func output;
    JP2_Callback_Param outputParam;

    // Owned, and obtained through alloc. The first inputSize bytes are filled and inputCapacity
    // bytes are allocated.
    unsigned char* input;
    std::uint64_t inputSize;
    std::uint64_t inputCapacity;
    bool inputRead;
    JP2_Error inputStatus;

    // 0 before the image was read, then the status of reading it.
    bool measured;
    JP2_Error measureStatus;
    // Owned, but created by openjpeg, so it is freed with opj_image_destroy and not through
    // release. It can be set even when measureStatus is a failure.
    opj_image_t* image;
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t colorSpace;
    bool ycc; // three components to convert from sYCC to RGB
    JP2_Palette_Params palette;
};

namespace {

// The caller's function takes a signed 32-bit size, so anything above 2^31 - 1 is refused here and
// not cut down by the cast. Callers report the null as JP2_ERR_MEMORY.
void* Allocate(JP2_Decomp* kit, std::uint64_t size)
{
    if (size == 0 || size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return nullptr;
    return kit->alloc(static_cast<std::int32_t>(size), kit->allocParam);
}

void Release(JP2_Decomp* kit, void* address)
{
    if (address)
        kit->release(address, kit->releaseParam);
}

JP2_Error ReadAllInput(JP2_Decomp* kit)
{
    for (;;) {
        if (kit->inputSize == kit->inputCapacity) {
            // Capacity starts at 64 KiB and doubles. After 1 GiB the next step would be 2^31
            // bytes, which Allocate refuses, so an input that fills 1 GiB ends in JP2_ERR_MEMORY.
            const std::uint64_t capacity = std::max<std::uint64_t>(kit->inputCapacity * 2, 64 * 1024);
            auto* grown = static_cast<unsigned char*>(Allocate(kit, capacity));
            if (!grown)
                return JP2_ERR_MEMORY;
            // On the first round there is no old buffer, and memcpy must not be given a null
            // pointer even for 0 bytes. The old buffer stays in the kit until the copy is made, so
            // a failed allocation leaves it for JP2_Decompress_End to free.
            if (kit->inputSize)
                std::memcpy(grown, kit->input, kit->inputSize);
            Release(kit, kit->input);
            kit->input = grown;
            kit->inputCapacity = capacity;
        }
        // Offsets are 32-bit: data beyond 4 GiB is out of reach.
        const std::uint64_t room =
            std::min<std::uint64_t>({kit->inputCapacity - kit->inputSize, kReadChunk, 0xFFFFFFFFull - kit->inputSize});
        if (room == 0)
            return JP2_OK;
        const std::int32_t got = kit->read(kit->input + kit->inputSize, static_cast<std::uint32_t>(kit->inputSize),
                                           static_cast<std::uint32_t>(room), kit->readParam);
        if (got < 0)
            return JP2_ERR_READ;
        if (got == 0)
            return JP2_OK;
        // A callback that claims more than it was asked for is cut to room, which keeps inputSize
        // from passing inputCapacity.
        kit->inputSize += std::min<std::uint64_t>(static_cast<std::uint64_t>(got), room);
    }
}

// Establishes what Plane and the row loops depend on: sample data in every component, nonzero
// steps to divide by, and at least one row and column to clamp to. At 31 bits the largest sample,
// 2147483647, still fits a signed 32-bit integer.
bool ComponentsUsable(const opj_image_t* image)
{
    if (!image || image->numcomps == 0 || !image->comps || image->x1 <= image->x0 || image->y1 <= image->y0)
        return false;
    for (std::uint32_t c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 || comp.prec == 0 ||
            comp.prec > 31)
            return false;
    }
    return true;
}

// Picks the colour space in order of authority: an ICC profile, then the space the file names,
// then a guess from the components. ycc tells JP2_Decompress_Image to convert, in which case the
// answer is already JP2_CS_RGB.
std::int32_t ColorSpaceOf(const opj_image_t* image, bool& ycc)
{
    ycc = false;
    std::uint32_t colour = 0;
    // Alpha channels are left out of the count, so four components with one of them alpha give 3
    // and are taken as RGB.
    for (std::uint32_t c = 0; c < image->numcomps; ++c)
        colour += image->comps[c].alpha == 0 ? 1 : 0;
    if (image->icc_profile_buf)
        return image->icc_profile_len > 0 ? JP2_CS_ICC : JP2_CS_LAB; // openjpeg marks CIELab by length 0
    switch (image->color_space) {
    case OPJ_CLRSPC_SRGB:
        return JP2_CS_RGB;
    case OPJ_CLRSPC_GRAY:
        return JP2_CS_GRAY;
    case OPJ_CLRSPC_CMYK:
        return JP2_CS_CMYK;
    case OPJ_CLRSPC_EYCC:
        return JP2_CS_YCC;
    case OPJ_CLRSPC_SYCC:
        // The conversion needs three planes; with fewer there is nothing to convert, so the space
        // is reported as unknown.
        ycc = image->numcomps >= 3;
        return ycc ? JP2_CS_RGB : JP2_CS_UNKNOWN;
    default:
        break;
    }
    // A bare codestream names no colour space: three components with
    // subsampled chroma are YCbCr as a JPEG encoder leaves them, otherwise
    // the count decides.
    if (image->numcomps >= 3 &&
        (image->comps[1].dx > 1 || image->comps[2].dx > 1 || image->comps[1].dy > 1 || image->comps[2].dy > 1) &&
        image->comps[0].dx == 1 && image->comps[0].dy == 1) {
        ycc = true;
        return JP2_CS_RGB;
    }
    switch (colour) {
    case 1:
        return JP2_CS_GRAY;
    case 3:
        return JP2_CS_RGB;
    case 4:
        return JP2_CS_CMYK;
    default:
        return JP2_CS_UNKNOWN;
    }
}

// The flag is set before reading, so the input is read once and a failure is answered again
// without calling the read function a second time.
JP2_Error EnsureInput(JP2_Decomp* kit)
{
    if (!kit->inputRead) {
        kit->inputRead = true;
        kit->inputStatus = ReadAllInput(kit);
    }
    return kit->inputStatus;
}

// Tells the two formats apart by their first bytes and scans the matching headers. format is set
// only when one of them matched; other data is JP2_ERR_FORMAT, while a known start with bad
// headers is JP2_ERR_HEADER.
JP2_Error ScanHeaders(JP2_Decomp* kit, HeaderScan& scan, OPJ_CODEC_FORMAT& format)
{
    const JP2_Error status = EnsureInput(kit);
    if (status != JP2_OK)
        return status;
    if (kit->inputSize >= sizeof kJp2Signature && std::memcmp(kit->input, kJp2Signature, sizeof kJp2Signature) == 0) {
        format = OPJ_CODEC_JP2;
        return ScanJp2(kit->input, kit->inputSize, scan) ? JP2_OK : JP2_ERR_HEADER;
    }
    if (kit->inputSize >= 4 && std::memcmp(kit->input, kCodestreamStart, 4) == 0) {
        format = OPJ_CODEC_J2K;
        return ScanSiz(kit->input, kit->inputSize, scan) ? JP2_OK : JP2_ERR_HEADER;
    }
    return JP2_ERR_FORMAT;
}

// Scans, checks the limits, decodes the complete image and records its size and colour space. On
// failure the image may stay in the kit half filled, so callers must go by the status and not by
// the pointer.
JP2_Error Measure(JP2_Decomp* kit)
{
    HeaderScan scan;
    OPJ_CODEC_FORMAT format = OPJ_CODEC_J2K;
    JP2_Error status = ScanHeaders(kit, scan, format);
    if (status != JP2_OK)
        return status;
    if (!WithinLimits(scan))
        return JP2_ERR_MEMORY;

    opj_codec_t* codec = opj_create_decompress(format);
    if (!codec)
        return JP2_ERR_MEMORY;
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_stream_t* stream = nullptr;
    // Preset so that a failed set-up, a stream that could not be created and a failed decode all
    // leave the same status without a branch of their own.
    status = JP2_ERR_DECODE;
    if (opj_setup_decoder(codec, &parameters)) {
        // Strict, as openjpeg itself defaults: its lenient mode for cut
        // codestreams reads memory it never wrote (valgrind and the
        // sanitizer build show it on mutated files), so a cut codestream is
        // refused rather than shown in part.
        opj_decoder_set_strict_mode(codec, OPJ_TRUE);
        stream = opj_stream_create(kReadChunk, OPJ_TRUE);
    }
    // Lives on this stack frame and must outlast the stream, which is destroyed before the
    // function returns. Nothing has to be freed, hence the null free function below.
    MemoryInput input{kit->input, kit->inputSize, 0};
    if (stream) {
        opj_stream_set_user_data(stream, &input, nullptr);
        opj_stream_set_user_data_length(stream, kit->inputSize);
        opj_stream_set_read_function(stream, ReadMemory);
        opj_stream_set_skip_function(stream, SkipMemory);
        opj_stream_set_seek_function(stream, SeekMemory);
        if (!opj_read_header(stream, codec, &kit->image))
            status = JP2_ERR_HEADER;
        else if (opj_decode(codec, stream, kit->image) && opj_end_decompress(codec, stream))
            status = JP2_OK;
        opj_stream_destroy(stream);
    }
    opj_destroy_codec(codec);
    if (status != JP2_OK)
        return status;
    // Has to come before the size is computed: it makes sure that x1 > x0 and y1 > y0, so the
    // subtractions cannot wrap and the division by width * height has no zero divisor.
    if (!ComponentsUsable(kit->image))
        return JP2_ERR_DECODE;
    const std::uint64_t width = kit->image->x1 - kit->image->x0;
    const std::uint64_t height = kit->image->y1 - kit->image->y0;
    // Palettes were counted in the scan, but a damaged file may still grow
    // the component count past what the limits allow.
    const Quelm::Limits& limits = Quelm::GetLimits();
    if (width * height > limits.streamDecodedSize || kit->image->numcomps > limits.streamDecodedSize / (width * height))
        return JP2_ERR_MEMORY;
    kit->width = static_cast<std::uint32_t>(width);
    kit->height = static_cast<std::uint32_t>(height);
    kit->colorSpace = ColorSpaceOf(kit->image, kit->ycc);
    return JP2_OK;
}

// Decodes on the first call and answers the stored status on later ones, so a failed image is not
// tried again.
JP2_Error EnsureMeasured(JP2_Decomp* kit)
{
    if (!kit->measured) {
        kit->measured = true;
        kit->measureStatus = Measure(kit);
    }
    return kit->measureStatus;
}

// A component's sample at a point of the image grid: the nearest sample at
// or before it, so subsampled components cover the whole grid.
struct Plane {
    const OPJ_INT32* data;
    std::uint32_t w, h, dx, dy, x0, y0;
    // For signed 8-bit samples this is 128, which moves -128..127 to 0..255.
    std::int32_t offset; // lifts signed samples to 0..max
    std::int32_t max;
    std::uint32_t prec;

    explicit Plane(const opj_image_comp_t& comp)
        : data(comp.data), w(comp.w), h(comp.h), dx(comp.dx), dy(comp.dy), x0(comp.x0), y0(comp.y0),
          offset(comp.sgnd ? std::int32_t(1u << (comp.prec - 1)) : 0),
          max(std::int32_t((std::uint64_t(1) << comp.prec) - 1)), prec(comp.prec)
    {}

    const OPJ_INT32* Row(std::uint32_t gridY) const
    {
        // The origin is subtracted after the division, so it counts component rows and not grid
        // rows. With dy = 2 and y0 = 0, grid row 5 reads component row 2. The clamp repeats the
        // edge row where the component does not reach.
        std::int64_t v = std::int64_t(gridY / dy) - y0;
        v = std::clamp<std::int64_t>(v, 0, h - 1);
        return data + std::uint64_t(v) * w;
    }

    std::int32_t At(const OPJ_INT32* row, std::uint32_t gridX) const
    {
        std::int64_t u = std::int64_t(gridX / dx) - x0;
        u = std::clamp<std::int64_t>(u, 0, w - 1);
        return std::clamp(row[u] + offset, 0, max);
    }

    unsigned char To8(std::int32_t v) const
    {
        if (prec == 8)
            return static_cast<unsigned char>(v);
        // Scales with rounding: at 12 bits, 2048 gives (2048 * 255 + 2047) / 4095 = 128. At 1 bit,
        // 1 gives 255. The caller must have brought v into 0..max.
        return static_cast<unsigned char>((std::uint64_t(v) * 255 + std::uint64_t(max) / 2) / std::uint64_t(max));
    }
};

void FillRow(const Plane& plane, std::uint32_t gridX0, std::uint32_t gridY, std::uint32_t width, unsigned char* out)
{
    const OPJ_INT32* row = plane.Row(gridY);
    // A shortcut with the same result as the loop below: at step 1 and with equal origins, column
    // x is sample x, and w >= width makes the column clamp needless.
    if (plane.dx == 1 && plane.x0 == gridX0 && plane.w >= width && plane.prec == 8) {
        for (std::uint32_t x = 0; x < width; ++x)
            out[x] = static_cast<unsigned char>(std::clamp(row[x] + plane.offset, 0, 255));
        return;
    }
    for (std::uint32_t x = 0; x < width; ++x)
        out[x] = plane.To8(plane.At(row, gridX0 + x));
}

// A sample brought to another component's range, in 64 bits.
std::int64_t Rescale(std::int64_t v, std::int64_t fromMax, std::int64_t toMax)
{
    // The added half rounds to nearest: 8 on a scale of 15 becomes (8 * 255 + 7) / 15 = 136 on a
    // scale of 255.
    return fromMax == toMax ? v : (v * toMax + fromMax / 2) / fromMax;
}

// sYCC to RGB at the luma's precision, then to 8 bits. Chroma of another
// precision is brought to the luma's range first, and the sums are formed
// in 64 bits: with up to 31 bits per component, y + 1.402 cr exceeds 32.
void FillYccRows(const Plane* planes, std::uint32_t gridX0, std::uint32_t gridY, std::uint32_t width, unsigned char* r,
                 unsigned char* g, unsigned char* b)
{
    const OPJ_INT32* rows[3] = {planes[0].Row(gridY), planes[1].Row(gridY), planes[2].Row(gridY)};
    const std::int64_t upb = planes[0].max;
    // The chroma value that means no colour, 128 at 8 bits; subtracting it centres cb and cr on 0.
    const std::int64_t half = std::int64_t(1) << (planes[0].prec - 1);
    // Truncated toward zero, as openjpeg's own tool converts.
    auto channel = [&](std::int64_t y, double term) {
        // At 8 bits, y = 100 with cb at 128 and cr at 228 gives centred values 0 and 100: red 100
        // + 140 = 240, green 100 - 71 = 29, blue 100.
        const std::int64_t value = y + static_cast<std::int64_t>(term);
        return planes[0].To8(static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, upb)));
    };
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::int64_t y = planes[0].At(rows[0], gridX0 + x);
        const double cb = static_cast<double>(Rescale(planes[1].At(rows[1], gridX0 + x), planes[1].max, upb) - half);
        const double cr = static_cast<double>(Rescale(planes[2].At(rows[2], gridX0 + x), planes[2].max, upb) - half);
        r[x] = channel(y, 1.402 * cr);
        g[x] = channel(y, -(0.344 * cb + 0.714 * cr));
        b[x] = channel(y, 1.772 * cb);
    }
}

} // namespace

JP2_Error JP2_Decompress_Start(JP2_Decomp_Handle* handle, JP2_Alloc_Func alloc, JP2_Callback_Param allocParam,
                               JP2_Free_Func release, JP2_Callback_Param releaseParam, JP2_Read_Func read,
                               JP2_Callback_Param readParam)
{
    if (!handle || !alloc || !release || !read)
        return JP2_ERR_ARGUMENT;
    *handle = nullptr;
    void* memory = alloc(static_cast<std::int32_t>(sizeof(JP2_Decomp)), allocParam);
    if (!memory)
        return JP2_ERR_MEMORY;
    // Value-initialised, so image and input start as null and both once-only flags as false, which
    // EnsureInput, EnsureMeasured and JP2_Decompress_End count on.
    auto* kit = new (memory) JP2_Decomp{};
    kit->alloc = alloc;
    kit->allocParam = allocParam;
    kit->release = release;
    kit->releaseParam = releaseParam;
    kit->read = read;
    kit->readParam = readParam;
    *handle = kit;
    return JP2_OK;
}

// Function pointers and parameters travel through value as integers. The output function may be
// set at any time before JP2_Decompress_Image.
JP2_Error JP2_Decompress_SetProp(JP2_Decomp_Handle handle, std::int32_t option, std::intptr_t value)
{
    if (!handle)
        return JP2_ERR_ARGUMENT;
    switch (option) {
    case JP2_OPT_REDUCE:
        // These options are not stored. A value is accepted only when it asks for what the kit
        // does anyway, here no reduction and below the switched-on state.
        return value == 0 ? JP2_OK : JP2_ERR_OPTION;
    case JP2_OPT_FULL_PRECISION:
    case JP2_OPT_ALL_COMPONENTS:
        return value == 1 ? JP2_OK : JP2_ERR_OPTION;
    case JP2_OPT_OUTPUT_FUNC:
        handle->output = reinterpret_cast<JP2_Output_Func>(value);
        return JP2_OK;
    case JP2_OPT_OUTPUT_PARAM:
        handle->outputParam = reinterpret_cast<JP2_Callback_Param>(value);
        return JP2_OK;
    default:
        return JP2_ERR_OPTION;
    }
}

// Answers from the header scan, without openjpeg and without WithinLimits. A size can thus be
// reported for an image that later calls refuse with JP2_ERR_MEMORY.
JP2_Error JP2_Decompress_GetHeaderSize(JP2_Decomp_Handle handle, std::uint32_t* width, std::uint32_t* height)
{
    if (!handle || !width || !height)
        return JP2_ERR_ARGUMENT;
    HeaderScan scan;
    OPJ_CODEC_FORMAT format = OPJ_CODEC_J2K;
    const JP2_Error status = ScanHeaders(handle, scan, format);
    if (status != JP2_OK)
        return status;
    // Both come from 32-bit fields.
    *width = static_cast<std::uint32_t>(scan.width);
    *height = static_cast<std::uint32_t>(scan.height);
    return JP2_OK;
}

// The first call decodes the whole image, so it can be slow and can fail with any status of
// Measure.
JP2_Error JP2_Decompress_GetProp(JP2_Decomp_Handle handle, std::int32_t property, std::uint64_t* value,
                                 std::int32_t tile, std::int16_t component)
{
    if (!handle || !value)
        return JP2_ERR_ARGUMENT;
    const JP2_Error status = EnsureMeasured(handle);
    if (status != JP2_OK)
        return status;
    const opj_image_t* image = handle->image;
    // Checked before the property is looked at, so even image-wide values such as the width need
    // tile 0 and an existing component.
    if (tile != 0 || component < 0 || static_cast<std::uint32_t>(component) >= image->numcomps)
        return JP2_ERR_PROPERTY;
    const opj_image_comp_t& comp = image->comps[component];
    switch (property) {
    case JP2_PROP_WIDTH:
        *value = handle->width;
        return JP2_OK;
    case JP2_PROP_HEIGHT:
        *value = handle->height;
        return JP2_OK;
    case JP2_PROP_COMPONENTS:
        *value = image->numcomps;
        return JP2_OK;
    // The depth of the delivered rows, which To8 brings to 8 bits; the depth stored in the file is
    // JP2_PROP_PRECISION.
    case JP2_PROP_BITS:
        *value = 8;
        return JP2_OK;
    case JP2_PROP_SIGNED:
        *value = comp.sgnd ? 1 : 0;
        return JP2_OK;
    case JP2_PROP_CHANNEL_TYPE:
        *value = comp.alpha == 0 ? 0 : (comp.alpha == 2 ? 2 : 1);
        return JP2_OK;
    case JP2_PROP_PRECISION:
        *value = comp.prec;
        return JP2_OK;
    case JP2_PROP_COLORSPACE:
        *value = static_cast<std::uint64_t>(handle->colorSpace);
        return JP2_OK;
    default:
        return JP2_ERR_PROPERTY;
    }
}

// The profile points into the decoded image and is valid only until JP2_Decompress_End. Without an
// ICC profile the call still succeeds, with null and 0.
JP2_Error JP2_Decompress_GetICC(JP2_Decomp_Handle handle, const unsigned char** profile, std::int32_t* length)
{
    if (!handle || !profile || !length)
        return JP2_ERR_ARGUMENT;
    const JP2_Error status = EnsureMeasured(handle);
    if (status != JP2_OK)
        return status;
    const opj_image_t* image = handle->image;
    const bool icc = handle->colorSpace == JP2_CS_ICC &&
                     image->icc_profile_len <= static_cast<OPJ_UINT32>(std::numeric_limits<std::int32_t>::max());
    *profile = icc ? image->icc_profile_buf : nullptr;
    *length = icc ? static_cast<std::int32_t>(image->icc_profile_len) : 0;
    return JP2_OK;
}

JP2_Error JP2_Decompress_GetPalette(JP2_Decomp_Handle handle, JP2_Palette_Params** palette)
{
    if (!handle || !palette)
        return JP2_ERR_ARGUMENT;
    *palette = nullptr;
    const JP2_Error status = EnsureMeasured(handle);
    // openjpeg applies a palette while decoding, so the components are already expanded and there
    // is no palette to hand out.
    return status != JP2_OK ? status : JP2_ERR_NO_PALETTE;
}

JP2_Error JP2_Decompress_Image(JP2_Decomp_Handle handle)
{
    if (!handle)
        return JP2_ERR_ARGUMENT;
    JP2_Error status = EnsureMeasured(handle);
    if (status != JP2_OK)
        return status;
    if (!handle->output)
        return JP2_ERR_NO_OUTPUT;
    const opj_image_t* image = handle->image;
    const std::uint32_t width = handle->width;
    const std::uint32_t components = image->numcomps;
    // Room for three rows because the colour conversion produces red, green and blue together;
    // other components reuse the first row one after another.
    auto* rows = static_cast<unsigned char*>(Allocate(handle, std::uint64_t(width) * 3));
    if (!rows)
        return JP2_ERR_MEMORY;
    // Components below this number go through the conversion and the rest through FillRow. A
    // converted image with a fourth component sends 0 to 2 from the first loop and 3 from the
    // second.
    const std::uint32_t yccComponents = handle->ycc ? 3 : 0;
    Plane* planes = static_cast<Plane*>(Allocate(handle, sizeof(Plane) * std::uint64_t(components)));
    if (!planes) {
        Release(handle, rows);
        return JP2_ERR_MEMORY;
    }
    for (std::uint32_t c = 0; c < components; ++c)
        new (planes + c) Plane(image->comps[c]);
    status = JP2_OK;
    // An output status other than JP2_OK stops both loops and is returned unchanged, after the
    // buffers are released.
    for (std::uint32_t r = 0; r < handle->height && status == JP2_OK; ++r) {
        const std::uint32_t gridY = image->y0 + r;
        if (yccComponents) {
            FillYccRows(planes, image->x0, gridY, width, rows, rows + width, rows + 2 * std::uint64_t(width));
            for (std::uint32_t c = 0; c < yccComponents && status == JP2_OK; ++c)
                status = handle->output(rows + std::uint64_t(c) * width, static_cast<std::int16_t>(c), r, 0, width,
                                        handle->outputParam);
        }
        for (std::uint32_t c = yccComponents; c < components && status == JP2_OK; ++c) {
            FillRow(planes[c], image->x0, gridY, width, rows);
            // At most 16384 components (the codestream's own bound), so the
            // number fits.
            status = handle->output(rows, static_cast<std::int16_t>(c), r, 0, width, handle->outputParam);
        }
    }
    // Plane has nothing to destroy, so its memory is given back without destructor calls.
    Release(handle, planes);
    Release(handle, rows);
    return status;
}

JP2_Error JP2_Decompress_End(JP2_Decomp_Handle handle)
{
    if (!handle)
        return JP2_ERR_ARGUMENT;
    if (handle->image)
        opj_image_destroy(handle->image);
    Release(handle, handle->input);
    // Copied out first, because the function and its parameter are stored in the very memory that
    // is about to be released.
    JP2_Free_Func release = handle->release;
    JP2_Callback_Param releaseParam = handle->releaseParam;
    handle->~JP2_Decomp();
    release(handle, releaseParam);
    return JP2_OK;
}

} // namespace Zorvane::Folian::COS::Filter
