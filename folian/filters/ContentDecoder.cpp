#include "folian/filters/ContentDecoder.h"

#include <string>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/cos/CharClass.h"
#include "folian/cos/Object.h"
#include "folian/filters/ASCIIFilters.h"
#include "folian/filters/CCITTFaxFilter.h"
#include "folian/filters/DCTFilter.h"
#include "folian/filters/FlateFilter.h"
#include "folian/filters/LZWFilter.h"

namespace Zorvane::Folian::COS::Content {

namespace {

constexpr const char* kConsume = "Zorvane::Folian::COS::Content::Decoder::Consume";

// The entries of a filter or parameter value as a list: a single item
// becomes a list of one, an array is the list, anything else is empty.
std::vector<ObjectPtr> AsList(const ObjectPtr& value, ObjectKind single)
{
    std::vector<ObjectPtr> list;
    if (!value)
        return list;
    if (value->Kind == single)
        list.push_back(value);
    else if (value->IsArray())
        list.assign(value->Elements.begin(), value->Elements.end());
    return list;
}

// Many producers end "ID" with CR LF before binary data, of which the
// tokenizer takes only the CR. JPEG data begins with its SOI marker and zlib
// data with a header whose first byte is never white space, so white space
// before either is the rest of that line end and is dropped.
void DropLineEndRemainder(std::string& data, bool jpeg)
{
    std::size_t start = 0;
    while (start < data.size() && IsWhitespace(data[start]))
        ++start;
    if (start == 0 || data.size() - start < 2)
        return;
    const auto first = static_cast<unsigned char>(data[start]);
    const auto second = static_cast<unsigned char>(data[start + 1]);
    const bool begins = jpeg ? first == 0xFF && second == 0xD8 : (first & 0x0F) == 8 && (first * 256 + second) % 31 == 0;
    if (begins)
        data.erase(0, start);
}

void EraseFilterEntries(Dictionary& entries)
{
    for (const char* key : {"Filter", "F", "DecodeParms", "DP", "DecodeParams"})
        entries.Erase(key);
}

} // namespace

Decoder::Decoder(bool strict, int minorVersion, Consumer& next)
    : strict_(strict), minorVersion_(minorVersion), next_(next)
{
}

Decoder::~Decoder() = default;

bool Decoder::Consume(const Operator& op)
{
    if (!op.IsInlineImage())
        return next_.Consume(op);
    if (op.Operands.size() != 2)
        Raise(ERR_WRONG_PARAM, kConsume, 41);
    if (!op.Operands[0] || op.Operands[0]->IsNotDictionary())
        Raise(ERR_WRONG_PARAM, kConsume, 45);
    if (!op.Operands[1] || op.Operands[1]->IsNotString())
        Raise(ERR_WRONG_PARAM, kConsume, 49);
    if (op.Operands[1]->Text.empty())
        return next_.Consume(op);

    Operator copy(op);
    Object& image = *copy.Operands[0];
    std::string& data = copy.Operands[1]->Text;

    const ObjectPtr filter = image.Entries.GetAny("F", "Filter");
    if (!filter) {
        // Parameters without a filter describe nothing; left in place they
        // would only make the write-back refuse the image.
        EraseFilterEntries(image.Entries);
        return next_.Consume(copy);
    }

    const std::vector<ObjectPtr> filters = AsList(filter, ObjectKind::Name);
    const ObjectPtr params = image.Entries.GetAny("DP", "DecodeParms", "DecodeParams");
    std::vector<ObjectPtr> paramList;
    if (!params || params->IsNull())
        paramList.assign(filters.size(), nullptr);
    else
        paramList = AsList(params, ObjectKind::Dictionary);
    if (paramList.size() != filters.size())
        Raise(ERR_PDF_SYNTAX, kConsume, 96);

    // No document stands behind an inline image.
    const Filter::DocPtr noDocument;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const Object& name = *filters[i];
        if (name.IsNotName())
            Raise(ERR_PDF_SYNTAX, kConsume, 105);
        ObjectPtr param = paramList[i];
        if (param && param->IsNull())
            param.reset();

        const std::string& n = name.Text;
        const bool jpeg = n == "DCTDecode" || n == "DCT";
        if (i == 0 && (jpeg || n == "FlateDecode" || n == "Fl"))
            DropLineEndRemainder(data, jpeg);
        if (n == "ASCIIHexDecode" || n == "AHx") {
            Filter::ASCIIHexDecode(data);
        } else if (n == "ASCII85Decode" || n == "A85") {
            Filter::ASCII85Decode(data);
        } else if (n == "LZWDecode" || n == "LZW") {
            Filter::LZWDecode(data, param, noDocument);
            Filter::PredictorDecode(data, param, noDocument);
        } else if (n == "FlateDecode" || n == "Fl") {
            if (strict_ && minorVersion_ < 2)
                Raise(ERR_PDF_OBJECT_DAMAGED, kConsume, 133);
            Filter::FlateDecode(data);
            Filter::PredictorDecode(data, param, noDocument);
        } else if (n == "RunLengthDecode" || n == "RL") {
            Filter::RunLengthDecode(data);
        } else if (n == "CCITTFaxDecode" || n == "CCF") {
            Filter::CCITTFaxDecode(data, image, param, noDocument);
        } else if (n == "DCTDecode" || n == "DCT") {
            Filter::DCTDecode(data, image, param, noDocument);
        } else {
            // JPXDecode and JBIG2Decode are not allowed in inline images.
            Raise(ERR_PDF_SYNTAX, kConsume, 152);
        }
    }

    EraseFilterEntries(image.Entries);
    return next_.Consume(copy);
}

} // namespace Zorvane::Folian::COS::Content
