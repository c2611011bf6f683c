/*
 * Records the operators passed to Consume, whose result tells the caller whether to go on.
 */
#include "folian/cos/testing/RecordingConsumer.h"

namespace Zorvane::Folian::COS::Content::Testing {

bool RecordingConsumer::Consume(const Operator& op)
{
    operators_.push_back(op);
    // The operator that reaches the limit is still stored: with stopAfter_ 2, the second call
    // keeps its operator and returns false.
    return stopAfter_ == 0 || operators_.size() < stopAfter_;
}

std::string RecordingConsumer::Keywords() const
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
