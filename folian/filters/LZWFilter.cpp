#include "folian/filters/LZWFilter.h"

#include "folian/cos/Object.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/LZWCodec.h"
#include "folian/filters/TiffStreamEnc.h"

namespace Zorvane::Folian::COS::Filter {

void LZWDecode(std::string& data, const ObjectPtr& params, DocPtr doc)
{
    LZWParams values;
    if (const ObjectPtr earlyChange = FindParam(params, "EarlyChange", doc)) {
        std::int64_t number = 0;
        if (earlyChange->IsNumber() && earlyChange->TryToInt(number))
            values.EarlyChange = number;
    }
    ScratchOutput out;
    const std::size_t written = DecodeLZW(reinterpret_cast<const unsigned char*>(data.data()), data.size(), values, out);
    data.assign(reinterpret_cast<const char*>(out.Data()), written);
}

void LZWEncode(std::string& data)
{
    // libtiff refuses an empty strip; the code of no bytes is a clear code
    // and the end code, 9 bits each.
    if (data.empty()) {
        data.assign("\x80\x40\x40", 3);
        return;
    }
    ScratchOutput out;
    TiffStreamEnc encoder(out);
    encoder.Encode(data);
}

} // namespace Zorvane::Folian::COS::Filter
