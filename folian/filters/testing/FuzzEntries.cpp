#include "folian/filters/testing/FuzzEntries.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "folian/cos/ContentReader.h"
#include "folian/cos/ContentWriter.h"
#include "folian/cos/Document.h"
#include "folian/cos/MemBuffer.h"
#include "folian/cos/Object.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/CosFuzzEntries.h"
#include "folian/filters/ASCIICodec.h"
#include "folian/filters/CcittFaxCodec.h"
#include "folian/filters/ContentDecoder.h"
#include "folian/filters/ContentEncoder.h"
#include "folian/filters/DCTCodec.h"
#include "folian/filters/FilterChain.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/FlateCodec.h"
#include "folian/filters/Jbig2Codec.h"
#include "folian/filters/JpxCodec.h"
#include "folian/filters/JpxStream.h"
#include "folian/filters/LZWCodec.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Errors.h"
#include "folian/testing/FuzzLimits.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter::Testing {

namespace {

using COS::Testing::kFuzzInputCap;

using Folian::Testing::FuzzLimits;

// The first bytes of an input as parameters; missing bytes read as zero.
class Header {
public:
    Header(const std::uint8_t* data, std::size_t size, std::size_t length)
        : data_(data), size_(size), length_(std::min(size, length))
    {
    }
    std::uint8_t Byte(std::size_t i) const { return i < length_ ? data_[i] : 0; }
    std::uint32_t Word(std::size_t i) const { return std::uint32_t(Byte(i)) << 8 | Byte(i + 1); }
    const unsigned char* Rest() const { return data_ + length_; }
    std::size_t RestSize() const { return size_ - length_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t length_;
};

class NullConsumer : public Content::Consumer {
public:
    bool Consume(const Content::Operator&) override { return true; }
};

// The core of a codec without parameters: bytes in, bytes out.
void RunCore(std::size_t (*core)(const unsigned char*, std::size_t, FilterOutput&), const std::uint8_t* data,
             std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    try {
        HeapOutput out(64);
        core(data, size, out);
    } catch (const Quelm::Errors&) {
    }
}

// The frame size of a JPEG, so that the data gets past the dimension check
// into the entropy-coded segments as a dictionary's Width and Height would
// let it; 0 x 0 when there is no frame.
DCTDecodeParams FrameOf(const std::uint8_t* jpeg, std::size_t size)
{
    for (std::size_t i = 0; i + 9 < size; ++i) {
        const std::uint8_t m = jpeg[i + 1];
        if (jpeg[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
            return {jpeg[i + 7] * 256 + jpeg[i + 8], jpeg[i + 5] * 256 + jpeg[i + 6], 8, true};
    }
    return {};
}

// A walk of a document, bounded so that one input cannot make it long: a
// valid file may hold millions of objects and streams.
constexpr std::size_t kObjectsWalked = 2000;
constexpr int kStreamsDecoded = 200;

const FuzzEntry kEntries[] = {
    {"object_reader", COS::Testing::FuzzObjectReader},
    {"document_open", FuzzDocumentOpen},
    {"content_tokenizer", COS::Testing::FuzzContentTokenizer},
    {"inline_image", FuzzInlineImage},
    {"flate", FuzzFlate},
    {"lzw", FuzzLZW},
    {"ascii85", FuzzASCII85},
    {"asciihex", FuzzASCIIHex},
    {"runlength", FuzzRunLength},
    {"dct", FuzzDCT},
    {"ccitt", FuzzCcitt},
    {"jpx", FuzzJpx},
    {"jbig2", FuzzJbig2},
};

} // namespace

void InitializeForFuzzing()
{
    COS::Testing::InitializeCosForFuzzing();
    Filter::Initialize();
}

// Opening (cross-references, repair, object streams, the empty password),
// then every object read and every stream decoded.
void FuzzDocumentOpen(const std::uint8_t* data, std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    try {
        auto handler = std::make_shared<StandardSecurityHandler>("");
        Document document(std::make_shared<IO::ConstMemBuffer>(data, static_cast<std::int64_t>(size)), handler,
                          nullptr, {true, true, 200, 0});
        std::vector<ObjID> ids;
        document.GetIndirectObjectIDs(ids);
        ids.resize(std::min(ids.size(), kObjectsWalked));
        int streams = 0;
        for (const ObjID& id : ids) {
            try {
                ObjectPtr object = document.ReadIndirectObjectByID(id);
                if (object && object->IsStream() && streams++ < kStreamsDecoded)
                    document.DecodeIndirectObject(*object);
            } catch (const Quelm::Errors&) {
            }
        }
    } catch (const Quelm::Errors&) {
    }
}

// A content stream through the tokenizer and the inline-image decoder, and
// each image encoded and written back, as content editing does.
void FuzzInlineImage(const std::uint8_t* data, std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    try {
        Content::Reader tokenizer(std::make_shared<IO::ConstMemBuffer>(data, static_cast<std::int64_t>(size)), 7,
                                  false);
        std::string written;
        Content::Writer writer(std::make_shared<IO::StringBuffer>(&written), 7);
        Content::Encoder encoder(7, Content::InlineImageEncodeOptions{}, writer);
        Content::Decoder decoder(false, 7, encoder);
        tokenizer.Enumerate(decoder);
    } catch (const Quelm::Errors&) {
    }
}

// Header: predictor (byte 0 picks 1, 2, 10-15), Colors 1-4, BitsPerComponent
// (1, 2, 4, 8, 16), Columns 1-256.
void FuzzFlate(const std::uint8_t* data, std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    const Header header(data, size, 4);
    const std::int64_t predictors[] = {1, 2, 10, 11, 12, 13, 14, 15};
    const std::int64_t bits[] = {1, 2, 4, 8, 16};
    const PredictorParams params{predictors[header.Byte(0) % 8], 1 + header.Byte(1) % 4, bits[header.Byte(2) % 5],
                                 1 + std::int64_t(header.Byte(3))};
    try {
        HeapOutput out(64);
        const std::size_t n = Inflate(header.Rest(), header.RestSize(), out);
        CheckPredictorParams(params);
        UndoPredictor(out.Data(), n, params);
    } catch (const Quelm::Errors&) {
    }
}

// Header: EarlyChange (byte 0 picks 1, 0, 2, -1).
void FuzzLZW(const std::uint8_t* data, std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    const Header header(data, size, 1);
    const std::int64_t earlyChanges[] = {1, 0, 2, -1};
    try {
        HeapOutput out(64);
        DecodeLZW(header.Rest(), header.RestSize(), {earlyChanges[header.Byte(0) % 4]}, out);
    } catch (const Quelm::Errors&) {
    }
}

void FuzzASCII85(const std::uint8_t* data, std::size_t size) { RunCore(DecodeASCII85, data, size); }
void FuzzASCIIHex(const std::uint8_t* data, std::size_t size) { RunCore(DecodeASCIIHex, data, size); }
void FuzzRunLength(const std::uint8_t* data, std::size_t size) { RunCore(DecodeRunLength, data, size); }

// The image's Width and Height as its frame gives them.
void FuzzDCT(const std::uint8_t* data, std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    try {
        HeapOutput out(64);
        int components = 0;
        DecodeDCT(data, size, FrameOf(data, size), out, &components);
    } catch (const Quelm::Errors&) {
    }
}

// Header: K (signed byte 0), flags (byte 1: EndOfLine, EncodedByteAlign,
// EndOfBlock, BlackIs1 from bit 0 up), Columns (bytes 2-3, big-endian),
// Rows (bytes 4-5), the image height (bytes 6-7).
void FuzzCcitt(const std::uint8_t* data, std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    const Header header(data, size, 8);
    CcittFaxParams params;
    params.K = static_cast<std::int8_t>(header.Byte(0));
    params.EndOfLine = header.Byte(1) & 1;
    params.EncodedByteAlign = header.Byte(1) & 2;
    params.EndOfBlock = header.Byte(1) & 4;
    params.BlackIs1 = header.Byte(1) & 8;
    params.Columns = static_cast<std::int32_t>(header.Word(2));
    params.Rows = static_cast<std::int32_t>(header.Word(4));
    const auto height = static_cast<std::int32_t>(header.Word(6));
    try {
        HeapOutput out(64);
        DecodeCcittFax(header.Rest(), header.RestSize(), params, params.Columns, height, out);
    } catch (const Quelm::Errors&) {
    }
}

// The image's Width and Height as its header gives them (the dictionary
// check passes), alpha kept for inputs of odd length.
void FuzzJpx(const std::uint8_t* data, std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    try {
        JpxDecodeParams params;
        {
            JpxStream probe(std::make_shared<IO::ConstMemBuffer>(data, static_cast<std::int64_t>(size)), nullptr);
            probe.DecompressStart();
            probe.SetDecompProperties();
            probe.GetProperties();
            params.Width = probe.Width();
            params.Height = probe.Height();
        }
        params.KeepAlpha = size % 2 == 1;
        HeapOutput out(64);
        JpxImageInfo info;
        DecodeJpx(data, size, params, out, info);
    } catch (const Quelm::Errors&) {
    }
}

// Header: the length of the global segments that lead the data (bytes 0-3,
// big-endian, held to the data's length).
void FuzzJbig2(const std::uint8_t* data, std::size_t size)
{
    if (size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    const Header header(data, size, 4);
    const std::size_t globals =
        std::min<std::size_t>(std::uint64_t(header.Word(0)) << 16 | header.Word(2), header.RestSize());
    try {
        HeapOutput out(64);
        DecodeJbig2(header.Rest(), header.RestSize(), globals, out);
    } catch (const Quelm::Errors&) {
    }
}

const FuzzEntry* FuzzEntriesBegin() { return std::begin(kEntries); }
const FuzzEntry* FuzzEntriesEnd() { return std::end(kEntries); }

const FuzzEntry* FindFuzzEntry(std::string_view name)
{
    for (const FuzzEntry& entry : kEntries)
        if (name == entry.Name)
            return &entry;
    return nullptr;
}

} // namespace Zorvane::Folian::COS::Filter::Testing
