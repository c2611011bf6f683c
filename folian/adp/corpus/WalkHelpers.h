#pragma once

#include <set>

#include "folian/adp/core/Document.h"
#include "folian/cos/Object.h"

// What the corpus walks over the page tree share.

namespace Zorvane::Folian::ADP::Testing {

// A reference's target as the document gives it for a look at its
// dictionary (a stream's data undecoded), null when it cannot; anything
// else as it is.
inline COS::ObjectPtr DocumentTarget(Document& document, const COS::ObjectPtr& value)
{
    if (!value || !value->IsReference())
        return value;
    COS::ObjectPtr target;
    if (document.PeekCOSObject(*value, target).HasErrors())
        return nullptr;
    return target;
}

// Each indirect object once; direct ones (and null) every time.
class FirstVisits {
public:
    bool First(const COS::ObjectPtr& value)
    {
        return !value || !value->IsReference() || seen_.insert(value->ID).second;
    }

private:
    std::set<COS::ObjID> seen_;
};

} // namespace Zorvane::Folian::ADP::Testing
