#pragma once

#include <memory>

#include "folian/cos/ObjID.h"
#include "folian/filters/DocPtr.h"

namespace Zorvane::Folian::COS::Filter {

// What owns a document's objects may also take new indirect objects that a
// filter makes while it decodes a stream: the ICC profile stream of a JPEG
// 2000 image, or its opacity channel as a soft-mask image. PDF allows
// streams only as indirect objects, so such a result can only be referred
// to. The owner implements this beside COS::ObjectSource; the filters find
// it through their document handle.
class NewObjectSink {
public:
    // Stores the object (a stream, a dictionary ...) under a new id and
    // returns the id; later reads of that id give the object. Failures are
    // the implementer's errors.
    virtual ObjID AddNewObject(std::shared_ptr<Object> object) = 0;

protected:
    ~NewObjectSink() = default;
};

// The sink of the document behind the handle, or null when it has none (an
// inline image, or a source that keeps no objects of its own).
NewObjectSink* FindNewObjectSink(DocPtr doc);

} // namespace Zorvane::Folian::COS::Filter
