#include "folian/dal/document/Content.h"

#include <string>

#include "folian/ErrorCodes.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/values/Date.h"
#include "folian/cos/StringBuffer.h"
#include "folian/dal/document/RawContent.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL {
namespace {

constexpr const char* kConstructor = "Zorvane::Folian::DAL::Content::Content";

using Streams = decltype(ADP::Array<ADP::SwapablePtr<ADP::Stream>>::items);

// An operator refused as damaged is left out and the rest of the page
// read, as the content analysis over the raw walk does: one bad number must
// not cost the page all that follows it, nor a stream that turns to garbage
// what came before.
ADP::Content::ParseReport Parse(ADP::Document* document, const std::string& data, ADP::Content::Operators& operators)
{
    return ADP::Content::ParseContentStreamTolerant(std::make_shared<IO::ConstStringBuffer>(&data),
                                                    document->GetFormat().MinorVersion, operators);
}

// The operators written over a stream's data, which the caller holds loaded.
void WriteInto(ADP::Document* document, std::string& data, ADP::Content::Operators& operators)
{
    data.clear();
    const COS::Content::InlineImageEncodeOptions encoding{1, 100, 0, false};
    ADP::Content::WriteContentStream(operators, document->GetFormat().MinorVersion, encoding,
                                     std::make_shared<IO::StringBuffer>(&data));
}

} // namespace

Content::Snapshot::Snapshot(const Snapshot& other)
    : modified(other.modified), writeBackSuppressed(other.writeBackSuppressed)
{
    entries.reserve(other.entries.size());
    for (const Entry& entry : other.entries)
        entries.push_back(Entry{entry.first, entry.op ? entry.op->Clone() : nullptr, entry.second});
}

Content::Snapshot& Content::Snapshot::operator=(const Snapshot& other)
{
    if (this != &other) {
        Snapshot copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Content::Content(ADP::Document* document, const ADP::SwapablePtr<ADP::Dictionary_Page>& page_,
                 std::uint64_t snapshotLimit)
    : document_(document), snapshotLimit_(snapshotLimit), page(page_)
{
    if (!page)
        Raise(ERR_WRONG_PARAM, kConstructor, 37);
    // Handles copied out of the page: loading the streams may evict it.
    ADP::SwapablePtr<ADP::Stream> single = page->Contents;
    ADP::SwapablePtr<ADP::Array<ADP::SwapablePtr<ADP::Stream>>> array;
    if (!single)
        array = page->ContentsArray;
    // A page's content streams are dropped once parsed: the operators hold
    // all they said, and a cache of parsed pages would otherwise keep each
    // page's decoded bytes twice.
    if (single) {
        {
            const ADP::Memory::AutoLockPtr lock(single);
            parseReport = Parse(document_, single->data, operators);
        }
        document_->Unload(single);
    } else if (array) {
        const Streams streams = array->items;
        const std::string joined = JoinContentStreams(streams, kConstructor, 75);
        for (const ADP::SwapablePtr<ADP::Stream>& element : streams)
            document_->Unload(element);
        parseReport = Parse(document_, joined, operators);
    }
}

Content::Content(ADP::Document* document, const ADP::SwapablePtr<ADP::Stream_XObject_Form>& form_,
                 std::uint64_t snapshotLimit)
    : document_(document), snapshotLimit_(snapshotLimit), form(form_)
{
    if (!form)
        Raise(ERR_WRONG_PARAM, kConstructor, 102);
    const ADP::Memory::AutoLockPtr lock(form);
    parseReport = Parse(document_, form->data, operators);
}

Content::~Content()
{
    try {
        WriteBack();
    } catch (...) {
        // The content goes whatever the write-back met.
    }
}

std::uint64_t Content::OpenSnapshot()
{
    if (snapshotLimit_ == 0)
        return 0;
    redo_.clear();
    if (undo_.size() >= snapshotLimit_)
        undo_.pop_front();
    undo_.emplace_back(modified, writeBackSuppressed);
    return undo_.size();
}

bool Content::HasSnapshotEntries() const
{
    for (const Snapshot& snapshot : undo_) {
        if (!snapshot.entries.empty())
            return true;
    }
    for (const Snapshot& snapshot : redo_) {
        if (!snapshot.entries.empty())
            return true;
    }
    return false;
}

void Content::WriteBack()
{
    undo_.clear();
    redo_.clear();
    // Without its core the typed document is gone too.
    if (!modified || writeBackSuppressed || !document_ || parseReport.passedOver != 0 || parseReport.ended)
        return;
    if (page) {
        page.SetModified();
        const ADP::Memory::AutoLockPtr pageLock(page);
        ADP::Dictionary_Page* target = page.operator->();
        if (target->ContentsArray)
            target->ContentsArray = {};
        ADP::SwapablePtr<ADP::Stream> stream = target->Contents;
        if (!stream) {
            stream.Reset(new ADP::Stream());
            document_->AddNewObject(stream);
            target->Contents = stream;
        } else {
            stream.SetModified();
            stream->data.clear();
        }
        target->LastModified = Date();
        const ADP::Memory::AutoLockPtr lock(stream);
        WriteInto(document_, stream->data, operators);
    } else {
        form.SetModified();
        const ADP::Memory::AutoLockPtr lock(form);
        WriteInto(document_, form->data, operators);
    }
    modified = false;
}

} // namespace Zorvane::Folian::DAL
