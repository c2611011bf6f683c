/*
 * Finds a document's sink by a run-time cast, which gives null without one.
 */
#include "folian/filters/NewObjectSink.h"

#include "folian/cos/ObjectSource.h"

namespace Zorvane::Folian::COS::Filter {

NewObjectSink* FindNewObjectSink(DocPtr doc) { return dynamic_cast<NewObjectSink*>(doc.Get()); }

} // namespace Zorvane::Folian::COS::Filter
