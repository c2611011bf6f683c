/*
 * Decodes a JPEG 2000 stream to raw samples and updates its image dictionary to describe them.
 * JPXDecode first checks the dictionary entries, then decodes, then builds a colour space and a
 * soft mask where they are needed, and only at the end writes to the dictionary and the data. An
 * ICC profile and a soft mask become new objects in the document, which requires the sink found
 * through the document pointer. For an image mask only the data is replaced.
 */
#include "folian/filters/JPXFilter.h"

#include <memory>

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/JpxCodec.h"
#include "folian/filters/JpxStream.h"
#include "folian/filters/NewObjectSink.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kJPXDecode = "Zorvane::Folian::COS::Filter::JPXDecode";

// Returns a size of at least 1 or raises. The three line numbers tell the failures apart: entry
// missing, not a number, or below 1.
std::int64_t ImageSize(const Object& stream, std::string_view key, std::string_view abbreviation, DocPtr doc,
                       int absentLine, int kindLine, int valueLine)
{
    const ObjectPtr value = FindImageEntry(stream, key, abbreviation, doc);
    if (!value)
        Raise(ERR_IMG_UNRECOGNIZED_FORMAT, kJPXDecode, absentLine);
    if (value->IsNotNumber())
        Raise(ERR_PDF_SYNTAX, kJPXDecode, kindLine);
    const std::int64_t size = value->ToInt();
    if (size < 1)
        Raise(ERR_IMG_UNRECOGNIZED_FORMAT, kJPXDecode, valueLine);
    return size;
}

// Null for any other component count, so callers have to test the result before making a name of
// it.
const char* DeviceSpace(std::uint32_t components)
{
    switch (components) {
    case 1:
        return "DeviceGray";
    case 3:
        return "DeviceRGB";
    case 4:
        return "DeviceCMYK";
    default:
        return nullptr;
    }
}

ObjectPtr NumberObject(std::uint32_t value) { return std::make_shared<Object>(value); }

// The profile as an ICC stream; the device space of its component count is
// its alternate, for readers that cannot use the profile.
ObjectPtr IccStream(const JpxImageInfo& info)
{
    auto profile = std::make_shared<Object>(ObjectKind::Stream);
    profile->Entries.Set("N", NumberObject(info.Components));
    if (const char* alternate = DeviceSpace(info.Components))
        profile->Entries.Set("Alternate", MakeNameObject(alternate));
    profile->Entries.Set("Length", NumberObject(static_cast<std::uint32_t>(info.ICCProfile.size())));
    profile->Text = info.ICCProfile;
    return profile;
}

// Builds an 8-bit gray image of the same size as the main one. The alpha samples are moved out of
// info, so Length is written first and info.Alpha must not be used after the call.
ObjectPtr SoftMask(JpxImageInfo& info)
{
    auto mask = std::make_shared<Object>(ObjectKind::Stream);
    mask->Entries.Set("Type", MakeNameObject("XObject"));
    mask->Entries.Set("Subtype", MakeNameObject("Image"));
    mask->Entries.Set("Width", NumberObject(info.Width));
    mask->Entries.Set("Height", NumberObject(info.Height));
    mask->Entries.Set("ColorSpace", MakeNameObject("DeviceGray"));
    mask->Entries.Set("BitsPerComponent", NumberObject(8));
    if (info.AlphaPremultiplied) {
        // The colour was blended with black: a matte of zeros says so.
        auto matte = std::make_shared<Object>(ObjectKind::Array);
        // One zero per colour component, so an RGB image gets [0 0 0].
        for (std::uint32_t c = 0; c < info.Components; ++c)
            matte->Elements.PushBack(NumberObject(0));
        mask->Entries.Set("Matte", matte);
    }
    mask->Entries.Set("Length", NumberObject(static_cast<std::uint32_t>(info.Alpha.size())));
    mask->Text = std::move(info.Alpha);
    return mask;
}

} // namespace

void JPXDecode(std::string& data, Object& stream, DocPtr doc)
{
    JpxDecodeParams params;
    params.Width = ImageSize(stream, "Width", "W", doc, 907, 915, 923);
    params.Height = ImageSize(stream, "Height", "H", doc, 934, 942, 950);

    bool imageMask = false;
    if (const ObjectPtr mask = FindImageEntry(stream, "ImageMask", "IM", doc)) {
        if (!mask->IsBoolean())
            Raise(ERR_PDF_SYNTAX, kJPXDecode, 967);
        imageMask = mask->ToBoolean();
    }
    const bool hasSMask = stream.Entries.Get("SMask") != nullptr;
    std::uint64_t smaskInData = 0;
    const ObjectPtr inData = Resolve(stream.Entries.Get("SMaskInData"), doc);
    if (inData && !inData->IsNull()) {
        if (inData->IsNotNumber())
            Raise(ERR_NOT_IMPLEMENTED, kJPXDecode, 998);
        // A negative number turns into a very large unsigned one, so the single comparison below
        // rejects it too: -1 becomes 18446744073709551615.
        smaskInData = static_cast<std::uint64_t>(inData->ToInt());
        if (smaskInData > 2)
            Raise(ERR_IMG_UNRECOGNIZED_FORMAT, kJPXDecode, 1005);
    }
    // An explicit mask and one inside the data exclude each other.
    if (smaskInData != 0 && hasSMask)
        Raise(ERR_PDF_OBJECT_DAMAGED, kJPXDecode, 1013);

    NewObjectSink* sink = FindNewObjectSink(doc);
    // Alpha is kept only if it can be used: the dictionary asks for it, there is a sink to take
    // the mask as a new object, and the image is not itself a mask.
    params.KeepAlpha = smaskInData != 0 && sink && !imageMask;
    JpxImageInfo info;
    std::string decoded;
    {
        // The inner block ends the scratch output's lifetime as soon as the samples are copied
        // out, before any new objects are made.
        ScratchOutput out;
        const std::size_t written =
            DecodeJpx(reinterpret_cast<const unsigned char*>(data.data()), data.size(), params, out, info);
        decoded = out.Copy(written);
    }
    if (imageMask) {
        data = std::move(decoded);
        return;
    }

    // Everything that may raise comes before the data or the dictionary
    // changes.
    ObjectPtr colorSpace;
    // A colour space already in the dictionary wins over the one in the data and is left alone.
    if (!stream.Entries.Get("ColorSpace")) {
        if (info.ColorSpaceCode == 40 && sink) {
            const ObjID id = sink->AddNewObject(IccStream(info));
            colorSpace = std::make_shared<Object>(ObjectKind::Array);
            colorSpace->Elements.PushBack(MakeNameObject("ICCBased"));
            colorSpace->Elements.PushBack(MakeReference(id));
        } else if (info.ColorSpaceCode == 40 && DeviceSpace(info.Components)) {
            colorSpace = MakeNameObject(DeviceSpace(info.Components));
        } else if (info.ColorSpaceCode == 40) {
            // A bare /ICCBased is no colour space; without a place for the
            // profile and without a device space of that size there is none.
            Raise(ERR_IMG_UNRECOGNIZED_FORMAT, "Zorvane::Folian::COS::Filter::JpxStream::GetColorSpace", 539, u"40");
        } else {
            colorSpace = MakeNameObject(JpxStream::ColorSpaceName(info.ColorSpaceCode));
        }
    }
    ObjectPtr softMask;
    // The dictionary may ask for alpha that the data does not contain; then no mask is made and
    // SMaskInData stays.
    if (params.KeepAlpha && info.HasAlpha)
        softMask = MakeReference(sink->AddNewObject(SoftMask(info)));

    if (colorSpace)
        stream.Entries.Set("ColorSpace", colorSpace);
    // Replaces any earlier value, since the samples now have the depth the decoder produced.
    stream.Entries.Set("BitsPerComponent", NumberObject(info.Bits));
    if (softMask) {
        stream.Entries.Set("SMask", softMask);
        // SMaskInData has to go once SMask is set, because the check above refuses a dictionary
        // with both.
        stream.Entries.Erase("SMaskInData");
    }
    data = std::move(decoded);
}

} // namespace Zorvane::Folian::COS::Filter
