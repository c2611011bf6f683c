#pragma once

#include "folian/cos/ContentOperator.h"
#include "folian/cos/Stream.h"
#include "folian/cos/Writer.h"

namespace Zorvane::Folian::COS::Content {

// Serializes operators into a stream from position 0, one line of
// space-separated tokens. An inline image is written so that the Reader
// gives back exactly the same data: "ID" and one space, the data, and for
// binary data one LF before "EI". Meant for one empty stream and one pass.
class Writer : public Consumer {
public:
    // An empty stream raises "Folian::ERR_WRONG_PARAM" from the object
    // writer's constructor.
    Writer(IO::StreamPtr stream, int minorVersion);
    ~Writer() override;

    // Always true. An empty operand raises "Folian::ERR_INCONSISTENCY"; an
    // inline image whose operands are not (dictionary, string) raises
    // "Folian::ERR_WRONG_PARAM".
    bool Consume(const Operator& op) override;

private:
    void PutRaw(const char* data, std::size_t count);

    IO::StreamPtr stream_;
    COS::Writer serializer_;
    Object keyword_;
};

} // namespace Zorvane::Folian::COS::Content
