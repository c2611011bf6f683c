/*
 * Loads CMap text into lists of single mappings, ranges and code-space ranges, and answers lookups
 * in both directions. Handler receives the parsed records and appends them to the map; once a text
 * has been read, BuildIndexes makes the lists searchable by code. A text that names another CMap
 * only leaves that name in pendingUse_, and LoadChain works through such names one map at a time,
 * linking the maps by used_. CID2Unicode goes through the indexes and Unicode2CID scans the lists,
 * both moving along the used_ links until something matches.
 */
#include "folian/dal/cmaps/CIDToUnicodeCMap.h"

#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/dal/cmaps/CMapText.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

IO::StreamPtr OpenStandard(const std::string& name)
{
    // The result may be null, which both callers turn into ERR_OBJECT_NOT_FOUND.
    return name == "Adobe-Identity-UCS2" ? Detail::OpenBuiltInCMap(name) : Detail::OpenPredefinedCMap(name);
}

} // namespace

class CIDToUnicodeCMap::Handler : public Detail::CMapTextHandler {
public:
    explicit Handler(CIDToUnicodeCMap& map) : map_(map) {}

    bool Reads(Detail::Section section) const override
    {
        return section == Detail::Section::CodeSpace || section == Detail::Section::BFChar ||
               section == Detail::Section::BFRange;
    }
    void OnCodeSpace(std::string low, std::string high) override
    {
        map_.codeSpace_.emplace_back(std::move(low), std::move(high));
    }
    void OnBFChar(std::string code, const std::string& destination) override
    {
        map_.bfChars_.emplace_back(std::move(code), destination);
    }
    void OnBFRange(std::string low, std::string high, const std::string& destination) override
    {
        map_.bfRanges_.emplace_back(std::move(low), std::move(high), destination);
    }
    void OnUseCMap(const std::string& name) override
    {
        // Only an empty map and the name are set here, always together, so LoadChain may
        // dereference used_ wherever pendingUse_ is set. The text itself is read after the current
        // one has ended.
        map_.used_ = std::make_shared<CIDToUnicodeCMap>();
        map_.pendingUse_ = name;
    }

private:
    CIDToUnicodeCMap& map_;
};

void CIDToUnicodeCMap::Load(const IO::StreamPtr& stream) { LoadChain(stream, {}); }

void CIDToUnicodeCMap::LoadStandard(const std::string& name)
{
    if (name.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CIDToUnicodeCMap::LoadStandard", 55);
    IO::StreamPtr stream = OpenStandard(name);
    if (!stream)
        Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::DAL::Helpers::CIDToUnicodeCMap::LoadStandard", 58);
    // The chain starts with this name already in it, whereas Load has no name to give and starts
    // with none.
    LoadChain(stream, {name});
}

void CIDToUnicodeCMap::LoadChain(const IO::StreamPtr& stream, std::vector<std::string> visited)
{
    try {
        Detail::UsedChain chain(std::move(visited));
        LoadText(stream);
        // The used CMaps one after the other, not by recursion.
        for (CIDToUnicodeCMap* current = this; current->pendingUse_; current = current->used_.get()) {
            // The name is moved out first, because reset() destroys the string held in
            // pendingUse_.
            const std::string name = std::move(*current->pendingUse_);
            current->pendingUse_.reset();
            chain.Enter(name, "Zorvane::Folian::DAL::Helpers::CIDToUnicodeCMap::Load", 71);
            IO::StreamPtr next = OpenStandard(name);
            if (!next)
                Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::DAL::Helpers::CIDToUnicodeCMap::LoadStandard", 74);
            current->used_->LoadText(next);
        }
    } catch (Quelm::Errors& errors) {
        errors.Add(MakeErrorData(ERR_PDF_RESOURCE_DAMAGED), "Zorvane::Folian::DAL::Helpers::CIDToUnicodeCMap::Load",
                   78);
        // Rethrows the same object, caught by reference, so the frame added above travels with it.
        throw;
    }
}

void CIDToUnicodeCMap::LoadText(const IO::StreamPtr& stream)
{
    codeSpace_.clear();
    bfChars_.clear();
    bfRanges_.clear();
    pendingUse_.reset();
    Handler handler(*this);
    try {
        Detail::ReadCMapText(stream, 0, true, handler);
    } catch (const Quelm::Errors&) {
        // The lists were cleared and perhaps partly refilled before the failure; without this the
        // indexes would still describe the earlier contents.
        BuildIndexes();
        throw;
    }
    BuildIndexes();
}

void CIDToUnicodeCMap::BuildIndexes()
{
    // Find returns positions in these lists, so this has to run again after any change to them.
    charIndex_.BuildOver(bfChars_);
    rangeIndex_.BuildOver(bfRanges_);
    codeSpaceIndex_.BuildOver(codeSpace_);
}

void CIDToUnicodeCMap::CID2Unicode(std::uint32_t cid, Quelm::WString& text) const
{
    text.clear();
    // The CID becomes a big-endian code: 0x1234 gives the bytes 12 34, and 0x12345 gives 23 45.
    const unsigned char code[2] = {static_cast<unsigned char>((cid >> 8) & 0xFF),
                                   static_cast<unsigned char>(cid & 0xFF)};
    for (const CIDToUnicodeCMap* map = this; map; map = map->used_.get()) {
        // Single mappings are asked before ranges, so within one map a bfchar entry wins over a
        // range that holds the same code.
        std::size_t i = map->charIndex_.Find(code, 2, 2);
        if (i != kNoEntry) {
            text = map->bfChars_[i].GetDestination();
            return;
        }
        i = map->rangeIndex_.Find(code, 2);
        if (i != kNoEntry) {
            map->bfRanges_[i].CharCode2Unicode(code, text);
            return;
        }
        // A code inside this map's code space that has no mapping ends the search; the used CMap
        // is not asked for it.
        if (map->codeSpaceIndex_.Find(code, 2) != kNoEntry)
            Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::CIDToUnicodeCMap::CID2Unicode", 135);
    }
    Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::CIDToUnicodeCMap::CID2Unicode", 137);
}

void CIDToUnicodeCMap::Unicode2CID(std::u16string_view text, std::size_t& units, std::uint32_t& cid) const
{
    // Both outputs are cleared first, so they are 0 whenever this raises.
    cid = 0;
    units = 0;
    if (text.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CIDToUnicodeCMap::Unicode2CID", 145);
    std::string code;
    bool found = false;
    for (const CIDToUnicodeCMap* map = this; map && !found; map = map->used_.get()) {
        // The first match in list order wins, not the longest: if "f" is listed before "fi", the
        // text "fi" yields the code of "f" and units 1.
        for (const BFChar& entry : map->bfChars_) {
            const Quelm::WString& destination = entry.GetDestination();
            // substr cuts its count to what is left, so a text shorter than the destination
            // compares unequal and does not throw.
            if (text.substr(0, destination.size()) == destination) {
                code = entry.GetCode();
                units = destination.size();
                found = true;
                break;
            }
        }
        if (found)
            break;
        for (const BFRange& range : map->bfRanges_) {
            if (range.ContainsUnicode(text)) {
                range.Unicode2CharCode(text, code);
                units = range.GetDestination().size();
                found = true;
                break;
            }
        }
    }
    if (!found)
        Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::CIDToUnicodeCMap::Unicode2CID", 170);
    // The casts keep bytes from 0x80 up positive. The code 12 34 gives 18 * 256 + 52 = 4660.
    const unsigned high = static_cast<unsigned char>(code[0]);
    const unsigned low = code.size() > 1 ? static_cast<unsigned char>(code[1]) : 0u;
    cid = high * 256u + low;
}

} // namespace Zorvane::Folian::DAL::Helpers
