/*
 * Keeps one process-wide decoder pointer and forwards decoding to it. The exchange releases and
 * the load acquires, so a thread that sees a newly registered decoder also sees everything written
 * before its registration.
 */
#include "folian/cos/StreamDecoder.h"

#include <atomic>

#include "folian/ErrorCodes.h"

namespace Zorvane::Folian::COS {

namespace {

std::atomic<const StreamDecoder*> gDecoder{nullptr};

} // namespace

const StreamDecoder* RegisterStreamDecoder(const StreamDecoder* decoder)
{
    return gDecoder.exchange(decoder, std::memory_order_acq_rel);
}

bool DecodeStream(Object& stream, ObjectSource* source)
{
    const StreamDecoder* decoder = gDecoder.load(std::memory_order_acquire);
    if (!decoder)
        Raise(ERR_NOT_INITIALIZED, "Zorvane::Folian::COS::DecodeStream", 27);
    return decoder->DecodeStream(stream, source);
}

} // namespace Zorvane::Folian::COS
