#pragma once

#include <memory>

#include "folian/cos/ObjID.h"

namespace Zorvane::Folian::COS {

class Object;

// Anything that hands out indirect objects by id: the low-level document,
// and the typed document with its current versions.
class ObjectSource {
public:
    // The object under the id; failures are the implementer's errors.
    virtual std::shared_ptr<Object> GetIndirectObject(const ObjID& id) = 0;
    virtual ~ObjectSource();
};

} // namespace Zorvane::Folian::COS
