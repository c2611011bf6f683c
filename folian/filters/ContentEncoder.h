#pragma once

#include <cstdint>
#include <string>

#include "folian/cos/ContentOperator.h"

namespace Zorvane::Folian::COS::Content {

// How the encoder compresses unfiltered inline images.
struct InlineImageEncodeOptions {
    // 0: lossless (Flate, or LZW below PDF 1.2). 1: DCT for 8-bit gray, RGB
    // and CMYK images, otherwise as 0. Any other value: no compression.
    std::int32_t Mode = 1;
    // Handed to the DCT encoder.
    std::int32_t Quality = 100;
    // Non-zero leaves 1-bit DeviceGray images unencoded; otherwise they are
    // CCITT-encoded whatever the mode.
    std::int32_t KeepBilevel = 0;
    // ASCII85 as the outermost filter, after any other encoding.
    bool ASCII85 = false;
};

// Sits between the typed-operator writer and the content writer: chooses a
// filter for every inline image that has none and applies it, recording the
// filter under "F" and its parameters under "DP" (abbreviated names). Other
// operators, images with empty data and images that already name a filter
// pass untouched.
class Encoder : public Consumer {
public:
    // The filter codes of Encode; the name written is the abbreviation.
    enum FilterCode : std::int32_t {
        kASCIIHex = 0,  // "AHx"
        kASCII85 = 1,   // "A85"
        kLZW = 2,       // "LZW"
        kFlate = 3,     // "Fl", from PDF 1.2 on
        kRunLength = 4, // "RL"
        kCCITTFax = 5,  // "CCF", image data only
        kDCT = 6,       // "DCT", image data only
    };

    // The options are copied; next is not owned and must outlive the
    // encoder.
    Encoder(int minorVersion, const InlineImageEncodeOptions& options, Consumer& next);
    ~Encoder() override;

    // Passes exactly one operator on and returns the next consumer's answer.
    // The operator handed in is never changed: an image is encoded in a deep
    // copy. Images whose data does not hold exactly the samples that the
    // image entries describe get the lossless choice instead of CCITT or
    // DCT, so that no byte is lost or invented.
    //
    // Frames of "Zorvane::Folian::COS::Content::Encoder::Consume":
    // "Folian::ERR_WRONG_PARAM" for operands other than (dictionary, string)
    // (lines 44, 48, 52). "Folian::ERR_PDF_OBJECT_DAMAGED" for the image
    // entries: Width missing 79, not a number 83, negative or above the
    // 32-bit range 88; Height 98, 102, 107; ImageMask not a boolean 119;
    // BitsPerComponent missing in an image 137, not a number 144, not 1, 2,
    // 4, 8 or 16 149; ColorSpace missing in an image 166, present in a mask
    // 173, an empty array 184, an array not starting with a name 191,
    // another kind 198, a name that is not a colour-space family 205 (Data1
    // the name: named resources are refused). 16 bits below PDF 1.5:
    // "Folian::ERR_PDF_UNSUPPORTED_FEATURE" 153. Errors of Encode, of the
    // filters and of the next consumer pass through unchanged.
    bool Consume(const Operator& op) override;

    // Encodes the data of an inline image in place with the filter of the
    // code and records the filter in front of any it already has, every
    // filter entry normalised to "F" and "DP". Empty data changes nothing.
    // All or nothing: on failure the operator is as it was.
    //
    // Frames of "Zorvane::Folian::COS::Content::Encoder::Encode":
    // "Folian::ERR_WRONG_PARAM" for operands other than (dictionary, string)
    // (270, 274, 278), an unknown code (342), and for CCITT or DCT a
    // negative size or bits per component outside 1..255 (338);
    // "Folian::ERR_PDF_UNSUPPORTED_FEATURE" for Flate below PDF 1.2 (310);
    // "Folian::ERR_INCONSISTENCY" for CCITT (326) or DCT (334) without the
    // image flag, and for CCITT parameters that are not a dictionary (350);
    // "Folian::ERR_PDF_OBJECT_DAMAGED" for existing entries that cannot take
    // the new filter: parameters without a filter (392), parameters of a
    // single filter neither a dictionary nor null (406), parameters of a
    // filter array not an array (437) or of another length (441), a filter
    // neither name nor array (450).
    void Encode(Operator& op, std::int32_t code, bool isImage, std::int32_t width, std::int32_t height,
                std::int32_t bitsPerComponent, const std::string& colorSpace) const;

private:
    int minorVersion_;
    InlineImageEncodeOptions options_;
    Consumer& next_;
};

} // namespace Zorvane::Folian::COS::Content
