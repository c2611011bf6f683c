#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "folian/cos/ContentOperator.h"

namespace Zorvane::Folian::COS::Content::Testing {

// Stands in for the typed-operator reader, the consumer that the inline-image
// decoder feeds when page content is parsed: keeps a deep copy of every
// operator, in order, and answers true, or false once stopAfter operators
// have arrived (0: never), so that a test sees the answer travel back through
// the decoder to the tokenizer.
class RecordingTypedReader : public Consumer {
public:
    explicit RecordingTypedReader(std::size_t stopAfter = 0) : stopAfter_(stopAfter) {}

    bool Consume(const Operator& op) override;

    const std::vector<Operator>& Operators() const { return operators_; }
    // The inline images among them, in order.
    std::vector<const Operator*> InlineImages() const;
    // The keywords in order, joined by single spaces.
    std::string Keywords() const;
    // Inline images that arrived with a filter or parameter entry; the
    // typed reader expects none.
    std::size_t FilteredImages() const { return filteredImages_; }

private:
    std::size_t stopAfter_;
    std::size_t filteredImages_ = 0;
    std::vector<Operator> operators_;
};

} // namespace Zorvane::Folian::COS::Content::Testing
