#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/cos/Stream.h"
#include "folian/dal/cmaps/BasicCMap.h"
#include "folian/dal/cmaps/CMapIndex.h"

namespace Zorvane::Folian::DAL::Helpers {

// The Encoding of a composite font: splits shown bytes into codes, maps
// codes to CIDs and back, and carries the writing mode and the character
// collection of its text. Lookups take the first match in text order:
// character entries, then CID ranges, then notdef ranges, then the code
// space, in this CMap and then down the chain of used CMaps.
class EncodingCMap : public BasicCMap {
public:
    EncodingCMap() = default;

    // Reads CMap text: the code space, cidchar, cidrange and notdefrange
    // sections, CIDSystemInfo, WMode and "usecmap" (which loads the
    // predefined CMap it names). Any failure passes on with a frame
    // "Folian::ERR_PDF_RESOURCE_DAMAGED".
    void Load(const IO::StreamPtr& stream);
    // "Identity-H" and "Identity-V" are built in; other names are files of
    // the "CMaps" resource folder. An empty name raises
    // "Folian::ERR_WRONG_PARAM", one found nowhere
    // "Folian::ERR_OBJECT_NOT_FOUND".
    void LoadStandard(const std::string& name);

    // The byte length of the code at the start of the bytes. An empty code
    // raises "Folian::ERR_WRONG_PARAM", bytes that nothing in the chain
    // holds "Folian::ERR_OBJECT_NOT_FOUND".
    std::size_t GetCharCodeSize(std::string_view code) const;
    // The CID and length of the code at the start of the bytes. A code in a
    // code-space range but unmapped raises "Folian::ERR_CANNOT_MAP_CHARACTER"
    // with length set to the range's code length; so does a code that the
    // chain does not hold at all.
    void CharCode2CID(std::string_view code, std::size_t& length, std::uint32_t& cid) const;
    // A code that maps to the CID. CID 0 raises "Folian::ERR_WRONG_PARAM",
    // a CID nothing maps to "Folian::ERR_CANNOT_MAP_CHARACTER".
    void CID2CharCode(std::uint32_t cid, std::string& code) const;

    void SetUsedCMap(std::shared_ptr<EncodingCMap> used) { used_ = std::move(used); }
    const std::shared_ptr<EncodingCMap>& GetUsedCMap() const { return used_; }
    bool IsHorizontal() const { return horizontal_; }

private:
    class Handler;

    void LoadChain(const IO::StreamPtr& stream, std::vector<std::string> visited);
    void LoadText(const IO::StreamPtr& stream);
    void BuildIndexes();

    bool horizontal_ = true;
    std::vector<CIDChar> cidChars_;
    std::vector<CIDRange> cidRanges_;
    std::vector<CIDRange> notdefRanges_;
    std::shared_ptr<EncodingCMap> used_;
    std::optional<std::string> pendingUse_;
    CodeIndex charIndex_;
    RangeIndex rangeIndex_;
    RangeIndex notdefIndex_;
    RangeIndex codeSpaceIndex_;
};

} // namespace Zorvane::Folian::DAL::Helpers
