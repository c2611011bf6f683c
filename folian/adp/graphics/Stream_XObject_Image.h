#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/graphics/Dictionary_AlternateImage.h"
#include "folian/adp/graphics/Dictionary_OPI_Version.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// An image XObject: samples (the decoded stream data) and how to read them.
// Nothing relates the entries to one another here.
class Stream_XObject_Image : public StreamBase {
public:
    Stream_XObject_Image() = default;
    Stream_XObject_Image(Document* document, const COS::ObjectPtr& object);

    // Written as read, a Width or Height of 0 included.
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream_XObject_Image"; }
    // "Type" absent, "XObject" or "Xobject"; "Subtype" "Image".
    static bool Accepts(Document* document, const COS::Object& object);

    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    SwapablePtr<ADP::ColorSpace> ColorSpace;
    std::uint8_t BitsPerComponent = 1;
    // JPEG 2000 images and image masks may leave it out; such an image is
    // written back without it.
    bool hasBitsPerComponent = false;
    SwapablePtr<ADP::Name> Intent;
    bool ImageMask = false;
    SwapablePtr<Stream_XObject_Image> Mask;
    std::vector<std::uint16_t> MaskColorKey;
    std::vector<double> Decode;
    bool Interpolate = false;
    SwapablePtr<Array<SwapablePtr<Dictionary_AlternateImage>>> Alternates;
    SwapablePtr<Stream_XObject_Image> SMask;
    SwapablePtr<Integer> SMaskInData;
    SwapablePtr<ADP::Name> Name;
    SwapablePtr<Integer> StructParent;
    SwapablePtr<ByteString> ID;
    SwapablePtr<Dictionary_OPI_Version> OPI;
    std::vector<double> Matte;
    // Metadata and OC, kept as read until their classes model them.
    Detail::KeptEntries kept;
};

} // namespace Zorvane::Folian::ADP
