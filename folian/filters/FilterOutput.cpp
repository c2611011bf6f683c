/*
 * Gives decoders a growing block to write into, held in the shared scratch buffer, a string or the
 * heap. Ensure and Grow enforce the decoded-size limit and call the derived Reserve, which must
 * set data_ and size_ and keep the bytes already written. Both may move the block, so callers must
 * go on with the returned pointer.
 */
#include "folian/filters/FilterOutput.h"

#include <algorithm>
#include <cstring>

#include "folian/ErrorCodes.h"
#include "folian/cos/ScratchBuffer.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

// The cap at half of SIZE_MAX keeps the doubling of a capacity below the limit from overflowing.
std::size_t OutputLimit()
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(Quelm::GetLimits().streamDecodedSize, SIZE_MAX / 2));
}

} // namespace

FilterOutput::~FilterOutput() = default;

void FilterOutput::Update()
{
    // A block may be larger than the limit; only the part within it is offered to writers.
    capacity_ = std::min(size_, OutputLimit());
}

unsigned char* FilterOutput::Ensure(std::size_t bytes)
{
    if (bytes > OutputLimit())
        Raise(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::COS::Filter::FilterOutput::Ensure", 30);
    if (size_ < bytes)
        Reserve(bytes, true);
    Update();
    return data_;
}

unsigned char* FilterOutput::Grow()
{
    const std::size_t limit = OutputLimit();
    if (capacity_ >= limit)
        Raise(ERR_NOT_ENOUGH_MEMORY, "Zorvane::Folian::COS::Filter::FilterOutput::Grow", 41);
    // Capacities run 0, 4096, 8192; under a limit of 10000 the next step is 10000, not 16384, and
    // is requested as exact.
    const std::size_t wanted = std::min(std::max<std::size_t>(capacity_ * 2, 4096), limit);
    if (size_ < wanted)
        Reserve(wanted, wanted < capacity_ * 2);
    Update();
    return data_;
}

std::string FilterOutput::Copy(std::size_t count) const
{
    if (count > capacity_)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Filter::FilterOutput::Copy", 53);
    return std::string(reinterpret_cast<const char*>(data_), count);
}

ScratchOutput::ScratchOutput() : buffer_(std::make_unique<ScratchBuffer>())
{
    data_ = buffer_->Data();
    size_ = buffer_->Size();
    Update();
}

ScratchOutput::~ScratchOutput() = default;

void ScratchOutput::Reserve(std::size_t bytes, bool exact)
{
    // Doubling goes through the layer's ExtendBuffer, which the buffer keeps
    // afterwards for later decodes; a request above double, or one clamped
    // at the limit, is made exact so that no step overshoots the limit.
    if (!exact && bytes <= buffer_->Size() * 2)
        buffer_->Extend();
    if (buffer_->Size() < bytes)
        buffer_->Ensure(bytes);
    data_ = buffer_->Data();
    size_ = buffer_->Size();
}

StringOutput::StringOutput()
{
    Update();
}

StringOutput::~StringOutput() = default;

void StringOutput::Reserve(std::size_t bytes, bool exact)
{
    // resize keeps the written bytes but may move them, so data_ is read again.
    block_.resize(exact ? bytes : std::max(bytes, block_.size() * 2));
    data_ = reinterpret_cast<unsigned char*>(block_.data());
    size_ = block_.size();
}

std::string StringOutput::Take(std::size_t count)
{
    if (count > Capacity())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Filter::StringOutput::Take", 104);
    // Cut to the written length first, then moved out without a copy; the output is left empty and
    // can grow again.
    block_.resize(count);
    std::string result = std::move(block_);
    block_.clear();
    data_ = nullptr;
    size_ = 0;
    Update();
    return result;
}

HeapOutput::HeapOutput(std::size_t initial)
{
    initial = std::min(std::max<std::size_t>(initial, 1), OutputLimit());
    block_ = std::make_unique_for_overwrite<unsigned char[]>(initial);
    data_ = block_.get();
    size_ = initial;
    Update();
}

HeapOutput::~HeapOutput() = default;

void HeapOutput::Reserve(std::size_t bytes, bool)
{
    auto block = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    // Copying size_ bytes fits because Ensure and Grow call this only for more than the present
    // size.
    std::memcpy(block.get(), block_.get(), size_);
    block_ = std::move(block);
    data_ = block_.get();
    size_ = bytes;
}

} // namespace Zorvane::Folian::COS::Filter
