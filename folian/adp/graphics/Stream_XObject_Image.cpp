/*
 * Reads an image XObject from its stream dictionary into typed members and writes those members
 * back as a stream object. The constructor checks Type and Subtype first, then takes the entries
 * one after another; some wrong values raise while others are dropped. SaveSerialize starts from
 * the base class's stream and sets the keys in its own fixed order, whatever order they were read
 * in. Accepts makes the same Type and Subtype test without raising, so a factory can ask whether
 * an object is an image before building one.
 */
#include "folian/adp/graphics/Stream_XObject_Image.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::ADP::Stream_XObject_Image::Stream_XObject_Image";

using Detail::View;
using Detail::XObjectTypeAccepted;

} // namespace

Stream_XObject_Image::Stream_XObject_Image(Document* document, const COS::ObjectPtr& object)
    : StreamBase(document, object)
{
    if (!XObjectTypeAccepted(document, object))
        Raise(ERR_PDF_SYNTAX, kConstructor, 31);
    CheckDictionaryNameValue(document, object, "Subtype", "Image", true, false);

    const COS::Dictionary& entries = object->Entries;
    // Width and Height are required, and an absent one raises; a present 0 is accepted.
    COS::ObjectPtr value = entries.Get("Width");
    if (!value)
        Raise(ERR_PDF_RESOURCE_DAMAGED, kConstructor, 37);
    GetUInt32(document, value, Width, true);
    if (!(value = entries.Get("Height")))
        Raise(ERR_PDF_RESOURCE_DAMAGED, kConstructor, 40);
    GetUInt32(document, value, Height, true);
    ColorSpace = SwapablePtr<ADP::ColorSpace>(document, entries.Get("ColorSpace"), true);
    // A depth that doesn't fit eight bits, such as 300, isn't an error: the flag stays false,
    // BitsPerComponent keeps its default of 1 and SaveSerialize leaves the key out.
    if ((value = entries.Get("BitsPerComponent")))
        hasBitsPerComponent = GetUInt8(document, value, BitsPerComponent, false);
    Intent = SwapablePtr<ADP::Name>(document, entries.Get("Intent"), false);
    if ((value = entries.Get("ImageMask")))
        GetBoolean(document, value, ImageMask, true);
    if ((value = entries.Get("Mask"))) {
        // Mask is either an image or an array of colour key numbers. The image is tried first;
        // anything else goes to the array reader, which raises if it can't read 16-bit integers
        // from it.
        Mask = SwapablePtr<Stream_XObject_Image>(document, value, true);
        if (!Mask.IsSet())
            GetArrayOfIntegerT1(document, value, MaskColorKey);
    }
    if ((value = entries.Get("Decode")))
        GetArrayOfDouble(document, value, Decode, false);
    if ((value = entries.Get("Interpolate")))
        GetBoolean(document, value, Interpolate, true);
    Alternates = SwapablePtr<Array<SwapablePtr<Dictionary_AlternateImage>>>(document, entries.Get("Alternates"), false);
    SMask = SwapablePtr<Stream_XObject_Image>(document, entries.Get("SMask"), false);
    SMaskInData = SwapablePtr<Integer>(document, entries.Get("SMaskInData"), false);
    Name = SwapablePtr<ADP::Name>(document, entries.Get("Name"), false);
    StructParent = SwapablePtr<Integer>(document, entries.Get("StructParent"), false);
    ID = SwapablePtr<ByteString>(document, entries.Get("ID"), false);
    OPI = SwapablePtr<Dictionary_OPI_Version>(document, entries.Get("OPI"));
    if ((value = entries.Get("Matte")))
        GetArrayOfDouble(document, value, Matte, true);

    auto others = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    for (const char* key : {"Metadata", "OC"}) {
        if (COS::ObjectPtr entry = entries.Get(key))
            others->Entries.Set(key, entry);
    }
    kept.Keep(*others, kConstructor, 70);
}

COS::ObjectPtr Stream_XObject_Image::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    COS::Dictionary& out = result->Entries;
    out.Set("Type", MakeName(std::string("XObject")));
    out.Set("Subtype", MakeName(std::string("Image")));
    out.Set("Width", MakeInteger(Width));
    out.Set("Height", MakeInteger(Height));
    SetObject(result, "ColorSpace", ColorSpace);
    if (hasBitsPerComponent)
        out.Set("BitsPerComponent", MakeInteger(static_cast<std::int64_t>(BitsPerComponent)));
    SetObject(result, "Intent", Intent);
    if (ImageMask)
        out.Set("ImageMask", MakeBoolean(true));
    SetObject(result, "Mask", Mask);
    // Shares its key with the mask image; a read fills at most one of the two.
    if (!MaskColorKey.empty())
        out.Set("Mask", MakeArrayOfInteger(MaskColorKey));
    // An empty Decode leaves no entry in the written dictionary, and the same holds for Matte
    // below.
    out.Set("Decode", MakeArrayOfNumber(Decode));
    if (Interpolate)
        out.Set("Interpolate", MakeBoolean(true));
    SetObject(result, "Alternates", Alternates);
    SetObject(result, "SMask", SMask);
    SetObject(result, "SMaskInData", SMaskInData);
    SetObject(result, "Name", Name);
    SetObject(result, "StructParent", StructParent);
    SetObject(result, "ID", ID);
    SetObject(result, "OPI", OPI);
    kept.WriteInto(*result);
    out.Set("Matte", MakeArrayOfNumber(Matte));
    return result;
}

bool Stream_XObject_Image::Accepts(Document* document, const COS::Object& object)
{
    if (!object.IsStream())
        return false;
    try {
        // Only the two names are tested, so an image without Width passes here and raises in the
        // constructor.
        return XObjectTypeAccepted(document, View(object)) &&
               CheckDictionaryNameValue(document, View(object), "Subtype", "Image", false, false);
    } catch (const Quelm::Errors&) {
        return false;
    }
}

} // namespace Zorvane::Folian::ADP
