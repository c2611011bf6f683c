/*
 * Turns ToUnicode CMap text into tables and answers lookups from codes to text and back. LoadChain
 * reads the first text, then the maps named by "usecmap"; LoadText fills one map through a Handler
 * and falls back to LoadDamaged when the regular reading fails. Both rebuild the indexes after
 * filling the tables, since lookups use index results as positions in those tables. A lookup
 * searches one map completely before it moves on to that map's used_.
 */
#include "folian/dal/cmaps/ToUnicodeCMap.h"

#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/dal/cmaps/CMapText.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

const char kBuiltIn[] = "Adobe-Identity-UCS2";

IO::StreamPtr OpenStandard(const std::string& name)
{
    return name == kBuiltIn ? Detail::OpenBuiltInCMap(name) : Detail::OpenPredefinedCMap(name);
}

} // namespace

// Stores parsed entries in the tables of the map. With recovering set, the leniency for reversed
// and empty entries is off, and they go straight to the entry constructors.
class ToUnicodeCMap::Handler : public Detail::CMapTextHandler {
public:
    Handler(ToUnicodeCMap& map, bool recovering) : map_(map), recovering_(recovering) {}

    bool Reads(Detail::Section section) const override
    {
        return section == Detail::Section::CodeSpace || section == Detail::Section::BFChar ||
               section == Detail::Section::BFRange;
    }
    void OnCodeSpace(std::string low, std::string high) override
    {
        // Producers write reversed code-space entries now and then; the
        // regular reading passes over them, the recovery reading does not.
        if (!recovering_ && !low.empty() && CSRange::IsReversed(low, high))
            return;
        map_.codeSpace_.emplace_back(std::move(low), std::move(high));
    }
    // Generators write "<0003> <>" for glyphs without text (pypdf's
    // samples, from a common producer): the regular reading maps such
    // codes to no text, so that one entry does not cost the font its map
    // and the codes do not fall back to their CIDs.
    void OnBFChar(std::string code, const std::string& destination) override
    {
        if (!recovering_ && destination.empty() && !code.empty()) {
            // A single code is stored as a range with equal ends: <0003> <> becomes 0003 to 0003,
            // and its lookup gives length 2 and no text.
            map_.silent_.emplace_back(code, code);
            return;
        }
        map_.bfChars_.emplace_back(std::move(code), destination);
    }
    void OnBFRange(std::string low, std::string high, const std::string& destination) override
    {
        if (!recovering_ && destination.empty() && !low.empty() && !CSRange::IsReversed(low, high)) {
            // Ends of different length are dropped here without an error; the return below serves
            // both cases.
            if (low.size() == high.size())
                map_.silent_.emplace_back(std::move(low), std::move(high));
            return;
        }
        map_.bfRanges_.emplace_back(std::move(low), std::move(high), destination);
    }
    void OnUseCMap(const std::string& name) override
    {
        // Only an empty map and a name are left here; LoadChain opens and reads the text later.
        map_.used_ = std::make_shared<ToUnicodeCMap>();
        map_.pendingUse_ = name;
    }

private:
    ToUnicodeCMap& map_;
    bool recovering_;
};

void ToUnicodeCMap::Load(const IO::StreamPtr& stream) { LoadChain(stream, {}); }

void ToUnicodeCMap::LoadStandard(const std::string& name)
{
    if (name.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::LoadStandard", 69);
    IO::StreamPtr stream = OpenStandard(name);
    if (!stream)
        Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::LoadStandard", 72);
    // The map's own name counts as visited, so a text that uses itself is refused at the first
    // Enter.
    LoadChain(stream, {name});
}

void ToUnicodeCMap::LoadChain(const IO::StreamPtr& stream, std::vector<std::string> visited)
{
    // The chain of used CMaps is walked here, one map after the other, not
    // by recursion: each map's text leaves the name it uses pending.
    struct Level {
        // Not owned: the first is this, and each later one belongs to the used_ of the level
        // before it.
        ToUnicodeCMap* map;
        IO::StreamPtr stream;
    };
    std::vector<Level> levels{{this, stream}};
    Detail::UsedChain chain(std::move(visited));
    LoadText(stream);
    for (;;) {
        ToUnicodeCMap* current = levels.back().map;
        if (!current->pendingUse_)
            return;
        const std::string name = std::move(*current->pendingUse_);
        // Moving the string out leaves the optional engaged, so the reset is what marks this link
        // as handled.
        current->pendingUse_.reset();
        try {
            // Raises on a repeated name or a chain that is too deep, before the text is opened.
            chain.Enter(name, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::Load", 94);
            IO::StreamPtr next = OpenStandard(name);
            if (!next)
                Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::LoadStandard", 97);
            current->used_->LoadText(next);
            // Added only after its text loaded, so when a link fails, the last level is the map
            // that named it. With A using B using C and C failing, B is read again first, and A
            // only if B fails too.
            levels.push_back({current->used_.get(), std::move(next)});
        } catch (const Quelm::Errors&) {
            // The used CMap did not load, so the map that names it failed:
            // it is read again with the recovery reading, which ignores
            // "usecmap". Should that fail too, the map above it fails in
            // turn; the failure of the first map passes on.
            for (std::size_t j = levels.size(); j-- > 0;) {
                try {
                    // Success ends the walk; the levels above keep what they had already read.
                    levels[j].map->LoadDamaged(levels[j].stream);
                    return;
                } catch (const Quelm::Errors&) {
                    if (j == 0)
                        throw;
                }
            }
        }
    }
}

void ToUnicodeCMap::LoadText(const IO::StreamPtr& stream)
{
    Reset();
    try {
        Handler handler(*this, false);
        Detail::ReadCMapText(stream, 0, true, handler);
    } catch (const Quelm::Errors&) {
        // The one repair path of a ToUnicode text.
        LoadDamaged(stream);
        return;
    }
    BuildIndexes();
}

void ToUnicodeCMap::LoadDamaged(const IO::StreamPtr& stream)
{
    Reset();
    try {
        if (!stream)
            Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::LoadDamaged", 137);
        // The earliest opener wins, whichever of the three it is: with beginbfchar at 120 and
        // begincodespacerange at 300, reading starts at 120 and skips what comes before.
        std::int64_t start = -1;
        for (const char* opener : {"begincodespacerange", "beginbfchar", "beginbfrange"}) {
            const std::int64_t found = stream->GetSize() > 0 ? stream->FindString(opener, 0, -1, 0) : -1;
            if (found >= 0 && (start < 0 || found < start))
                start = found;
        }
        if (start < 0)
            Raise(ERR_PDF_RESOURCE_DAMAGED, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::LoadDamaged", 145);
        Handler handler(*this, true);
        Detail::ReadCMapText(stream, start, false, handler);
    } catch (Quelm::Errors& errors) {
        // What was read stays, as lookups through a map above this one may
        // still reach it.
        BuildIndexes();
        errors.Add(MakeErrorData(ERR_PDF_RESOURCE_DAMAGED),
                   "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::LoadDamaged", 152);
        throw;
    }
    BuildIndexes();
}

// Runs before each reading, so entries of a failed attempt do not mix with those of the next. It
// clears the tables only; used_ and pendingUse_ are left as they are.
void ToUnicodeCMap::Reset()
{
    codeSpace_.clear();
    bfChars_.clear();
    bfRanges_.clear();
    silent_.clear();
    BuildIndexes();
}

void ToUnicodeCMap::BuildIndexes()
{
    charIndex_.BuildOver(bfChars_);
    rangeIndex_.BuildOver(bfRanges_);
    codeSpaceIndex_.BuildOver(codeSpace_);
    silentIndex_.BuildOver(silent_);
}

void ToUnicodeCMap::CharCode2Unicode(std::string_view code, std::size_t& length, Quelm::WString& result) const
{
    result.clear();
    if (code.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::CharCode2Unicode", 189);
    const auto* bytes = reinterpret_cast<const unsigned char*>(code.data());
    const std::size_t size = code.size();
    for (const ToUnicodeCMap* map = this; map; map = map->used_.get()) {
        std::size_t i = map->charIndex_.Find(bytes, size, length);
        if (i != kNoEntry) {
            const BFChar& entry = map->bfChars_[i];
            length = entry.GetCode().size();
            result = entry.GetDestination();
            return;
        }
        i = map->rangeIndex_.Find(bytes, size);
        if (i != kNoEntry) {
            const BFRange& range = map->bfRanges_[i];
            length = range.GetCodeSize();
            range.CharCode2Unicode(bytes, result);
            return;
        }
        i = map->silentIndex_.Find(bytes, size);
        // Asked after the real mappings, so those win, and before the code space, which would
        // raise. A nonzero length must equal the entry's code size. The result is still empty from
        // the clear at the top.
        if (i != kNoEntry && (length == 0 || map->silent_[i].GetCodeSize() == length)) {
            length = map->silent_[i].GetCodeSize();
            return;
        }
        i = map->codeSpaceIndex_.Find(bytes, size);
        if (i != kNoEntry) {
            // A code-space match ends the search: the used maps are not asked for an unmapped
            // code, but the caller learns its length.
            length = map->codeSpace_[i].GetCodeSize();
            Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::CharCode2Unicode", 210);
        }
    }
    Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::CharCode2Unicode", 213);
}

void ToUnicodeCMap::Unicode2CharCode(std::u16string_view text, std::size_t& units, std::string& code) const
{
    code.clear();
    units = 0;
    if (text.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::Unicode2CharCode", 221);
    for (const ToUnicodeCMap* map = this; map; map = map->used_.get()) {
        for (const BFChar& entry : map->bfChars_) {
            const Quelm::WString& destination = entry.GetDestination();
            // substr stops at the end of the text, so "f" does not match a destination "fi". The
            // first match counts, not the longest: with "f" stored before "fi", the text "fi"
            // gives the code of "f" and units 1.
            if (text.substr(0, destination.size()) == destination) {
                code = entry.GetCode();
                units = destination.size();
                return;
            }
        }
        // Ranges come after all single entries of the same map. The codes in silent_ are not
        // searched, as they have no text to match.
        for (const BFRange& range : map->bfRanges_) {
            if (range.ContainsUnicode(text)) {
                range.Unicode2CharCode(text, code);
                units = range.GetDestination().size();
                return;
            }
        }
    }
    Raise(ERR_CANNOT_MAP_CHARACTER, "Zorvane::Folian::DAL::Helpers::ToUnicodeCMap::Unicode2CharCode", 239);
}

} // namespace Zorvane::Folian::DAL::Helpers
