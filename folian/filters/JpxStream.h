#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/cos/Stream.h"

namespace Zorvane::Folian::COS::Filter {

struct JP2_Decomp;
struct JP2_Palette_Params;

// Drives one JPEG 2000 decoding through the codec kit (Jp2Kit.h): the kit
// reads the coded bytes from the input stream in place and hands back the
// samples, which go to the output stream interleaved, one byte per sample
// (every precision arrives as 8 bits), rows top to bottom. Opacity channels
// are not interleaved with the colour: the first goes to the alpha stream
// when there is one, one byte per pixel, and the others are dropped.
//
// The steps run once each, in order: DecompressStart, SetDecompProperties,
// GetProperties, DecompressImage, DecompressEnd. A step out of order raises
// "Folian::ERR_INCONSISTENCY"; a kit failure raises "Folian::ERR_UNKNOWN"
// with the kit's status as Data1. The procedures handed to the kit never
// throw. Destruction ends an open decompression without checking it.
class JpxStream {
public:
    // The output may be set (or replaced) later, once the image's size is
    // known and room made for it.
    JpxStream(IO::StreamPtr input, IO::StreamPtr output);
    ~JpxStream();
    JpxStream(const JpxStream&) = delete;
    JpxStream& operator=(const JpxStream&) = delete;

    void DecompressStart();
    void SetDecompProperties();
    // The image grid's size as the headers give it, without decoding; false
    // when the headers cannot be read (GetProperties then reports that).
    bool FindHeaderSize(std::uint32_t& width, std::uint32_t& height);
    // Reads the image's size, components, depth and colour space. Palette
    // images are refused with "Folian::ERR_PDF_UNSUPPORTED_FEATURE", but the
    // kit expands palettes itself and never reports one.
    void GetProperties();
    void DecompressImage();
    void DecompressEnd();

    // The PDF family name of the colour-space code ("DeviceGray",
    // "DeviceRGB", "ICCBased", "DeviceCMYK"); any other code raises
    // "Folian::ERR_IMG_UNRECOGNIZED_FORMAT" with the code as Data1.
    std::string GetColorSpace() const;
    // The same mapping for a code kept after the adapter is gone.
    static std::string ColorSpaceName(std::uint32_t code);

    void SetOutput(IO::StreamPtr output, IO::StreamPtr alpha);

    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    std::uint32_t Components() const { return components_; }
    std::uint32_t Bits() const { return bits_; }
    std::uint32_t ColorSpaceCode() const { return colorSpace_; }
    // The interleaved components: all but the opacity channels.
    std::uint32_t ColourComponents() const { return colourComponents_; }
    // Bytes of one pixel in the output.
    std::uint32_t PixelStride() const { return (bits_ * colourComponents_ + 7) / 8; }
    bool HasAlpha() const { return alphaComponent_ >= 0; }
    bool AlphaPremultiplied() const { return alphaPremultiplied_; }
    // The embedded ICC profile, empty when there is none.
    const std::string& ICCProfile() const { return icc_; }
    // Sample bytes delivered to the output so far.
    std::uint64_t Written() const { return written_; }

    // The procedures handed to the kit, the adapter as their parameter.
    // Read answers the bytes it really supplied (0 at or past the end, -2
    // for a null pointer); Output answers 0, -3 for a null pointer and -100
    // for a sample it cannot store.
    static void* Allocate(std::int32_t size, void* param);
    static std::int32_t Free(void* address, void* param);
    static std::int32_t Read(unsigned char* destination, std::uint32_t offset, std::uint32_t count, void* param);
    static std::int32_t Output(const unsigned char* samples, std::int16_t component, std::uint32_t row,
                               std::uint32_t firstColumn, std::uint32_t count, void* param);

private:
    std::int32_t Store(const unsigned char* samples, std::int16_t component, std::uint32_t row,
                       std::uint32_t firstColumn, std::uint32_t count);
    void FlushRow();

    JP2_Decomp* handle_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t components_ = 0;
    std::uint32_t bits_ = 0;
    std::uint32_t colorSpace_ = 0;
    const unsigned char* iccAddress_ = nullptr;
    std::int32_t iccLength_ = 0;
    std::int16_t componentIndex_ = 0;
    std::int32_t lastComponent_ = 0;
    std::uint64_t componentProperty5_ = 0;
    JP2_Palette_Params* palette_ = nullptr;
    std::int32_t option16_ = 0;
    std::int32_t option21_ = 1;
    IO::StreamPtr input_;
    IO::StreamPtr output_;
    std::uint64_t written_ = 0;

    IO::StreamPtr alpha_;
    std::string icc_;
    std::uint32_t colourComponents_ = 0;
    std::int32_t alphaComponent_ = -1;
    bool alphaPremultiplied_ = false;
    // Per kit component: its place among the interleaved ones, or -1.
    std::vector<std::int32_t> colourIndex_;
    // One interleaved row, written out whole when the next row starts.
    std::vector<unsigned char> row_;
    std::int64_t rowIndex_ = -1;
};

} // namespace Zorvane::Folian::COS::Filter
