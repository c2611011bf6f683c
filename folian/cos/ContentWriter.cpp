#include "folian/cos/ContentWriter.h"

#include "folian/ErrorCodes.h"
#include "folian/cos/Names.h"

namespace Zorvane::Folian::COS::Content {

namespace {

constexpr const char* kConsume = "Zorvane::Folian::COS::Content::Writer::Consume";

// Whether the first filter makes the data text (ASCIIHex or ASCII85).
bool IsTextData(const Dictionary& entries)
{
    // The same entry the Reader looks at, so that both agree on the data.
    const ObjectPtr filter = entries.GetAny("F", "Filter");
    if (!filter)
        return false;
    const std::string* name = nullptr;
    if (filter->Kind == ObjectKind::Name)
        name = &filter->Text;
    else if (filter->Kind == ObjectKind::Array)
        name = filter->Elements.Empty() || !filter->Elements[0] ? nullptr : &filter->Elements[0]->Text;
    else
        Raise(ERR_PDF_SYNTAX, kConsume, 78);
    return name && (IsASCIIHexDecodeName(*name, true) || IsASCII85DecodeName(*name, true));
}

} // namespace

Writer::Writer(IO::StreamPtr stream, int minorVersion)
    : stream_(stream), serializer_(std::move(stream), minorVersion)
{
    serializer_.SetStreamPos(0);
}

Writer::~Writer() = default;

void Writer::PutRaw(const char* data, std::size_t count)
{
    if (count == 0)
        return;
    const std::int64_t pos = serializer_.GetStreamPos();
    stream_->PutChars(pos, data, static_cast<std::int64_t>(count));
    serializer_.SetStreamPos(pos + static_cast<std::int64_t>(count));
}

bool Writer::Consume(const Operator& op)
{
    if (!op.IsInlineImage()) {
        for (const ObjectPtr& operand : op.Operands) {
            if (!operand)
                Raise(ERR_INCONSISTENCY, kConsume, 108);
            serializer_.Write(*operand);
        }
        keyword_.Text = op.Keyword;
        serializer_.Write(keyword_);
        return true;
    }

    if (op.Operands.size() != 2 || !op.Operands[0] || !op.Operands[1] || !op.Operands[0]->IsDictionary() ||
        !op.Operands[1]->IsString())
        Raise(ERR_WRONG_PARAM, kConsume, 43);
    const Dictionary& entries = op.Operands[0]->Entries;
    const std::string& data = op.Operands[1]->Text;
    const bool text = IsTextData(entries);

    keyword_.Text = "BI";
    serializer_.Write(keyword_);
    Object key;
    for (const Dictionary::Entry& entry : entries) {
        key.MakeName(entry.Key);
        serializer_.Write(key);
        serializer_.Write(*entry.Value);
    }
    keyword_.Text = "ID";
    serializer_.Write(keyword_);
    PutRaw(data.data(), data.size());
    // The Reader drops one whitespace byte before "EI" of binary data and
    // keeps what stands before "EI" of text data, so neither gains a byte.
    if (!text)
        PutRaw("\n", 1);
    keyword_.Text = "EI";
    serializer_.Write(keyword_);
    return true;
}

} // namespace Zorvane::Folian::COS::Content
