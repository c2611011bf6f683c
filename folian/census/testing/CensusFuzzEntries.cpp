#include "folian/census/testing/CensusFuzzEntries.h"

#include <iterator>
#include <memory>
#include <ostream>

#include "folian/census/Census.h"
#include "folian/cos/MemBuffer.h"
#include "folian/cos/testing/CosFuzzEntries.h"
#include "folian/testing/FuzzLimits.h"

namespace Zorvane::Folian::Census::Testing {

namespace {

const FuzzEntry kEntries[] = {
    {"typed_walk", FuzzTypedWalk},
};

} // namespace

void FuzzTypedWalk(const std::uint8_t* data, std::size_t size)
{
    if (size > COS::Testing::kFuzzInputCap)
        return;
    Folian::Testing::FuzzLimits limits;
    // The result line and the notes are of no interest here: a stream
    // without a buffer takes them and keeps nothing.
    std::ostream discard(nullptr);
    WalkCensus([&] { return std::make_shared<IO::ConstMemBuffer>(data, static_cast<std::int64_t>(size)); }, "",
               false, discard, discard);
}

const FuzzEntry* CensusFuzzEntriesBegin() { return std::begin(kEntries); }
const FuzzEntry* CensusFuzzEntriesEnd() { return std::end(kEntries); }

} // namespace Zorvane::Folian::Census::Testing
