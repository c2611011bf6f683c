#pragma once

#include <vector>

#include "folian/filters/NewObjectSink.h"
#include "folian/filters/testing/FakeSource.h"

namespace Zorvane::Folian::COS::Filter::Testing {

// An object source that also takes new objects, numbered from 1000 on, as
// an owner of objects would.
class FakeDocument : public FakeSource, public NewObjectSink {
public:
    ObjID AddNewObject(ObjectPtr object) override
    {
        const ObjID id{next_++, 0};
        Put(id, object);
        added_.push_back(std::move(object));
        return id;
    }
    const std::vector<ObjectPtr>& Added() const { return added_; }

private:
    std::int64_t next_ = 1000;
    std::vector<ObjectPtr> added_;
};

} // namespace Zorvane::Folian::COS::Filter::Testing
