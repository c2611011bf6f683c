#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "folian/cos/ContentOperator.h"

namespace Zorvane::Folian::COS::Content::Testing {

// Keeps a deep copy of every operator it receives; returns false after
// stopAfter operators (0: never).
class RecordingConsumer : public Consumer {
public:
    explicit RecordingConsumer(std::size_t stopAfter = 0) : stopAfter_(stopAfter) {}

    bool Consume(const Operator& op) override;

    const std::vector<Operator>& Operators() const { return operators_; }
    // The keywords in order, joined by single spaces.
    std::string Keywords() const;

private:
    std::size_t stopAfter_;
    std::vector<Operator> operators_;
};

} // namespace Zorvane::Folian::COS::Content::Testing
