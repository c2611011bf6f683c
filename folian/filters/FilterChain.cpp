#include "folian/filters/FilterChain.h"

#include <mutex>
#include <string>
#include <string_view>

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/cos/StreamDecoder.h"
#include "folian/filters/ASCIIFilters.h"
#include "folian/filters/CCITTFaxFilter.h"
#include "folian/filters/DCTFilter.h"
#include "folian/filters/FlateFilter.h"
#include "folian/filters/JBIG2Filter.h"
#include "folian/filters/JPXFilter.h"
#include "folian/filters/LZWFilter.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

constexpr const char* kDecodeIndirectObject = "Zorvane::Folian::COS::Document::DecodeIndirectObject";

enum class FilterId { ASCIIHex, ASCII85, LZW, Flate, RunLength, CCITTFax, JBIG2, DCT, JPX, Crypt };

struct FilterRow {
    std::string_view Name;
    std::string_view Abbreviation; // empty: none
    FilterId Id;
};

// Tested in this order; the first exact, case-sensitive match wins. The
// abbreviations of inline images are accepted for every stream.
constexpr FilterRow kFilters[] = {
    {"ASCIIHexDecode", "AHx", FilterId::ASCIIHex},
    {"ASCII85Decode", "A85", FilterId::ASCII85},
    {"LZWDecode", "LZW", FilterId::LZW},
    {"FlateDecode", "Fl", FilterId::Flate},
    {"RunLengthDecode", "RL", FilterId::RunLength},
    {"CCITTFaxDecode", "CCF", FilterId::CCITTFax},
    {"JBIG2Decode", "", FilterId::JBIG2},
    {"DCTDecode", "DCT", FilterId::DCT},
    {"JPXDecode", "", FilterId::JPX},
    {"Crypt", "", FilterId::Crypt},
};

const FilterRow* FindFilter(std::string_view name)
{
    for (const FilterRow& row : kFilters)
        if (name == row.Name || (!row.Abbreviation.empty() && name == row.Abbreviation))
            return &row;
    return nullptr;
}

void RunFilter(FilterId id, Object& work, const ObjectPtr& params, DocPtr doc)
{
    std::string& data = work.Text;
    switch (id) {
    case FilterId::ASCIIHex:
        ASCIIHexDecode(data);
        return;
    case FilterId::ASCII85:
        ASCII85Decode(data);
        return;
    case FilterId::RunLength:
        RunLengthDecode(data);
        return;
    case FilterId::LZW:
        LZWDecode(data, params, doc);
        PredictorDecode(data, params, doc);
        return;
    case FilterId::Flate:
        FlateDecode(data);
        PredictorDecode(data, params, doc);
        return;
    case FilterId::CCITTFax:
        CCITTFaxDecode(data, work, params, doc);
        return;
    case FilterId::JBIG2:
        JBIG2Decode(data, work, params, doc);
        return;
    case FilterId::DCT:
        DCTDecode(data, work, params, doc);
        return;
    case FilterId::JPX:
        JPXDecode(data, work, doc);
        return;
    case FilterId::Crypt:
        // The document takes the crypt filter out before the chain runs;
        // one still here is not ours to apply.
        Raise(ERR_INCONSISTENCY, kDecodeIndirectObject, 4303);
    }
}

// A null value means the same as an absent one.
ObjectPtr FindEntry(const Object& stream, std::string_view key, DocPtr doc)
{
    ObjectPtr value = stream.Entries.Get(key);
    if (value && value->IsReference())
        value = Resolve(value, doc);
    if (value && value->IsNull())
        return {};
    return value;
}

std::size_t CountOf(const ObjectPtr& value) { return value && value->IsArray() ? value->Elements.Size() : 0; }

// A whole number given directly under `key` (`absent` without the key),
// else -1.
std::int64_t DirectInt(const Dictionary& entries, std::string_view key, std::int64_t absent)
{
    const ObjectPtr value = entries.Get(key);
    std::int64_t n = absent;
    if (value && (value->IsNotNumber() || value->Text.find('.') != std::string::npos || !value->TryToInt(n)))
        return -1;
    return n;
}

// The components of a colour space given directly, else 0.
std::uint64_t DirectComponents(const ObjectPtr& space)
{
    if (!space)
        return 0;
    std::string_view family;
    if (space->IsName())
        family = space->Text;
    else if (space->IsArray() && space->Elements.Size() > 0 && space->Elements[0] && space->Elements[0]->IsName())
        family = space->Elements[0]->Text;
    if (family == "DeviceGray" || family == "G" || family == "CalGray" || family == "Indexed" ||
        family == "I" || family == "Separation")
        return 1;
    if (family == "DeviceRGB" || family == "RGB" || family == "CalRGB" || family == "Lab")
        return 3;
    if (family == "DeviceCMYK" || family == "CMYK")
        return 4;
    if (family == "DeviceN" && space->IsArray() && space->Elements.Size() > 1 && space->Elements[1] &&
        space->Elements[1]->IsArray())
        return space->Elements[1]->Elements.Size();
    return 0;
}

// The bytes a lone Flate filter should inflate to when the stream is an image
// whose size, bits and colour space its dictionary gives directly (rows
// padded to bytes, with the PNG predictors' tag byte a row), else 0. Only a
// guess for where to inflate: held within what the input can inflate to.
std::size_t ExpectedInflatedSize(const Object& stream, const ObjectPtr& params)
{
    const Dictionary& entries = stream.Entries;
    const ObjectPtr subtype = entries.Get("Subtype");
    if (!subtype || subtype->IsNotName() || subtype->Text != "Image")
        return 0;
    const std::int64_t width = DirectInt(entries, "Width", -1), height = DirectInt(entries, "Height", -1);
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return 0;
    const ObjectPtr mask = entries.Get("ImageMask");
    const bool stencil = mask && mask->IsBoolean() && mask->ToBoolean();
    const std::int64_t bits = stencil ? 1 : DirectInt(entries, "BitsPerComponent", -1);
    const std::uint64_t components = stencil ? 1 : DirectComponents(entries.Get("ColorSpace"));
    if (bits <= 0 || bits > 16 || components == 0 || components > 32)
        return 0;
    std::uint64_t rowBytes = (std::uint64_t(width) * components * std::uint64_t(bits) + 7) / 8;
    if (params && params->IsDictionary()) {
        const std::int64_t predictor = DirectInt(params->Entries, "Predictor", 1);
        if (predictor < 0)
            return 0;
        if (predictor >= 10) {
            const std::int64_t colors = DirectInt(params->Entries, "Colors", 1);
            const std::int64_t bpc = DirectInt(params->Entries, "BitsPerComponent", 8);
            const std::int64_t columns = DirectInt(params->Entries, "Columns", 1);
            if (colors <= 0 || colors > 32 || bpc <= 0 || bpc > 16 || columns <= 0 || columns > INT32_MAX)
                return 0;
            rowBytes = (std::uint64_t(columns) * std::uint64_t(colors) * std::uint64_t(bpc) + 7) / 8 + 1;
        }
    }
    // Deflate inflates at most 1032 bytes from one.
    const std::uint64_t most = std::uint64_t(stream.Text.size()) * 1032;
    if (rowBytes > most / std::uint64_t(height))
        return 0;
    return std::size_t(rowBytes * std::uint64_t(height));
}

class ChainDecoder final : public StreamDecoder {
public:
    bool DecodeStream(Object& stream, ObjectSource* source) const override
    {
        return DecodeIndirectObject(stream, source);
    }
};

const ChainDecoder gChainDecoder;
std::mutex gModuleLock;
std::int64_t gInitCount = 0;

} // namespace

bool DecodeIndirectObject(Object& stream, DocPtr doc)
{
    if (stream.IsNotStream())
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, kDecodeIndirectObject, 4164);
    if (stream.Text.empty())
        return false;
    ObjectPtr filters = stream.Entries.Get("Filter");
    if (!filters)
        return false;
    if (filters->IsReference())
        filters = Resolve(filters, doc);
    if (filters && filters->IsName()) {
        auto wrapped = std::make_shared<Object>(ObjectKind::Array);
        wrapped->Elements.PushBack(filters);
        filters = wrapped;
    }
    const std::size_t count = CountOf(filters);

    ObjectPtr params = FindEntry(stream, "DecodeParms", doc);
    if (!stream.Entries.Get("DecodeParms"))
        params = FindEntry(stream, "DecodeParams", doc);
    if (!params) {
        params = std::make_shared<Object>(ObjectKind::Array);
        for (std::size_t i = 0; i < count; ++i)
            params->Elements.PushBack(MakeNull());
    } else if (params->IsDictionary()) {
        auto wrapped = std::make_shared<Object>(ObjectKind::Array);
        wrapped->Elements.PushBack(params);
        params = wrapped;
    }
    if (CountOf(params) != count)
        Raise(ERR_PDF_SYNTAX, kDecodeIndirectObject, 4224);

    // The chain runs on a copy and the object takes the result only when
    // every filter succeeded, so a failure part way never leaves data that
    // half the chain has decoded under a dictionary that lists all of it.
    // A first Flate stage reads the object's bytes where they are and
    // writes the copy, so the encoded bytes (often tens of megabytes) are
    // not copied first.
    Object work(ObjectKind::Stream);
    work.Entries = stream.Entries;
    for (std::size_t i = 0; i < count; ++i) {
        const ObjectPtr& name = filters->Elements[i];
        if (name->IsNotName())
            Raise(ERR_PDF_SYNTAX, kDecodeIndirectObject, 4233);
        ObjectPtr param = Resolve(params->Elements[i], doc);
        if (param && param->IsNull())
            param.reset();
        const FilterRow* row = FindFilter(name->Text);
        if (!row)
            Raise(ERR_PDF_SYNTAX, kDecodeIndirectObject, 4307);
        if (i == 0 && row->Id == FilterId::Flate) {
            FlateDecode(stream.Text, work.Text, count == 1 ? ExpectedInflatedSize(stream, param) : 0);
            PredictorDecode(work.Text, param, doc);
            continue;
        }
        if (i == 0)
            work.Text = stream.Text;
        RunFilter(row->Id, work, param, doc);
    }
    if (count == 0)
        work.Text = stream.Text;

    work.Entries.Erase("Filter");
    work.Entries.Erase("DecodeParms");
    work.Entries.Erase("DecodeParams");
    stream.Text = std::move(work.Text);
    stream.Entries = std::move(work.Entries);
    return true;
}

Quelm::Errors Initialize()
{
    std::lock_guard<std::mutex> lock(gModuleLock);
    if (gInitCount++ == 0)
        RegisterStreamDecoder(&gChainDecoder);
    return {};
}

Quelm::Errors UnInitialize()
{
    std::lock_guard<std::mutex> lock(gModuleLock);
    if (gInitCount == 0)
        return Quelm::Errors(MakeErrorData(ERR_NOT_INITIALIZED), "Zorvane::Folian::COS::Filter::UnInitialize", 168);
    if (--gInitCount == 0)
        RegisterStreamDecoder(nullptr);
    return {};
}

} // namespace Zorvane::Folian::COS::Filter
