/*
 * Reads CMap text into lists of code spaces, CID characters, CID ranges and notdef ranges, and
 * maps codes to CIDs and back. Load and LoadStandard both go through LoadChain, which reads the
 * map's own text and then each CMap named by "usecmap" into a linked map. Handler receives the
 * parsed entries and fills the lists; the indexes are then built over them and hold positions in
 * them, so a change to a list calls for a rebuild. Lookups search a map completely before they
 * move on to the one it uses.
 */
#include "folian/dal/cmaps/EncodingCMap.h"

#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/cos/Reader.h"
#include "folian/dal/cmaps/CMapText.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

// The two Identity CMaps are built in and need no resource file. An empty stream means that the
// name was not found; the callers raise for it.
IO::StreamPtr OpenStandard(const std::string& name)
{
    return name == "Identity-H" || name == "Identity-V" ? Detail::OpenBuiltInCMap(name)
                                                        : Detail::OpenPredefinedCMap(name);
}

} // namespace

// Passes what the text reader finds into the map being loaded. It lives for one LoadText call and
// keeps only a reference to the map.
class EncodingCMap::Handler : public Detail::CMapTextHandler {
public:
    explicit Handler(EncodingCMap& map) : map_(map) {}

    // The bfchar and bfrange sections map codes to Unicode, for which an encoding map has no
    // lists.
    bool Reads(Detail::Section section) const override
    {
        return section != Detail::Section::BFChar && section != Detail::Section::BFRange;
    }
    void OnCodeSpace(std::string low, std::string high) override
    {
        map_.codeSpace_.emplace_back(std::move(low), std::move(high));
    }
    void OnCIDChar(std::string code, std::uint32_t cid) override { map_.cidChars_.emplace_back(std::move(code), cid); }
    void OnCIDRange(std::string low, std::string high, std::uint32_t cid) override
    {
        map_.cidRanges_.emplace_back(std::move(low), std::move(high), cid);
    }
    void OnNotdefRange(std::string low, std::string high, std::uint32_t cid) override
    {
        map_.notdefRanges_.emplace_back(std::move(low), std::move(high), cid);
    }
    // Only notes the name and puts an empty map in place; LoadChain opens and reads the CMap
    // later. The two members are set together, so a pending name comes with a map to load into.
    void OnUseCMap(const std::string& name) override
    {
        map_.used_ = std::make_shared<EncodingCMap>();
        map_.pendingUse_ = name;
    }
    // Both entries stand outside the sections. Each reader continues from the current position and
    // consumes the value that follows the key.
    void OnTopLevel(const COS::Object& token, COS::Reader& reader) override
    {
        if (token.IsName() && token.Text == "CIDSystemInfo")
            ReadSystemInfo(reader);
        else if (Detail::TokenText(token) == "WMode")
            ReadWMode(reader);
    }

private:
    // A key followed by its value: Registry and Ordering take a string,
    // Supplement a number; a value of another kind is ignored.
    void TakeEntry(const std::string& key, const COS::Object& value)
    {
        if (key == "Registry" && value.IsString())
            map_.registry_ = value.Text;
        else if (key == "Ordering" && value.IsString())
            map_.ordering_ = value.Text;
        else if (std::int64_t number = 0; key == "Supplement" && value.IsNumber() && value.TryToInt(number))
            map_.supplement_ = static_cast<std::int32_t>(number);
    }

    void ReadSystemInfo(COS::Reader& reader)
    {
        const std::int64_t position = reader.GetStreamPos();
        const COS::ObjectPtr first = reader.Read();
        // Generated PDFs mostly write the dictionary as one object; it is
        // read as such. Only the resource form "3 dict dup begin ... end"
        // is read token by token up to "end".
        if (first->IsDictionary()) {
            for (const COS::Dictionary::Entry& entry : first->Entries)
                TakeEntry(entry.Key, *entry.Value);
            return;
        }
        // Neither form of the dictionary follows, so the token is given back and read again at top
        // level; a section opener in this place is not lost.
        if (!first->IsNumber()) {
            reader.SetStreamPos(position);
            return;
        }
        // For "/Registry (Adobe) def" the key and its string are taken as a pair and "def" is
        // passed over, as are "dict", "dup" and "begin" before it.
        for (;;) {
            const std::int64_t before = reader.GetStreamPos();
            const COS::ObjectPtr token = reader.Read();
            const std::string& text = Detail::TokenText(*token);
            if (text == "end")
                return;
            // A producer that leaves out the "end" (pdf.js bug 920426) would
            // have every section skipped and the text fail; the skipping
            // stops at "endcmap" or a section opener, which are read again
            // as top-level tokens.
            if (text == "endcmap" || text == "begincodespacerange" || text == "begincidchar" ||
                text == "begincidrange" || text == "beginnotdefrange") {
                reader.SetStreamPos(before);
                return;
            }
            if (token->IsName() &&
                (token->Text == "Registry" || token->Text == "Ordering" || token->Text == "Supplement")) {
                const COS::ObjectPtr value = reader.Read();
                TakeEntry(token->Text, *value);
            }
        }
    }

    // 0 means horizontal and any other integer vertical; a value that is not a number leaves the
    // mode as it was.
    void ReadWMode(COS::Reader& reader)
    {
        const COS::ObjectPtr value = reader.Read();
        if (std::int64_t number = 0; value->IsNumber() && value->TryToInt(number))
            map_.horizontal_ = number == 0;
    }

    EncodingCMap& map_;
};

void EncodingCMap::Load(const IO::StreamPtr& stream) { LoadChain(stream, {}); }

void EncodingCMap::LoadStandard(const std::string& name)
{
    if (name.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::EncodingCMap::LoadStandard", 123);
    IO::StreamPtr stream = OpenStandard(name);
    // Raised before LoadChain is entered, so ERR_OBJECT_NOT_FOUND stays the last error and a
    // caller can tell an unknown name from a damaged CMap.
    if (!stream)
        Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::DAL::Helpers::EncodingCMap::LoadStandard", 126);
    // The map's own name counts as visited, so a chain that leads back to it is recognised.
    LoadChain(stream, {name});
}

void EncodingCMap::LoadChain(const IO::StreamPtr& stream, std::vector<std::string> visited)
{
    try {
        Detail::UsedChain chain(std::move(visited));
        LoadText(stream);
        // The used CMaps one after the other, not by recursion.
        for (EncodingCMap* current = this; current->pendingUse_; current = current->used_.get()) {
            // The name is taken out and cleared before the load, so a failure further on does not
            // leave it pending.
            const std::string name = std::move(*current->pendingUse_);
            current->pendingUse_.reset();
            chain.Enter(name, "Zorvane::Folian::DAL::Helpers::EncodingCMap::Load", 139);
            IO::StreamPtr next = OpenStandard(name);
            if (!next)
                Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::DAL::Helpers::EncodingCMap::LoadStandard", 142);
            current->used_->LoadText(next);
        }
    } catch (Quelm::Errors& errors) {
        // A used CMap that is not found also ends here, with the damaged-resource error added
        // after the original one. The errors are caught by reference, so the rethrow carries the
        // addition along.
        errors.Add(MakeErrorData(ERR_PDF_RESOURCE_DAMAGED), "Zorvane::Folian::DAL::Helpers::EncodingCMap::Load", 146);
        throw;
    }
}

// Empties the lists first, so a second load does not add to the entries of the first.
void EncodingCMap::LoadText(const IO::StreamPtr& stream)
{
    codeSpace_.clear();
    cidChars_.clear();
    cidRanges_.clear();
    notdefRanges_.clear();
    pendingUse_.reset();
    Handler handler(*this);
    try {
        Detail::ReadCMapText(stream, 0, true, handler);
    } catch (const Quelm::Errors&) {
        // The text may fail after some entries were stored or the old ones cleared. The indexes
        // are rebuilt even then, because positions from an earlier load could point past the end
        // of the lists.
        BuildIndexes();
        throw;
    }
    BuildIndexes();
}

void EncodingCMap::BuildIndexes()
{
    charIndex_.BuildOver(cidChars_);
    rangeIndex_.BuildOver(cidRanges_);
    notdefIndex_.BuildOver(notdefRanges_);
    codeSpaceIndex_.BuildOver(codeSpace_);
}

// The code may be followed by more text; the size comes from the entry that matches its beginning.
// Single characters are tried first, then CID ranges, notdef ranges and code spaces, and only then
// the used map.
std::size_t EncodingCMap::GetCharCodeSize(std::string_view code) const
{
    if (code.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::EncodingCMap::GetCharCodeSize", 193);
    const auto* bytes = reinterpret_cast<const unsigned char*>(code.data());
    const std::size_t size = code.size();
    for (const EncodingCMap* map = this; map; map = map->used_.get()) {
        std::size_t i = map->charIndex_.Find(bytes, size, 0);
        if (i != kNoEntry)
            return map->cidChars_[i].GetCode().size();
        i = map->rangeIndex_.Find(bytes, size);
        if (i != kNoEntry)
            return map->cidRanges_[i].GetCodeSize();
        i = map->notdefIndex_.Find(bytes, size);
        if (i != kNoEntry)
            return map->notdefRanges_[i].GetCodeSize();
        i = map->codeSpaceIndex_.Find(bytes, size);
        if (i != kNoEntry)
            return map->codeSpace_[i].GetCodeSize();
    }
    Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::DAL::Helpers::EncodingCMap::GetCharCodeSize", 210);
}

// Searches in the same order as GetCharCodeSize, so both find the same length for a code.
void EncodingCMap::CharCode2CID(std::string_view code, std::size_t& length, std::uint32_t& cid) const
{
    if (code.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::EncodingCMap::CharCode2CID", 216);
    const auto* bytes = reinterpret_cast<const unsigned char*>(code.data());
    const std::size_t size = code.size();
    for (const EncodingCMap* map = this; map; map = map->used_.get()) {
        std::size_t i = map->charIndex_.Find(bytes, size, 0);
        if (i != kNoEntry) {
            const CIDChar& entry = map->cidChars_[i];
            length = entry.GetCode().size();
            cid = entry.GetCID();
            return;
        }
        i = map->rangeIndex_.Find(bytes, size);
        if (i != kNoEntry) {
            const CIDRange& range = map->cidRanges_[i];
            length = range.GetCodeSize();
            cid = range.CharCode2CID(bytes);
            return;
        }
        i = map->notdefIndex_.Find(bytes, size);
        if (i != kNoEntry) {
            const CIDRange& range = map->notdefRanges_[i];
            length = range.GetCodeSize();
            cid = range.CharCode2CID(bytes);
            return;
        }
        i = map->codeSpaceIndex_.Find(bytes, size);
        if (i != kNoEntry) {
            // The length is set before raising, so that the caller can skip the unmapped code.
            // With a code space of <80> to <FF> and no entry for 0x81, the length is 1. The used
            // map is not asked, since this map's code space claims the code.
            length = map->codeSpace_[i].GetCodeSize();
            Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::EncodingCMap::CharCode2CID", 244);
        }
    }
    // No map knows the code, and length and cid keep the caller's values; a caller that steps by
    // length should set it to 0 beforehand.
    Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::EncodingCMap::CharCode2CID", 247);
}

// Walks the lists from the front, because the indexes are searched by code and not by CID. The
// first match wins, and CID 0 is refused.
void EncodingCMap::CID2CharCode(std::uint32_t cid, std::string& code) const
{
    if (cid == 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::EncodingCMap::CID2CharCode", 253);
    for (const EncodingCMap* map = this; map; map = map->used_.get()) {
        for (const CIDChar& entry : map->cidChars_) {
            if (entry.GetCID() == cid) {
                code = entry.GetCode();
                return;
            }
        }
        for (const std::vector<CIDRange>* list : {&map->cidRanges_, &map->notdefRanges_}) {
            for (const CIDRange& range : *list) {
                if (range.GetFirstCID() <= cid && cid <= range.GetLastCID()) {
                    code = range.GetLow();
                    // For a range from <80> with first CID 1000, CID 1001 has the offset 1 and
                    // gives the code <81>.
                    Adjust(code, cid - range.GetFirstCID());
                    return;
                }
            }
        }
    }
    Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::EncodingCMap::CID2CharCode", 271);
}

} // namespace Zorvane::Folian::DAL::Helpers
