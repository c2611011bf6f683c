#pragma once

#include <map>
#include <memory>

#include "folian/cos/Object.h"
#include "folian/cos/ObjectSource.h"

namespace Zorvane::Folian::COS::Filter::Testing {

// An object source over a table; an id it does not hold gives a null
// object, as a document gives for a free entry. Counts the look-ups.
class FakeSource : public ObjectSource {
public:
    void Put(ObjID id, ObjectPtr object) { objects_[id] = std::move(object); }
    ObjectPtr GetIndirectObject(const ObjID& id) override
    {
        ++lookups_;
        const auto found = objects_.find(id);
        return found == objects_.end() ? MakeNull() : found->second;
    }
    int Lookups() const { return lookups_; }

private:
    std::map<ObjID, ObjectPtr> objects_;
    int lookups_ = 0;
};

} // namespace Zorvane::Folian::COS::Filter::Testing
