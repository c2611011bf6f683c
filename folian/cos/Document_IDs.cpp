/*
 * Tells whether an object id is in use and not excluded, lists such ids, hands out numbers for new
 * objects and builds default dictionaries. The lookups rest on entries_ and, when filled, on
 * byNumber_, which maps a number to its entry's position. CRTGetFreeEntry changes both together
 * and passes the number's earlier state to RecordNewEntry, which marks the document modified and
 * notes that state in the newest undo step.
 */
#include "folian/cos/Document.h"

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "quelm/Format.h"
#include "quelm/Module.h"

// Object ids rather than contents: existence, the list of ids, numbers for
// new objects and the default dictionaries.

namespace Zorvane::Folian::COS {

namespace {

constexpr std::int64_t kLastObjectNumber = 9999999999LL;

} // namespace

bool Document::CheckIfObjectIDExists(const ObjID& id) const
{
    if (!id.IsValid())
        return false;
    // Called for every reference of every object read: the slot answers
    // without the entries or the excluded numbers.
    if (sorted_ && !byNumber_.empty()) {
        if (static_cast<std::uint64_t>(id.Number) >= byNumber_.size())
            return false;
        const NumberSlot& slot = byNumber_[static_cast<std::size_t>(id.Number)];
        // Position is the entry's index plus one, so 0 means the number has no entry.
        return slot.Position != 0 && slot.InUse && slot.Generation == id.Generation && !slot.Excluded;
    }
    return FindObjEntry(id) && !IsExcluded(id.Number);
}

bool Document::CheckIfIndirectObjectExists(const Object& reference) const
{
    if (!reference.IsReference())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Document::CheckIfIndirectObjectExists", 3888,
              ToWString(static_cast<int>(reference.Kind)));
    return CheckIfObjectIDExists(reference.ID);
}

void Document::GetIndirectObjectIDs(std::vector<ObjID>& ids) const
{
    ids.clear();
    ids.reserve(entries_.size());
    for (const CRTEntry& e : entries_) {
        const ObjID id(e.Number, e.Generation);
        // An object the repair found under number 0, or with generation
        // 65535, has no id that could be read.
        if (e.InUse() && id.IsValid() && !IsExcluded(e.Number))
            ids.push_back(id);
    }
}

// Tries gaps first, then the number after the last, and a free row only when both fail. Entries
// must be in ascending order: with 0, 1, 2, 5, 6 index 3 holds 5, so 3 is handed out, then 4, then
// 7. Inserting moves entries, so pointers from FindObjEntry do not survive this call.
ObjID Document::CRTGetFreeEntry(bool reuseAllowed)
{
    // Every position before gapSearchStart_ is known to hold no gap; a
    // hand-out only inserts at or after it, so the search never restarts.
    for (std::size_t i = gapSearchStart_; i < entries_.size(); ++i) {
        if (entries_[i].Number > static_cast<std::int64_t>(i)) {
            const auto number = static_cast<std::int64_t>(i);
            // In use but with location 0: the id exists at once, while ReadDirect raises for it.
            entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i),
                            CRTEntry{CRTEntry::kInUse | CRTEntry::kNoLocation, number, 0, 0, 0});
            gapSearchStart_ = i + 1;
            if (!byNumber_.empty()) {
                // Every later entry moved up by one.
                for (std::size_t k = i + 1; k < entries_.size(); ++k) {
                    NumberSlot& slot = byNumber_[static_cast<std::size_t>(entries_[k].Number)];
                    // The entry now at index k was at k - 1, which its one-based slot stored as k.
                    if (slot.Position == k)
                        slot.Position = static_cast<std::uint32_t>(k + 1);
                }
                SetSlot(i);
            }
            RecordNewEntry(CRTEntry{0, number, 0, 0, 0});
            return ObjID(number, 0);
        }
    }
    gapSearchStart_ = entries_.size();
    const std::int64_t last = entries_.empty() ? 0 : entries_.back().Number;
    if (last <= kLastObjectNumber - 1) {
        entries_.push_back(CRTEntry{CRTEntry::kInUse | CRTEntry::kNoLocation, last + 1, 0, 0, 0});
        gapSearchStart_ = entries_.size();
        if (!byNumber_.empty()) {
            // A number just past the table's end adds one slot; a larger jump is left to
            // IndexByNumber.
            if (static_cast<std::uint64_t>(last + 1) == byNumber_.size())
                byNumber_.emplace_back();
            if (static_cast<std::uint64_t>(last + 1) < byNumber_.size())
                SetSlot(entries_.size() - 1);
            else
                IndexByNumber();
        }
        RecordNewEntry(CRTEntry{0, last + 1, 0, 0, 0});
        return ObjID(last + 1, 0);
    }
    if (reuseAllowed && options_.ReuseFreeEntries) {
        for (CRTEntry& e : entries_) {
            if (e.InUse() || e.Generation == 65535)
                continue;
            // Recorded before the flags change, so the undo step holds the free state.
            RecordNewEntry(e);
            e.Flags |= CRTEntry::kInUse | CRTEntry::kNoLocation;
            e.ObjStmNumber = 0;
            e.Location = 0;
            if (!byNumber_.empty())
                SetSlot(static_cast<std::size_t>(&e - entries_.data()));
            return ObjID(e.Number, e.Generation);
        }
    }
    Raise(ERR_PDF_CRT_TABLE_FULL, "Zorvane::Folian::COS::Document::CRTGetFreeEntry", 1960);
}

// Takes the state from before a change. The first note for a number in a step wins, so later
// changes cannot overwrite its earliest state. Without undo steps the redo steps stay untouched.
void Document::RecordNewEntry(const CRTEntry& entry)
{
    modified_ = true;
    if (undoSteps_.empty())
        return;
    redoSteps_.clear();
    Step& newest = undoSteps_.back();
    for (const CRTEntry& e : newest)
        if (e.Number == entry.Number)
            return;
    newest.push_back(entry);
}

// ReadByID returns this in place of a damaged root object.
void Document::MakeDefaultCatalog(ObjectPtr& out)
{
    out = std::make_shared<Object>();
    out->Clear();
    out->MakeDictionary();
    out->Entries.Set("Type", MakeNameObject("Catalog"));
    out->Entries.Set("Pages", MakeNull());
}

void Document::MakeDefaultInfo(ObjectPtr& out)
{
    out = std::make_shared<Object>();
    out->Clear();
    out->MakeDictionary();
    out->Entries.Set("Producer", MakeStringObject(GetProducerString()));
}

} // namespace Zorvane::Folian::COS
