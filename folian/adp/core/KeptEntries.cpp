/*
 * Carries entries from the read of a typed dictionary to its write, testing how deeply each value
 * nests before storing it.
 */
#include "folian/adp/core/KeptEntries.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace Detail {

void KeptEntries::Keep(const COS::Object& source, const char* function, int line)
{
    // Every value is tested before the assignment, so an error thrown here leaves the entries kept
    // earlier as they were.
    for (const COS::Dictionary::Entry& entry : source.Entries) {
        if (entry.Value)
            CheckNesting(*entry.Value, function, line, 1);
    }
    entries_ = source.Entries;
}

void KeptEntries::KeepKeys(const COS::Object& source, std::initializer_list<const char*> keys,
                           const char* function, int line)
{
    // Adds to what earlier calls kept, which lets the rows of a table call this one key at a time;
    // an absent key is skipped.
    for (const char* key : keys) {
        if (COS::ObjectPtr value = source.Entries.Get(key)) {
            CheckNesting(*value, function, line, 1);
            entries_.Set(key, std::make_shared<COS::Object>(*value));
        }
    }
}

bool KeptEntries::Has(const char* key) const { return entries_.Get(key) != nullptr; }

void KeptEntries::WriteKey(const KeptEntries& kept, COS::Object& target, const char* key)
{
    if (const COS::ObjectPtr value = kept.entries_.Get(key))
        target.Entries.Set(key, std::make_shared<COS::Object>(*value));
}

void KeptEntries::WriteInto(COS::Object& target) const
{
    for (const COS::Dictionary::Entry& entry : entries_) {
        // What the members wrote wins over the kept entry.
        if (!target.Entries.Get(entry.Key))
            target.Entries.Set(entry.Key, std::make_shared<COS::Object>(*entry.Value));
    }
}

} // namespace Detail

} // namespace Zorvane::Folian::ADP
