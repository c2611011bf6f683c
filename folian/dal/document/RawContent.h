#pragma once

#include <string>
#include <vector>

#include "folian/adp/core/Memory.h"
#include "folian/cos/ContentOperator.h"
#include "folian/cos/ContentReader.h"

namespace Zorvane::Folian::ADP {
class Dictionary_Page;
class Stream;
class Stream_XObject_Form;
} // namespace Zorvane::Folian::ADP

namespace Zorvane::Folian::DAL {

class Core;

// The low-level operators of a content, for walks that need no typed
// operators: the keyword as written and the operands as objects.
using RawOperator = COS::Content::Operator;
// The first bytes of the keywords a raw walk hands on (the others are
// stepped over), for walks that need only some operators.
using KeywordFilter = COS::Content::KeywordFilter;
using RawConsumer = COS::Content::Consumer;

// The elements of a Contents array joined as one content: each after one
// space, empty handles passed over, each stream held loaded while it is
// copied. Beyond Limits::streamDecodedSize it raises
// "Folian::ERR_NOT_ENOUGH_RESOURCES" with the caller's function and line.
std::string JoinContentStreams(const std::vector<ADP::SwapablePtr<ADP::Stream>>& streams, const char* function,
                               int line);

// Runs the content-stream reader's quick pass (Skim), not strict, with the
// document's minor version, over the page's content (one stream, or the elements of an
// array each after one space) or the form's data, each stream held loaded
// while it is read. Operators whose keyword the consumer's WantsOperands
// refuses come without operands, and those the filter leaves out do not
// come (Reader::Skim). A page without content delivers nothing. A joined array
// beyond Limits::streamDecodedSize raises "Folian::ERR_NOT_ENOUGH_RESOURCES";
// errors of the reader and the consumer pass on. The caller holds the
// document lock.
void EnumerateRawContent(Core& core, const ADP::SwapablePtr<ADP::Dictionary_Page>& page, RawConsumer& consumer,
                         const COS::Content::KeywordFilter* filter = nullptr);
void EnumerateRawContent(Core& core, const ADP::SwapablePtr<ADP::Stream_XObject_Form>& form, RawConsumer& consumer,
                         const COS::Content::KeywordFilter* filter = nullptr);

} // namespace Zorvane::Folian::DAL
