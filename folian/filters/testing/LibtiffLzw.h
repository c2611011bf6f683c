#pragma once

#include <string>

#include <tiffio.h>

namespace Zorvane::Folian::COS::Filter::Testing {

// libtiff's LZW encoder (EarlyChange 1, clear code first, end code last) as
// an oracle: one row of bytes written to a TIFF file at path, the strip read
// back raw. Empty on failure.
inline std::string LibtiffLzw(const std::string& samples, const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(samples.size()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFWriteEncodedStrip(tiff, 0, const_cast<char*>(samples.data()), static_cast<tmsize_t>(samples.size()));
    TIFFClose(tiff);
    tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return {};
    std::string raw(static_cast<std::size_t>(TIFFRawStripSize(tiff, 0)), '\0');
    const tmsize_t n = TIFFReadRawStrip(tiff, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(tiff);
    raw.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return raw;
}

} // namespace Zorvane::Folian::COS::Filter::Testing
