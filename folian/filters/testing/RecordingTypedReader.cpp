/*
 * Records the operators handed to Consume and answers queries from that record. Consume also
 * counts the inline images that still carry filter entries, and its return value tells the sender
 * whether to go on.
 */
#include "folian/filters/testing/RecordingTypedReader.h"

#include "folian/cos/Object.h"

namespace Zorvane::Folian::COS::Content::Testing {

bool RecordingTypedReader::Consume(const Operator& op)
{
    operators_.push_back(op);
    if (op.IsInlineImage() && !op.Operands.empty() && op.Operands[0] && op.Operands[0]->IsDictionary()) {
        const Dictionary& entries = op.Operands[0]->Entries;
        if (entries.GetAny("F", "Filter") || entries.GetAny("DP", "DecodeParms", "DecodeParams"))
            ++filteredImages_;
    }
    // The operator is stored before the test, so with a limit of 3 the third one is kept and
    // answered with false.
    return stopAfter_ == 0 || operators_.size() < stopAfter_;
}

// The pointers refer into operators_, so a further Consume may invalidate them when the vector
// grows.
std::vector<const Operator*> RecordingTypedReader::InlineImages() const
{
    std::vector<const Operator*> images;
    for (const Operator& op : operators_)
        if (op.IsInlineImage())
            images.push_back(&op);
    return images;
}

std::string RecordingTypedReader::Keywords() const
{
    std::string result;
    for (const Operator& op : operators_) {
        if (!result.empty())
            result.push_back(' ');
        result += op.Keyword;
    }
    return result;
}

} // namespace Zorvane::Folian::COS::Content::Testing
