#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folian/cos/Stream.h"
#include "folian/dal/cmaps/BasicCMap.h"
#include "folian/dal/cmaps/CMapIndex.h"

namespace Zorvane::Folian::DAL::Helpers {

// Character codes of a font to Unicode text and back, from a ToUnicode
// stream or a predefined CMap. Lookups take the first match in text order:
// character entries before ranges whatever their order in the text.
class ToUnicodeCMap : public BasicCMap {
public:
    ToUnicodeCMap() = default;

    // Reads CMap text, with "usecmap" loading the predefined CMap it names
    // as the used CMap. Any failure (the reader, a record, the used CMap, a
    // text without "endcmap") makes it read the stream again with
    // LoadDamaged, whose failure passes on. A code-space entry whose high
    // byte lies below its low byte is skipped; an entry with an empty
    // destination maps its codes to no text.
    void Load(const IO::StreamPtr& stream);
    // The recovery reading: from the first section opener on, "usecmap"
    // ignored, nothing skipped. Failures end with a frame
    // "Folian::ERR_PDF_RESOURCE_DAMAGED".
    void LoadDamaged(const IO::StreamPtr& stream);
    // "Adobe-Identity-UCS2" is built in; other names are files of the
    // "CMaps" resource folder. An empty name raises
    // "Folian::ERR_WRONG_PARAM", one found nowhere
    // "Folian::ERR_OBJECT_NOT_FOUND".
    void LoadStandard(const std::string& name);

    // The Unicode text of the code at the start of the bytes. length 0 lets
    // the CMap choose; another length restricts the character entries to
    // codes of that length. On return length holds the mapped code's
    // length. A code in a code-space range but unmapped raises
    // "Folian::ERR_CANNOT_MAP_CHARACTER" with length set to the range's code
    // length (the used CMap is not asked then); so does a code outside the
    // code space of the whole chain, with length unchanged. A code of an
    // entry with an empty destination gives an empty text.
    void CharCode2Unicode(std::string_view code, std::size_t& length, Quelm::WString& result) const;
    // The code that gives the text at its start; units is the number of
    // UTF-16 units used. No match in the chain raises
    // "Folian::ERR_CANNOT_MAP_CHARACTER".
    void Unicode2CharCode(std::u16string_view text, std::size_t& units, std::string& code) const;

    void SetUsedCMap(std::shared_ptr<ToUnicodeCMap> used) { used_ = std::move(used); }
    const std::shared_ptr<ToUnicodeCMap>& GetUsedCMap() const { return used_; }
    const std::vector<BFChar>& GetBFChars() const { return bfChars_; }
    const std::vector<BFRange>& GetBFRanges() const { return bfRanges_; }

private:
    class Handler;

    // Reads this map's own text (with the recovery reading on failure);
    // the used CMap it names is left pending.
    void LoadText(const IO::StreamPtr& stream);
    void LoadChain(const IO::StreamPtr& stream, std::vector<std::string> visited);
    void Reset();
    void BuildIndexes();

    std::vector<BFChar> bfChars_;
    std::vector<BFRange> bfRanges_;
    // The codes of entries with an empty destination.
    std::vector<CSRange> silent_;
    std::shared_ptr<ToUnicodeCMap> used_;
    std::optional<std::string> pendingUse_;
    CodeIndex charIndex_;
    RangeIndex rangeIndex_;
    RangeIndex codeSpaceIndex_;
    RangeIndex silentIndex_;
};

} // namespace Zorvane::Folian::DAL::Helpers
