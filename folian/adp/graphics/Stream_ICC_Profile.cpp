#include "folian/adp/graphics/Stream_ICC_Profile.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Stream_ICC_Profile::Stream_ICC_Profile(Document* document, const COS::ObjectPtr& object)
    : StreamBase(document, object)
{
    const COS::Dictionary& entries = object->Entries;
    COS::ObjectPtr value = entries.Get("N");
    if (!value)
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::ADP::Stream_ICC_Profile::Stream_ICC_Profile", 26);
    GetUInt8(document, value, N, true);
    // The profile is the first space of its alternate's chain.
    Detail::CheckColorSpaceChain(document, entries.Get("Alternate"), 2,
                                 "Zorvane::Folian::ADP::Stream_ICC_Profile::Stream_ICC_Profile");
    Alternate = SwapablePtr<ColorSpace>(document, entries.Get("Alternate"), false);
    if ((value = entries.Get("Range"))) {
        GetArrayOfDouble(document, value, Range, false);
        if (Range.size() != 2u * N)
            Range.clear();
    } else {
        for (unsigned i = 0; i < N; ++i) {
            Range.push_back(0.0);
            Range.push_back(1.0);
        }
    }
    Metadata = SwapablePtr<Stream>(document, entries.Get("Metadata"), false);
}

COS::ObjectPtr Stream_ICC_Profile::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    result->Entries.Set("N", MakeInteger(static_cast<std::int64_t>(N)));
    SetObject(result, "Alternate", Alternate);
    // An absent Range reads as the default; one that was refused is written
    // as an empty array, so that it reads back refused.
    if (Range.empty() && N > 0)
        result->Entries.Set("Range", std::make_shared<COS::Object>(COS::ObjectKind::Array));
    else
        result->Entries.Set("Range", MakeArrayOfNumber(Range));
    SetObject(result, "Metadata", Metadata);
    return result;
}

} // namespace Zorvane::Folian::ADP
