#pragma once

#include <initializer_list>

#include "folian/cos/Dictionary.h"

namespace Zorvane::Folian::COS {
class Object;
}

namespace Zorvane::Folian::ADP {

namespace Detail {

// The entries of a dictionary (or a stream's dictionary) that no member
// models yet; a private copy, bounded like every deep copy.
class KeptEntries {
public:
    void Keep(const COS::Object& source, const char* function, int line);
    // Only the given keys, for classes that model the rest.
    void KeepKeys(const COS::Object& source, std::initializer_list<const char*> keys, const char* function,
                  int line);
    // Every kept entry not already present in the target, in read order.
    void WriteInto(COS::Object& target) const;
    // Whether the source had the key among those kept.
    bool Has(const char* key) const;
    // One kept entry, when there is one, at the end of the target.
    static void WriteKey(const KeptEntries& kept, COS::Object& target, const char* key);

private:
    COS::Dictionary entries_;
};

} // namespace Detail

} // namespace Zorvane::Folian::ADP
