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

// CIDs to Unicode text and back for composite fonts; its codes are CIDs as
// two-byte big-endian strings. Loaded from a predefined CMap such as
// Adobe-Japan1-UCS2, or the built-in "Adobe-Identity-UCS2".
class CIDToUnicodeCMap : public BasicCMap {
public:
    CIDToUnicodeCMap() = default;

    // Reads CMap text; "usecmap" loads the predefined CMap it names. There
    // is no recovery reading: any failure passes on with a frame
    // "Folian::ERR_PDF_RESOURCE_DAMAGED".
    void Load(const IO::StreamPtr& stream);
    // An empty name raises "Folian::ERR_WRONG_PARAM", one neither built in
    // nor in the resource folder "Folian::ERR_OBJECT_NOT_FOUND".
    void LoadStandard(const std::string& name);

    // The text of a CID (bits above 15 dropped). A CID in a code-space range
    // but unmapped, or in none of the whole chain, raises
    // "Folian::ERR_CANNOT_MAP_CHARACTER".
    void CID2Unicode(std::uint32_t cid, Quelm::WString& text) const;
    // The CID of the text at its start and the units used; no match in the
    // chain raises "Folian::ERR_CANNOT_MAP_CHARACTER".
    void Unicode2CID(std::u16string_view text, std::size_t& units, std::uint32_t& cid) const;

    void SetUsedCMap(std::shared_ptr<CIDToUnicodeCMap> used) { used_ = std::move(used); }
    const std::shared_ptr<CIDToUnicodeCMap>& GetUsedCMap() const { return used_; }

private:
    class Handler;

    void LoadChain(const IO::StreamPtr& stream, std::vector<std::string> visited);
    void LoadText(const IO::StreamPtr& stream);
    void BuildIndexes();

    std::vector<BFChar> bfChars_;
    std::vector<BFRange> bfRanges_;
    std::shared_ptr<CIDToUnicodeCMap> used_;
    std::optional<std::string> pendingUse_;
    CodeIndex charIndex_;
    RangeIndex rangeIndex_;
    RangeIndex codeSpaceIndex_;
};

} // namespace Zorvane::Folian::DAL::Helpers
