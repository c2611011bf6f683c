#include "folian/cos/Document.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "quelm/Format.h"

// Loading the cross-reference data: the Prev chain of classic tables,
// cross-reference streams and hybrid files, newest section first.

namespace Zorvane::Folian::COS {

namespace {

bool IsKeyword(const ObjectPtr& object, const char* text)
{
    return object && object->Kind == ObjectKind::Keyword && object->Text == text;
}

constexpr std::int64_t kLastObjectNumber = 9999999999LL;

// The shortest classic row the lenient reader accepts ("1 0 n" and a
// separator), and so the most rows the bytes left can hold.
constexpr std::uint64_t kShortestRow = 6;

} // namespace

void Document::CRTLoad()
{
    const std::int64_t at = stream_->FindString("startxref", -1, -1, 1);
    if (at < 0) {
        CRTLoadDamaged();
    } else {
        // A bad token here is not repaired: the file does not open.
        Reader reader(stream_, this, minorVersion_, false);
        reader.SetStreamPos(at);
        reader.Read();
        const ObjectPtr offset = reader.Read();
        if (!offset->IsNumber())
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::CRTLoad", 613, ToWString(offset->Text));
        startXRef_ = offset->ToInt();

        bool damaged = false;
        try {
            // A Prev chain that comes back to a section is damage like any
            // other, so it ends in the repair instead of a loop.
            std::unordered_set<std::int64_t> visited;
            for (std::int64_t next = startXRef_; next != -1;) {
                if (!visited.insert(next).second)
                    Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::CRTLoad", 640);
                next = CRTLoadNormal(next);
            }
            // A chain that never gave a Root (a table whose rows break off
            // before "trailer") is damage too; the scan can still find it.
            if (!rootID_.IsValid())
                Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::CRTLoad", 648);
        } catch (const Quelm::Errors& errors) {
            // The one way into the repair scan; the trailer values, the
            // excluded numbers and the stream flag gathered so far stay.
            // Only damage is repaired: memory that ran out stays an error.
            if (!IsDamagedInput(errors))
                throw;
            damaged = true;
        }
        if (damaged) {
            startXRef_ = -1;
            CRTLoadDamaged();
        }
    }
    FinishEntries();
}

// True when the entry of a cross-reference stream's number names an object
// of that number at another place: an update gave the number to an ordinary
// object. An entry that points at anything else (a stream's own entry with a
// wrong offset) leaves the stream what it is.
bool Document::RedefinedElsewhere(std::int64_t number, std::int64_t streamOffset)
{
    const auto it = index_.find(number);
    if (it == index_.end())
        return false;
    const CRTEntry& e = entries_[it->second];
    if (!e.InUse() || e.ObjStmNumber != 0 || e.Location == streamOffset || e.Location < 0 ||
        e.Location >= stream_->GetSize())
        return false;
    try {
        Reader reader(stream_, this, minorVersion_, false);
        reader.SetStreamPos(e.Location);
        const ObjectPtr n = reader.Read();
        const ObjectPtr g = reader.Read();
        std::int64_t value = 0, generation = 0;
        return n->IsNumber() && n->TryToInt(value) && value == number && g->IsNumber() &&
               g->TryToInt(generation) && generation == e.Generation && IsKeyword(reader.Read(), "obj");
    } catch (const Quelm::Errors&) {
        return false;
    }
}

void Document::FinishEntries()
{
    for (const auto& [number, offset] : crtStreams_)
        if (!RedefinedElsewhere(number, offset))
            AddExcluded(number);
    bool hasHead = false;
    for (const CRTEntry& e : entries_)
        if (e.Number == 0 && !e.InUse() && e.Generation == 65535)
            hasHead = true;
    const auto byNumber = [](const CRTEntry& a, const CRTEntry& b) { return a.Number < b.Number; };
    const CRTEntry head{CRTEntry::kNoLocation, 0, 65535, 0, 0};
    if (std::is_sorted(entries_.begin(), entries_.end(), byNumber)) {
        // Tables list their numbers in order: the head goes where the
        // stable sort would put it, after an object the repair found as 0.
        if (!hasHead)
            entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), head, byNumber), head);
    } else {
        if (!hasHead)
            entries_.push_back(head);
        std::stable_sort(entries_.begin(), entries_.end(), byNumber);
    }
    for (const CRTEntry& e : entries_)
        if (e.ObjStmNumber != 0)
            excluded_.push_back(e.ObjStmNumber);
    std::sort(excluded_.begin(), excluded_.end());
    excluded_.erase(std::unique(excluded_.begin(), excluded_.end()), excluded_.end());
    excludedSorted_ = true;
    index_ = {};
    sorted_ = true;
    IndexByNumber();
}

void Document::IndexByNumber()
{
    // The entries' sorted order keeps lookups logarithmic, but references
    // jump around the table and each search then misses the cache at
    // every step; dense numbers, the common case, get a direct index.
    byNumber_.clear();
    const std::int64_t highest = entries_.empty() ? 0 : entries_.back().Number;
    if (highest < 0 || static_cast<std::uint64_t>(highest) > 2 * entries_.size() + 1024 ||
        entries_.size() >= 0xFFFFFFFFu)
        return;
    byNumber_.assign(static_cast<std::size_t>(highest) + 1, NumberSlot{});
    // Backward, so that of two entries for 0 the first one holds the slot.
    for (std::size_t i = entries_.size(); i-- > 0;)
        SetSlot(i);
}

void Document::SetSlot(std::size_t position)
{
    const CRTEntry& e = entries_[position];
    if (e.Number < 0 || static_cast<std::uint64_t>(e.Number) >= byNumber_.size())
        return;
    byNumber_[static_cast<std::size_t>(e.Number)] =
        NumberSlot{static_cast<std::uint32_t>(position + 1), e.Generation, e.InUse(), IsExcluded(e.Number)};
}

std::int64_t Document::CRTLoadNormal(std::int64_t offset)
{
    const std::int64_t size = stream_->GetSize();
    if (offset < 0 || offset >= size)
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::CRTLoadNormal", 704);
    Reader reader(stream_, this, minorVersion_, false);
    reader.SetStreamPos(offset);
    if (!IsKeyword(reader.Read(), "xref"))
        return CRTLoadCRTStream(offset);

    std::int64_t current = 0;
    std::int64_t lastInUse = -1;
    bool firstRow = true;
    ObjectPtr a, b, c;
    for (;;) {
        reader.Recycle(std::move(a));
        a = reader.Read();
        if (!a->IsNumber())
            break;
        reader.Recycle(std::move(b));
        b = reader.Read();
        if (!b->IsNumber())
            break;
        const std::int64_t afterB = reader.GetStreamPos();
        reader.Recycle(std::move(c));
        c = reader.Read();
        if (c->IsNumber()) {
            // A subsection header; its count does not limit the rows, which
            // run until a token breaks the pattern.
            current = a->ToInt();
            const std::int64_t count = b->ToInt();
            if (count > 0)
                ReserveEntries(static_cast<std::uint64_t>(count), kShortestRow, size - afterB);
            reader.SetStreamPos(afterB);
            continue;
        }
        if (IsKeyword(c, "n")) {
            if (current != 0) {
                const std::int64_t location = a->ToInt();
                const auto generation = static_cast<std::uint16_t>(b->ToInt());
                if (location == lastInUse)
                    Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::CRTLoadNormal", 758);
                if (location != 0) {
                    CRTAddEntry(CRTEntry{CRTEntry::kInUse, current, generation, 0, location}, false);
                    lastInUse = location;
                } else {
                    CRTAddEntry(CRTEntry{CRTEntry::kNoLocation, current, generation, 0, 0}, false);
                }
            }
        } else if (IsKeyword(c, "f")) {
            const std::int64_t generation = b->ToInt();
            // Producers that number a table from 1 still start it with the
            // head of the free list: the rows describe objects 0 onward.
            if (firstRow && current != 0 && generation == 65535)
                current = 0;
            if (current != 0)
                CRTAddEntry(CRTEntry{0, current, static_cast<std::uint16_t>(generation), 0, a->ToInt()}, false);
        } else if (IsKeyword(c, "trailer")) {
            break;
        } else {
            Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::CRTLoadNormal", 807, ToWString(c->Text));
        }
        if (current < kLastObjectNumber + 1)
            ++current;
        firstRow = false;
    }

    if (!IsKeyword(a, "trailer") && !IsKeyword(b, "trailer") && !IsKeyword(c, "trailer"))
        return -1;
    const ObjectPtr trailer = reader.Read();
    std::int64_t xrefStm = -1;
    const std::int64_t prev = CRTReadTrailerDic(*trailer, xrefStm);
    // A hybrid file: the stream's entries follow the table's, so the table
    // wins where both name a number; the stream's own Prev is not followed.
    if (xrefStm != -1)
        CRTLoadCRTStream(xrefStm);
    return prev;
}

std::int64_t Document::CRTLoadCRTStream(std::int64_t offset)
{
    if (offset < 0 || offset >= stream_->GetSize())
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 845);
    Reader reader(stream_, this, minorVersion_, false);
    reader.SetStreamPos(offset);
    const ObjectPtr number = reader.Read();
    const ObjectPtr generation = reader.Read();
    const ObjectPtr keyword = reader.Read();
    if (!number->IsNumber() || !generation->IsNumber() || !IsKeyword(keyword, "obj"))
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 859);
    crtStreamLoaded_ = true;
    // Excluded once the entries are known: an update may give the number to
    // an ordinary object.
    crtStreams_.push_back({number->ToInt(), offset});

    const ObjectPtr stream = reader.Read();
    if (!stream->IsStream())
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 873);
    std::int64_t ignored = -1;
    const std::int64_t prev = CRTReadTrailerDic(*stream, ignored);
    DecodeIndirectObject(*stream);

    const Dictionary& d = stream->Entries;
    const ObjectPtr sizeValue = d.Get("Size");
    if (!sizeValue || !sizeValue->IsNumber())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 910);
    const ObjectPtr w = d.Get("W");
    if (!w || !w->IsArray() || w->Elements.Size() != 3)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 920);
    std::int64_t widths[3];
    for (int i = 0; i < 3; ++i) {
        const ObjectPtr& e = w->Elements[i];
        // Widths are 32-bit; a negative one has no meaning.
        if (!e->IsNumber() || !e->TryToInt(widths[i]) || widths[i] < 0 || widths[i] > 2147483647)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 927);
    }
    const std::int64_t rowSize = widths[0] + widths[1] + widths[2];
    // Rows of no bytes would let a count alone make billions of entries.
    if (rowSize == 0)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 930);

    std::vector<std::pair<std::int64_t, std::uint32_t>> pairs;
    if (const ObjectPtr index = d.Get("Index")) {
        if (!index->IsArray())
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 941);
        const std::size_t n = index->Elements.Size();
        if (n < 2 || n % 2 != 0)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 945);
        for (const ObjectPtr& e : index->Elements)
            if (!e->IsNumber())
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 951);
        for (std::size_t i = 0; i < n; i += 2)
            pairs.emplace_back(index->Elements[i]->ToInt(),
                               static_cast<std::uint32_t>(index->Elements[i + 1]->ToInt()));
    } else {
        pairs.emplace_back(0, static_cast<std::uint32_t>(sizeValue->ToInt()));
    }

    const std::string& data = stream->Text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::int64_t dataSize = static_cast<std::int64_t>(data.size());
    std::int64_t pos = 0;
    auto field = [&](std::int64_t width) {
        // Wider fields keep their last eight bytes.
        std::uint64_t value = 0;
        for (std::int64_t k = 0; k < width; ++k)
            value = (value << 8) | bytes[pos++];
        return value;
    };
    for (const auto& [first, count] : pairs) {
        ReserveEntries(count, static_cast<std::uint64_t>(rowSize), dataSize - pos);
        for (std::uint32_t k = 0; k < count; ++k) {
            // Entries that would lie beyond the data are dropped; bytes past
            // its end are never read.
            if (dataSize - pos < rowSize)
                return prev;
            const std::uint64_t type = widths[0] ? field(widths[0]) : 1;
            const std::uint64_t f2 = widths[1] ? field(widths[1]) : 0;
            const std::uint64_t f3 = widths[2] ? field(widths[2]) : 0;
            const std::int64_t objectNumber = first > kLastObjectNumber ? -1 : first + k;
            if (type > 2)
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::CRTLoadCRTStream", 1036);
            if (objectNumber == 0)
                continue;
            CRTEntry entry;
            entry.Number = objectNumber;
            if (type == 0) {
                entry.Generation = static_cast<std::uint16_t>(f3);
            } else if (type == 1) {
                entry.Generation = static_cast<std::uint16_t>(f3);
                if (f2 != 0) {
                    entry.Flags = CRTEntry::kInUse;
                    entry.Location = static_cast<std::int64_t>(f2);
                } else {
                    entry.Flags = CRTEntry::kNoLocation;
                }
            } else {
                entry.Flags = CRTEntry::kInUse;
                entry.ObjStmNumber = static_cast<std::int64_t>(f2);
                entry.Location = f2 != 0 ? static_cast<std::int64_t>(f3 & 0xFFFFFFFFu) : static_cast<std::int64_t>(f3);
            }
            CRTAddEntry(entry, false);
        }
    }
    return prev;
}

std::int64_t Document::CRTReadTrailerDic(const Object& trailer, std::int64_t& xrefStm)
{
    xrefStm = -1;
    // Something else where a trailer dictionary belongs supplies nothing
    // and leaves the trailer values to a later one.
    if (!trailer.IsDictionary() && !trailer.IsStream())
        return -1;
    const Dictionary& d = trailer.Entries;
    if (!trailerRead_) {
        if (const ObjectPtr root = d.Get("Root")) {
            if (!root->IsReference())
                Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::CRTReadTrailerDic", 1175);
            rootID_ = root->ID;
        }
        if (const ObjectPtr encrypt = d.Get("Encrypt")) {
            if (!encrypt->IsDictionary() && !encrypt->IsReference())
                Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::CRTReadTrailerDic", 1191);
            if (encrypt->IsReference())
                AddExcluded(encrypt->ID.Number);
            encrypt_ = std::make_shared<Object>(*encrypt);
        }
        if (const ObjectPtr info = d.Get("Info"); info && info->IsReference())
            infoID_ = info->ID;
        if (const ObjectPtr id = d.Get("ID"); id && IsValidIDArray(*id)) {
            firstID_ = id->Elements[0]->Text;
            secondID_ = id->Elements[1]->Text;
        }
        trailerRead_ = true;
    }
    std::int64_t prev = -1;
    if (const ObjectPtr p = d.Get("Prev"); p && p->IsNumber())
        prev = p->ToInt();
    if (const ObjectPtr x = d.Get("XRefStm"); x && x->IsNumber())
        xrefStm = x->ToInt();
    return prev;
}

bool Document::IsValidIDArray(const Object& value)
{
    // Strings of any length: producers write IDs of 20 or 32 bytes too, and
    // the first one still keys the encryption.
    return value.IsArray() && value.Elements.Size() == 2 && value.Elements[0]->IsString() &&
           value.Elements[1]->IsString();
}

void Document::CRTAddEntry(const CRTEntry& entry, bool overwrite)
{
    // No id names a number outside this range; kept, such an entry would
    // only make the number space look exhausted.
    if (entry.Number < 0 || entry.Number > kLastObjectNumber)
        return;
    const auto [it, inserted] = index_.try_emplace(entry.Number, entries_.size());
    if (!inserted) {
        if (overwrite) {
            CRTEntry& existing = entries_[it->second];
            existing.Generation = entry.Generation;
            existing.Location = entry.Location;
        }
        return;
    }
    entries_.push_back(entry);
}

void Document::ReserveEntries(std::uint64_t count, std::uint64_t bytesPerEntry, std::int64_t bytesLeft)
{
    // A count from the file is capped by the rows the bytes left can hold,
    // and growth stays geometric however many small subsections there are.
    if (bytesLeft <= 0 || bytesPerEntry == 0)
        return;
    count = std::min(count, static_cast<std::uint64_t>(bytesLeft) / bytesPerEntry);
    const std::size_t needed = entries_.size() + static_cast<std::size_t>(count);
    if (needed <= entries_.capacity())
        return;
    const std::size_t target = std::max(needed, entries_.capacity() * 2);
    entries_.reserve(target);
    index_.reserve(target);
}

void Document::AddExcluded(std::int64_t number)
{
    if (std::find(excluded_.begin(), excluded_.end(), number) != excluded_.end())
        return;
    excluded_.push_back(number);
    if (excludedSorted_)
        std::sort(excluded_.begin(), excluded_.end());
}

bool Document::IsExcluded(std::int64_t number) const
{
    if (excludedSorted_)
        return std::binary_search(excluded_.begin(), excluded_.end(), number);
    return std::find(excluded_.begin(), excluded_.end(), number) != excluded_.end();
}

} // namespace Zorvane::Folian::COS
