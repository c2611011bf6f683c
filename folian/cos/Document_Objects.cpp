#include "folian/cos/Document.h"

#include <algorithm>
#include <new>

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/cos/StreamDecoder.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/TempFile.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"

// Reading indirect objects: directly from the file or from object streams,
// which are decoded once and cached.

namespace Zorvane::Folian::COS {

namespace {

constexpr std::size_t kCachedObjectStreams = 10;

bool IsKeyword(const ObjectPtr& object, const char* text)
{
    return object && object->Kind == ObjectKind::Keyword && object->Text == text;
}

bool HasValue(const ObjectPtr& number, std::int64_t expected)
{
    std::int64_t value = 0;
    return number->IsNumber() && number->TryToInt(value) && value == expected;
}

} // namespace

// Marks an id as being read for the length of one read, so that a read
// leading back to it (an object stream inside itself, a Length that refers
// to its own stream) ends in an error instead of recursing.
class Document::ReadingGuard {
public:
    ReadingGuard(std::vector<ObjID>& reading, const ObjID& id) : reading_(reading)
    {
        if (std::find(reading.begin(), reading.end(), id) != reading.end())
            Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2062);
        if (reading.size() >= Quelm::GetLimits().referenceDepth)
            Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2064);
        reading.push_back(id);
    }
    ~ReadingGuard() { reading_.pop_back(); }
    ReadingGuard(const ReadingGuard&) = delete;
    ReadingGuard& operator=(const ReadingGuard&) = delete;

private:
    std::vector<ObjID>& reading_;
};

// The document's reader over the file, or a reader of its own when a
// nested read (a Length resolved during a read) finds it in use.
class Document::ReaderLease {
public:
    explicit ReaderLease(Document& document) : document_(document)
    {
        if (!document.fileReaderBusy_) {
            if (!document.fileReader_ || document.fileReader_->GetMinorVersion() != document.minorVersion_)
                document.fileReader_ =
                    std::make_unique<Reader>(document.stream_, &document, document.minorVersion_, false);
            reader_ = document.fileReader_.get();
            document.fileReaderBusy_ = true;
            shared_ = true;
        } else {
            own_ = std::make_unique<Reader>(document.stream_, &document, document.minorVersion_, false);
            reader_ = own_.get();
        }
    }
    ~ReaderLease()
    {
        if (shared_)
            document_.fileReaderBusy_ = false;
    }
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;

    Reader* operator->() const { return reader_; }

private:
    Document& document_;
    Reader* reader_ = nullptr;
    std::unique_ptr<Reader> own_;
    bool shared_ = false;
};

Document::ObjectStream::ObjectStream(std::int64_t number, const std::string& data, std::int64_t first,
                                     std::uint64_t stamp, std::shared_ptr<IO::TempFile> reuse)
    : Number(number), File(std::move(reuse)), First(first), Stamp(stamp)
{
    if (number == 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Document::ObjectStream::ObjectStream", 77);
    if (File)
        File->Resize(0, 0);
    else
        File = std::make_shared<IO::TempFile>(u"osm", u"cos");
    if (!data.empty())
        File->PutChars(0, data);
    Data = File;
}

Document::ObjectStream::ObjectStream(std::int64_t number, std::string&& data, std::int64_t first)
    : Number(number), First(first), Memory(std::move(data))
{
    Data = std::make_shared<IO::ConstStringBuffer>(&Memory);
}

Document::ObjectStream::~ObjectStream() = default;

ObjectPtr Document::GetIndirectObject(const ObjID& id) { return ReadIndirectObjectByID(id); }

ObjectPtr Document::ReadIndirectObjectByID(const ObjID& id) { return ReadByID(id, true); }

ObjectPtr Document::PeekIndirectObjectByID(const ObjID& id) { return ReadByID(id, encrypt_ != nullptr); }

ObjectPtr Document::ReadByID(const ObjID& id, bool streamData)
{
    try {
        return ReadInternal(id, false, false, true, streamData);
    } catch (const Quelm::Errors& errors) {
        // The two objects a document cannot do without stand in when they
        // are damaged; every other failure is the caller's.
        if (!IsDamagedInput(errors))
            throw;
        ObjectPtr replacement;
        if (id == rootID_)
            MakeDefaultCatalog(replacement);
        else if (id == infoID_)
            MakeDefaultInfo(replacement);
        else
            throw;
        return replacement;
    }
}

ObjectPtr Document::ReadIndirectObject(const Object& reference)
{
    if (!reference.IsReference())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Document::ReadIndirectObject", 4028,
              ToWString(static_cast<int>(reference.Kind)));
    return ReadIndirectObjectByID(reference.ID);
}

ObjectPtr Document::ReadIndirectObjectInternal(const ObjID& id, bool excludedAllowed, bool syntaxOnly, bool decrypt)
{
    return ReadInternal(id, excludedAllowed, syntaxOnly, decrypt, true);
}

ObjectPtr Document::ReadInternal(const ObjID& id, bool excludedAllowed, bool syntaxOnly, bool decrypt,
                                 bool streamData)
{
    if (!id.IsValid())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2046);
    if (!excludedAllowed && IsExcluded(id.Number))
        Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2057);
    // A copy: a nested read may add entries (never while loading ends) and
    // the entry must outlive it.
    const CRTEntry entry = CRTGetObjEntry(id);
    ReadingGuard guard(reading_, id);
    ObjectPtr object = entry.ObjStmNumber != 0 ? ReadCompressed(id, entry, syntaxOnly)
                                               : ReadDirect(id, entry, syntaxOnly, decrypt, streamData);
    if (!object->IsReference())
        object->ID = id;
    return object;
}

ObjectPtr Document::ReadDirect(const ObjID& id, const CRTEntry& entry, bool syntaxOnly, bool decrypt,
                               bool streamData)
{
    if (entry.Location < 0 || entry.Location >= stream_->GetSize())
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2231);
    // An entry without a location (a number handed out for a new object)
    // has nothing in the file; offset 0 holds the header, never an object.
    if (entry.Location == 0)
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2249);
    ReaderLease reader(*this);
    reader->SetStreamPos(entry.Location);
    if (!HasValue(reader->Read(), id.Number) || !HasValue(reader->Read(), id.Generation))
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2249);
    if (!IsKeyword(reader->Read(), "obj"))
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2255);
    // "endobj" is neither read nor required.
    ObjectPtr object = reader->Read(syntaxOnly, true, streamData);
    RemoveDangling(*object);
    if (decrypt)
        DecryptObjectData(*object, id);
    return object;
}

std::shared_ptr<Document::ObjectStream> Document::LoadObjectStream(std::int64_t number)
{
    bool busy = false;
    for (const std::shared_ptr<ObjectStream>& cached : cache_) {
        if (cached->Number != number)
            continue;
        if (!cached->Busy) {
            cached->Stamp = ++accessCounter_;
            return cached;
        }
        busy = true;
    }

    // An encrypted object stream is decrypted as a whole; its objects never
    // are on their own.
    const ObjectPtr stream = ReadIndirectObjectInternal(ObjID(number, 0), true, false, true);
    if (!stream->IsStream())
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2121);
    DecodeIndirectObject(*stream);
    const ObjectPtr firstValue = stream->Entries.Get("First");
    if (!firstValue)
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2153);
    const std::int64_t first = firstValue->ToInt();

    if (options_.CacheObjectStreams && !busy) {
        try {
            std::shared_ptr<IO::TempFile> reuse;
            if (cache_.size() >= kCachedObjectStreams) {
                const auto oldest = std::min_element(
                    cache_.begin(), cache_.end(),
                    [](const auto& a, const auto& b) { return a->Stamp < b->Stamp; });
                // The evicted stream's file takes the new data, sparing a
                // file per object stream in documents with thousands; not
                // when a read further out still uses it.
                if (oldest->use_count() == 1)
                    reuse = (*oldest)->File;
                cache_.erase(oldest);
            }
            auto cached =
                std::make_shared<ObjectStream>(number, stream->Text, first, accessCounter_ + 1, std::move(reuse));
            ++accessCounter_;
            cache_.push_back(cached);
            return cached;
        } catch (const Quelm::Errors&) {
            // Caching is only an economy: when the temporary file cannot be
            // made or written, the object is read from memory all the same.
        } catch (const std::bad_alloc&) {
        }
    }
    return std::make_shared<ObjectStream>(number, std::move(stream->Text), first);
}

bool Document::ReadPairs(ObjectStream& os, std::size_t index)
{
    if (!os.PairReader)
        os.PairReader = std::make_unique<Reader>(os.Data, this, minorVersion_, false);
    while (os.Pairs.size() <= index) {
        if (os.PairsEnded)
            return false;
        ObjectStream::Pair pair;
        try {
            const ObjectPtr number = os.PairReader->Read();
            const ObjectPtr offset = os.PairReader->Read();
            pair.NumberValid = number->IsNumber() && number->TryToInt(pair.ObjectNumber);
            pair.OffsetValid = offset->IsNumber() && offset->TryToInt(pair.Offset);
            if (!pair.OffsetValid)
                pair.OffsetText = offset->Text;
        } catch (const Quelm::Errors& errors) {
            // Kept and raised for each object beyond the end, so the header
            // is never read again.
            os.PairsEnded = true;
            os.PairsError = errors;
            return false;
        }
        os.Pairs.push_back(std::move(pair));
    }
    return true;
}

const Document::ObjectStream::Pair* Document::FindPair(ObjectStream& os, std::int64_t number)
{
    if (!os.PairsIndexed) {
        // The header ends where the objects begin.
        while (!os.PairsEnded && os.PairReader->GetStreamPos() < os.First)
            ReadPairs(os, os.Pairs.size());
        for (std::size_t i = 0; i < os.Pairs.size(); ++i)
            if (os.Pairs[i].NumberValid)
                os.PairByNumber.try_emplace(os.Pairs[i].ObjectNumber, i);
        os.PairsIndexed = true;
    }
    const auto it = os.PairByNumber.find(number);
    return it == os.PairByNumber.end() ? nullptr : &os.Pairs[it->second];
}

ObjectPtr Document::ReadCompressed(const ObjID& id, const CRTEntry& entry, bool syntaxOnly)
{
    const std::shared_ptr<ObjectStream> os = LoadObjectStream(entry.ObjStmNumber);
    struct BusyMark {
        explicit BusyMark(ObjectStream& s) : stream(s) { stream.Busy = true; }
        ~BusyMark() { stream.Busy = false; }
        ObjectStream& stream;
    } busy(*os);

    const auto index = static_cast<std::uint32_t>(entry.Location);
    const bool reached = ReadPairs(*os, index);
    const ObjectStream::Pair* pair = reached ? &os->Pairs[index] : nullptr;
    if (!pair || !pair->NumberValid || pair->ObjectNumber != id.Number) {
        // Writers that number the pairs differently from the index in the
        // cross-reference entry exist (one lists the object stream itself
        // first); the pair is then found by its object number, as other
        // readers do.
        pair = FindPair(*os, id.Number);
        if (!pair && !reached)
            Quelm::Raise(os->PairsError);
        if (!pair)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2205);
    }
    if (!pair->OffsetValid)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2211,
              ToWString(pair->OffsetText));
    std::int64_t at = 0;
    if (pair->Offset < 0 || __builtin_add_overflow(os->First, pair->Offset, &at) || at < 0 ||
        at >= os->Data->GetSize())
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2215);

    if (!os->ObjectReader)
        os->ObjectReader = std::make_unique<Reader>(os->Data, this, minorVersion_, false);
    os->ObjectReader->SetStreamPos(at);
    ObjectPtr object = os->ObjectReader->Read(syntaxOnly, false);
    RemoveDangling(*object);
    return object;
}

bool Document::DecodeIndirectObject(Object& stream)
{
    if (!stream.IsStream())
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::COS::Document::DecodeIndirectObject", 4164);
    // Nothing to decode needs no chain, so unfiltered cross-reference and
    // object streams load before (or without) the filters layer.
    if (stream.Text.empty() || !stream.Entries.Get("Filter"))
        return false;
    return DecodeStream(stream, this);
}

const CRTEntry* Document::FindObjEntry(const ObjID& id) const
{
    if (!sorted_) {
        const auto it = index_.find(id.Number);
        if (it == index_.end())
            return nullptr;
        const CRTEntry& e = entries_[it->second];
        return e.InUse() && e.Generation == id.Generation ? &e : nullptr;
    }
    auto it = entries_.end();
    if (!byNumber_.empty()) {
        if (id.Number < 0 || static_cast<std::uint64_t>(id.Number) >= byNumber_.size())
            return nullptr;
        const NumberSlot& slot = byNumber_[static_cast<std::size_t>(id.Number)];
        if (slot.Position == 0)
            return nullptr;
        if (slot.InUse && slot.Generation == id.Generation)
            return &entries_[slot.Position - 1];
        // Only object 0 can have a second entry (one the repair found).
        if (id.Number != 0)
            return nullptr;
        it = entries_.begin() + (slot.Position - 1);
    } else {
        it = std::lower_bound(entries_.begin(), entries_.end(), id.Number,
                              [](const CRTEntry& e, std::int64_t number) { return e.Number < number; });
    }
    for (; it != entries_.end() && it->Number == id.Number; ++it)
        if (it->InUse() && it->Generation == id.Generation)
            return &*it;
    return nullptr;
}

const CRTEntry& Document::CRTGetObjEntry(const ObjID& id) const
{
    if (const CRTEntry* e = FindObjEntry(id))
        return *e;
    Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::COS::Document::CRTGetObjEntry", 1809);
}

void Document::RemoveDanglingReferences(Object& object) const { RemoveDangling(object); }

void Document::RemoveDangling(Object& object) const
{
    auto isContainer = [](const Object& o) { return o.IsArray() || o.IsDictionary() || o.IsStream(); };
    if (object.IsArray()) {
        for (const ObjectPtr& element : object.Elements) {
            if (element->IsReference()) {
                if (!CheckIfObjectIDExists(element->ID)) {
                    element->Clear();
                    element->Kind = ObjectKind::Null;
                }
            } else if (isContainer(*element)) {
                RemoveDangling(*element);
            }
        }
    } else if (object.IsDictionary() || object.IsStream()) {
        for (std::size_t i = 0; i < object.Entries.Count();) {
            const Dictionary::Entry& entry = object.Entries[i];
            if (entry.Value->IsReference() && !CheckIfObjectIDExists(entry.Value->ID)) {
                const std::string key = entry.Key;
                object.Entries.Erase(key);
                continue;
            }
            if (isContainer(*entry.Value))
                RemoveDangling(*entry.Value);
            ++i;
        }
    }
}

} // namespace Zorvane::Folian::COS
