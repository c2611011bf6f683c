#pragma once

#include "folian/adp/core/Memory.h"
#include "folian/cos/ContentOperator.h"

namespace Zorvane::Folian::ADP {
class Dictionary_Page;
class Stream_XObject_Form;
} // namespace Zorvane::Folian::ADP

namespace Zorvane::Folian::DAL {

class Core;

// The low-level operators of a content, for walks that need no typed
// operators: the keyword as written and the operands as objects.
using RawOperator = COS::Content::Operator;
using RawConsumer = COS::Content::Consumer;

// Runs the content-stream reader, not strict, with the document's minor
// version, over the page's content (one stream, or the elements of an
// array each after one space) or the form's data, each stream held loaded
// while it is read. A page without content delivers nothing. A joined array
// beyond Limits::streamDecodedSize raises "Folian::ERR_NOT_ENOUGH_RESOURCES";
// errors of the reader and the consumer pass on. The caller holds the
// document lock.
void EnumerateRawContent(Core& core, const ADP::SwapablePtr<ADP::Dictionary_Page>& page, RawConsumer& consumer);
void EnumerateRawContent(Core& core, const ADP::SwapablePtr<ADP::Stream_XObject_Form>& form, RawConsumer& consumer);

} // namespace Zorvane::Folian::DAL
