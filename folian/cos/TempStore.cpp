#include "folian/cos/TempStore.h"

#include <iterator>
#include <string>

#include "folian/ErrorCodes.h"
#include "folian/cos/Reader.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/TempFile.h"
#include "folian/cos/Writer.h"

namespace Zorvane::Folian::COS {

TempStore::TempStore() : TempStore(kFileLimit) {}

TempStore::TempStore(std::int64_t fileLimit) : fileLimit_(fileLimit > 0 && fileLimit < kFileLimit ? fileLimit : kFileLimit)
{
    AddFile();
}

TempStore::~TempStore() = default;

void TempStore::AddFile()
{
    if (files_.size() >= kMaxFiles)
        Raise(ERR_NOT_ENOUGH_RESOURCES, "Zorvane::Folian::COS::TempStore::AddFile", 27);
    files_.push_back(std::make_shared<IO::TempFile>(u"swp", u"cos"));
}

// First fit in file order and offset order: a gap between two stored
// objects of one file that is large enough, else the tail of a file while it
// stays within the limit, else a new file. The space in front of the first
// object of a file is not reused while the file holds any object.
TempStore::Placement TempStore::Place(std::int64_t count)
{
    if (entries_.empty())
        return {0, 0, entries_.end()};
    std::size_t d = 0;
    EntryIter e = entries_.begin();
    for (;;) {
        if (e->File != d)
            return {d, 0, e};
        for (;;) {
            const std::int64_t end = e->Offset + e->Length;
            const EntryIter next = std::next(e);
            if (next == entries_.end()) {
                if (count <= fileLimit_ - end)
                    return {d, end, entries_.end()};
                AddFile();
                return {files_.size() - 1, 0, entries_.end()};
            }
            if (next->File == d) {
                if (next->Offset - end >= count)
                    return {d, end, next};
                e = next;
                continue;
            }
            if (count <= fileLimit_ - end)
                return {d, end, next};
            ++d;
            e = next;
            break;
        }
    }
}

void TempStore::Store(const ObjID& id, const std::string& bytes)
{
    const std::int64_t count = static_cast<std::int64_t>(bytes.size());
    if (count > fileLimit_)
        Raise(ERR_NOT_ENOUGH_RESOURCES, "Zorvane::Folian::COS::TempStore::Store", 74);
    const Placement place = Place(count);
    files_[place.file]->PutChars(place.offset, bytes);
    const EntryIter entry = entries_.insert(place.before, Entry{id, static_cast<std::uint8_t>(place.file), place.offset, count});
    index_[id] = entry;
}

void TempStore::Drop(const ObjID& id)
{
    const auto found = index_.find(id);
    if (found == index_.end())
        return;
    entries_.erase(found->second);
    index_.erase(found);
}

std::string TempStore::ReadBytes(const Entry& entry)
{
    std::string bytes;
    // GetChars refuses a count of 0; the writer never writes nothing, but an
    // empty entry must not turn into a wrong-parameter error.
    if (entry.Length > 0)
        files_[entry.File]->GetChars(entry.Offset, entry.Length, bytes);
    return bytes;
}

void TempStore::WriteIndirectObject(const ObjID& id, const Object& object)
{
    if (!id.IsValid() || object.Kind == ObjectKind::Keyword)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::TempStore::WriteIndirectObject", 210);
    // Serialised before the old entry goes, so that a failing writer loses
    // nothing that was stored.
    std::string text;
    {
        Writer writer(std::make_shared<IO::StringBuffer>(&text), 7);
        writer.Write(object);
    }
    Drop(id);
    Store(id, text);
}

ObjectPtr TempStore::ReadIndirectObject(const ObjID& id, bool remove)
{
    if (!id.IsValid())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::TempStore::ReadIndirectObject", 107);
    const auto found = index_.find(id);
    if (found == index_.end())
        Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::COS::TempStore::ReadIndirectObject", 122);
    // The parser sees the entry's bytes and nothing after them: with
    // references on, "7 " followed by free space that still reads "0 R"
    // would otherwise come back as a reference.
    const std::string text = ReadBytes(*found->second);
    ObjectPtr object;
    {
        Reader reader(std::make_shared<IO::ConstStringBuffer>(&text), nullptr, 7, false);
        reader.SetStreamPos(0);
        object = reader.Read(false, true);
    }
    if (remove)
        Drop(id);
    return object;
}

void TempStore::TransferObject(TempStore& source, const ObjID& id)
{
    if (!id.IsValid())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::TempStore::TransferObject", 392);
    const auto found = source.index_.find(id);
    if (found == source.index_.end())
        Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::COS::TempStore::TransferObject", 405);
    const std::string bytes = source.ReadBytes(*found->second);
    Drop(id);
    Store(id, bytes);
}

} // namespace Zorvane::Folian::COS
