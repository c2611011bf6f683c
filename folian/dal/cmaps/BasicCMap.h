#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/dal/cmaps/CMapRecords.h"

namespace Zorvane::Folian::DAL::Helpers {

// What the three CMap classes share: the code-space ranges in text order
// and the character collection (only EncodingCMap reads it from its text).
// A CMap does not change after it has been loaded, apart from its used
// CMap, which the factories may set right after loading; loaded CMaps may
// be read from any thread.
class BasicCMap {
public:
    BasicCMap() = default;
    virtual ~BasicCMap();
    BasicCMap(const BasicCMap&) = delete;
    BasicCMap& operator=(const BasicCMap&) = delete;

    const std::vector<CSRange>& GetCodeSpaceRanges() const { return codeSpace_; }
    const std::string& GetRegistry() const { return registry_; }
    const std::string& GetOrdering() const { return ordering_; }
    std::int32_t GetSupplement() const { return supplement_; }

protected:
    std::vector<CSRange> codeSpace_;
    std::string registry_;
    std::string ordering_;
    std::int32_t supplement_ = 0;
};

} // namespace Zorvane::Folian::DAL::Helpers
