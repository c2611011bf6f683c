#include "folian/filters/FlateFilter.h"

#include <algorithm>

#include "folian/cos/Object.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/FlateCodec.h"
#include "quelm/LargeBlocks.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

namespace {

const unsigned char* Bytes(const std::string& data) { return reinterpret_cast<const unsigned char*>(data.data()); }

// Below this the scratch buffer, warm from earlier decodes, is cheaper than
// a string of its own.
constexpr std::size_t kOwnBlockSize = std::size_t(1) << 20;

struct BeyondExpected {};

// A string of its own reserved at the expected size, grown inside that room
// (its pages touched only as it grows over them); output beyond the expected
// size leaves by BeyondExpected.
class ExpectedOutput final : public FilterOutput {
public:
    explicit ExpectedOutput(std::size_t expected) : expected_(expected)
    {
        block_.reserve(expected);
        Quelm::AdviseHugePages(block_.data(), block_.capacity());
        Update();
    }

    std::string Take(std::size_t count)
    {
        block_.resize(count);
        // Far less than expected (a stream cut short): the room goes back.
        if (block_.capacity() / 2 > count)
            block_.shrink_to_fit();
        return std::move(block_);
    }

private:
    void Reserve(std::size_t bytes, bool) override
    {
        if (block_.size() >= expected_)
            throw BeyondExpected{};
        block_.resize(std::min(std::max(bytes, block_.size() * 2), expected_));
        data_ = reinterpret_cast<unsigned char*>(block_.data());
        size_ = block_.size();
    }

    std::string block_;
    std::size_t expected_;
};

// Room reserved for a large stream of unknown size (a page's content) as a
// multiple of its encoded size; the room's pages are touched only as the
// output reaches them.
constexpr std::size_t kGuessedRatio = 8;
// How far the output grows inside that room at a time.
constexpr std::size_t kRoomStep = std::size_t(1) << 20;

// A string of its own for output of unknown size: reserved at a guess and
// grown as a string grows past it. Output beyond the scratch buffer's
// ceiling leaves by BeyondExpected, so that the scratch buffer's way gives
// its own error.
class GuessedOutput final : public FilterOutput {
public:
    GuessedOutput(std::size_t guess, std::size_t ceiling) : ceiling_(ceiling)
    {
        block_.reserve(std::min(guess, ceiling));
        Quelm::AdviseHugePages(block_.data(), block_.capacity());
        Update();
    }

    std::string Take(std::size_t count)
    {
        // The room never written was never touched: no copy to give it back.
        block_.resize(count);
        return std::move(block_);
    }

private:
    void Reserve(std::size_t bytes, bool exact) override
    {
        // Up to the size the doubling has reached, the string grows a step
        // at a time: it zeroes what it grows over, and a doubling can touch
        // up to twice the pages the output needs. The doubled size alone
        // decides when to leave and how far past the room to grow.
        if (!exact && block_.size() < doubled_) {
            Resize(std::min(block_.size() + kRoomStep, doubled_));
            return;
        }
        if (bytes > ceiling_)
            throw BeyondExpected{};
        std::size_t size = exact ? bytes : std::max(bytes, block_.size() * 2);
        // Within the room the doubling stops at its end.
        if (bytes <= block_.capacity())
            size = std::min(size, block_.capacity());
        doubled_ = std::min(size, ceiling_);
        if (!exact && doubled_ <= block_.capacity())
            Resize(std::min(block_.size() + kRoomStep, doubled_));
        else
            Resize(doubled_);
    }

    void Resize(std::size_t size)
    {
        block_.resize(size);
        data_ = reinterpret_cast<unsigned char*>(block_.data());
        size_ = block_.size();
    }

    std::string block_;
    std::size_t ceiling_;
    std::size_t doubled_ = 0;
};

} // namespace

void FlateEncode(std::string& data)
{
    ScratchOutput out;
    const std::size_t written = Deflate(Bytes(data), data.size(), out);
    data.assign(reinterpret_cast<const char*>(out.Data()), written);
}

void FlateDecode(std::string& data) { FlateDecode(data, data); }

void FlateDecode(const std::string& input, std::string& output, std::size_t expected)
{
    if (input.empty()) {
        output.clear();
        return;
    }
    // An expected size worth a string of its own: inflated straight into
    // it, not into the scratch buffer and then copied (for an image's
    // samples, two blocks of them held and touched at once). Within the
    // limits the scratch buffer has, and when the guess proves short, the
    // scratch buffer's way runs after all, with its limits.
    const Quelm::Limits& limits = Quelm::GetLimits();
    if (expected >= kOwnBlockSize && expected <= limits.streamDecodedSize && expected <= limits.scratchBufferCeiling) {
        try {
            ExpectedOutput out(expected);
            const std::size_t written = Inflate(Bytes(input), input.size(), out);
            output = out.Take(written);
            return;
        } catch (const BeyondExpected&) {
        }
    }
    // Unknown and large: inflated into a string of its own as well, not
    // into the scratch buffer (grown and touched afresh for such a stream)
    // and then copied.
    if (expected == 0 && input.size() >= kOwnBlockSize / kGuessedRatio) {
        try {
            const std::size_t ceiling = static_cast<std::size_t>(
                std::min<std::uint64_t>(limits.scratchBufferCeiling, SIZE_MAX / kGuessedRatio));
            GuessedOutput out(input.size() * kGuessedRatio, ceiling);
            const std::size_t written = Inflate(Bytes(input), input.size(), out);
            output = out.Take(written);
            return;
        } catch (const BeyondExpected&) {
        } catch (const std::bad_alloc&) {
        }
    }
    ScratchOutput out;
    const std::size_t written = Inflate(Bytes(input), input.size(), out);
    output.assign(reinterpret_cast<const char*>(out.Data()), written);
}

void PredictorDecode(std::string& data, const ObjectPtr& params, DocPtr doc)
{
    if (!params)
        return;
    PredictorParams values;
    values.Predictor = GetIntParam(params, "Predictor", 1, doc);
    if (values.Predictor == 1)
        return;
    // The predictor is judged before the other entries are read.
    CheckPredictorParams(values);
    values.Colors = GetIntParam(params, "Colors", 1, doc);
    values.BitsPerComponent = GetIntParam(params, "BitsPerComponent", 8, doc);
    values.Columns = GetIntParam(params, "Columns", 1, doc);
    CheckPredictorParams(values);
    data.resize(UndoPredictor(reinterpret_cast<unsigned char*>(data.data()), data.size(), values));
}

} // namespace Zorvane::Folian::COS::Filter
