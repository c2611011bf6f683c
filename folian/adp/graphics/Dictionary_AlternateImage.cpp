/*
 * Reads an alternate-image dictionary into typed handles and writes those handles back under the
 * same keys, carrying an OC entry along unparsed.
 */
#include "folian/adp/graphics/Dictionary_AlternateImage.h"

#include "folian/adp/core/Readers.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"

namespace Zorvane::Folian::ADP {

Dictionary_AlternateImage::Dictionary_AlternateImage(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const COS::Dictionary& e = object->Entries;
    Image = SwapablePtr<Stream_XObject_Image>(document, e.Get("Image"), false);
    DefaultForPrinting = SwapablePtr<Boolean>(document, e.Get("DefaultForPrinting"), false);
    // This temporary dictionary holds OC alone, so kept is not handed Image or DefaultForPrinting,
    // which SaveSerialize writes from their own handles. With OC absent it stays empty.
    auto others = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    if (COS::ObjectPtr oc = e.Get("OC"))
        others->Entries.Set("OC", oc);
    kept.Keep(*others, "Zorvane::Folian::ADP::Dictionary_AlternateImage::Dictionary_AlternateImage", 64);
}

Dictionary_AlternateImage::~Dictionary_AlternateImage() = default;

COS::ObjectPtr Dictionary_AlternateImage::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    SetObject(result, "Image", Image);
    SetObject(result, "DefaultForPrinting", DefaultForPrinting);
    kept.WriteInto(*result);
    return result;
}

} // namespace Zorvane::Folian::ADP
