/*
 * Finds or builds the ToUnicode, encoding and CID-to-Unicode maps that a font dictionary asks for.
 * The methods that take a font decide which streams or predefined names apply, then fetch each map
 * through the single-map methods, which search a cache list before they load. For a chain of
 * UseCMap streams they first collect the maps and then link each one to the next, while
 * StreamChain stops a walk that repeats or runs too long. The CID-to-Unicode choice needs the
 * font's encoding map as input, so CreateEncodingCMaps has to run before it.
 */
#include "folian/dal/cmaps/CMaps.h"

#include <algorithm>
#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/cos/StringBuffer.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

std::string Bytes(const ADP::ASCIIString& text) { return std::string(text.begin(), text.end()); }

// The decoded data of a pinned stream, read in place.
template <class Map, class Handle>
std::shared_ptr<Map> LoadPinned(const Handle& handle)
{
    auto map = std::make_shared<Map>();
    // The buffer gets only the address of the stream's data, so the pin must be held until Load
    // has returned. Its scope, the whole function, sees to that.
    ADP::Memory::AutoLockPtr pin(handle);
    const std::string& data = handle->data;
    map->Load(std::make_shared<IO::ConstStringBuffer>(&data));
    return map;
}

// Walks the UseCMap streams from the first one, each stream once and at
// most Limits::cmapChainDepth of them after the first.
class StreamChain {
public:
    // The first stream counts as visited from the start, so a stream that names itself as its
    // UseCMap is caught by the first Enter.
    explicit StreamChain(const ADP::Memory::RefPtr& first) : visited_{first.GetRep()} {}
    // Raises before the stream is recorded or loaded, under the caller's function name and line.
    // With a depth of 2 the list holds 1 entry at the first call and 2 at the second, which both
    // pass; at the third it holds 3, and 3 > 2 raises.
    void Enter(const ADP::Memory::RefPtr& next, const char* function, int line)
    {
        if (std::find(visited_.begin(), visited_.end(), next.GetRep()) != visited_.end() ||
            visited_.size() > Quelm::GetLimits().cmapChainDepth)
            Raise(ERR_PDF_RESOURCE_DAMAGED, function, line);
        visited_.push_back(next.GetRep());
    }

private:
    std::vector<const ADP::Memory::ObjRep*> visited_;
};

struct LangOrdering {
    const char* lang;
    const char* ordering;
};

// Tags are compared whole, so a descriptor's Lang matches at most one row. A tag without a row
// leaves the choice to the encoding map's Registry and Ordering.
const LangOrdering kLangOrderings[] = {
    {"ja", "Japan1"},
    {"ko-KR", "Korea1"},
    {"ko-KP", "Korea1"},
    {"zh-CN", "GB1"},
};

} // namespace

// Collects the maps in chain order, the font's own stream first, and returns that first one; the
// others are reached through its links. A damaged stream anywhere in the chain gives up the whole
// result, not just the tail.
std::shared_ptr<ToUnicodeCMap> CMaps::CreateToUnicodeCMaps(const ADP::SwapablePtr<ADP::Dictionary_Font>& font)
{
    if (!font)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CMaps::CreateToUnicodeCMaps", 61);
    const ADP::SwapablePtr<ADP::Stream_Font_ToUnicode> first = font->ToUnicode;
    if (!first)
        return {};
    try {
        std::vector<std::shared_ptr<ToUnicodeCMap>> maps{CreateToUnicodeCMap(first)};
        StreamChain chain(first);
        for (ADP::SwapablePtr<ADP::Stream_Font_ToUnicode> current = first;;) {
            const ADP::SwapablePtr<ADP::Stream_Font_ToUnicode> next = current->UseCMap;
            if (!next)
                break;
            chain.Enter(next, "Zorvane::Folian::DAL::Helpers::CMaps::CreateToUnicodeCMaps", 72);
            maps.push_back(CreateToUnicodeCMap(next));
            current = next;
        }
        // The links are written once the whole chain has loaded, so that a
        // failed walk leaves the cached maps as they were.
        for (std::size_t i = 0; i + 1 < maps.size(); ++i)
            maps[i]->SetUsedCMap(maps[i + 1]);
        return maps.front();
    } catch (const Quelm::Errors& errors) {
        // An unreadable ToUnicode text leaves the font without one.
        if (errors.IsLast(ERR_PDF_RESOURCE_DAMAGED))
            return {};
        // Errors other than a damaged resource are not a property of the font's text, so they
        // reach the caller.
        throw;
    }
}

std::shared_ptr<EncodingCMap> CMaps::CreateEncodingCMaps(const ADP::SwapablePtr<ADP::Dictionary_Font>& font)
{
    if (!font || font->subtype != ADP::Dictionary_Font::Subtype::Type0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CMaps::CreateEncodingCMaps", 92);
    // A predefined name needs no walk here: EncodingCMap::LoadStandard follows the CMaps that it
    // uses.
    if (!font->Encoding.empty())
        return CreateEncodingCMap(font->Encoding);
    const ADP::SwapablePtr<ADP::Stream_CMap> first = font->EncodingCMap;
    if (!first)
        Raise(ERR_PDF_RESOURCE_DAMAGED, "Zorvane::Folian::DAL::Helpers::CMaps::CreateEncodingCMaps", 97);
    std::vector<std::shared_ptr<EncodingCMap>> maps{CreateEncodingCMap(first)};
    StreamChain chain(first);
    for (ADP::SwapablePtr<ADP::Stream_CMap> current = first;;) {
        const ADP::SwapablePtr<ADP::Name> name = current->UseCMapName;
        // A name takes precedence over a UseCMap stream and ends the walk, because the named map
        // comes with its own used maps already loaded. It does not pass through the chain check,
        // which compares stream objects only.
        if (name && !name->value.empty()) {
            maps.push_back(CreateEncodingCMap(name->value));
            break;
        }
        const ADP::SwapablePtr<ADP::Stream_CMap> next = current->UseCMap;
        if (!next)
            break;
        chain.Enter(next, "Zorvane::Folian::DAL::Helpers::CMaps::CreateEncodingCMaps", 109);
        maps.push_back(CreateEncodingCMap(next));
        current = next;
    }
    // The last map gets no link from here. That matters when it is a predefined one: it is shared
    // through the cache, and its own used map must stay in place.
    for (std::size_t i = 0; i + 1 < maps.size(); ++i)
        maps[i]->SetUsedCMap(maps[i + 1]);
    return maps.front();
}

std::shared_ptr<CIDToUnicodeCMap> CMaps::CreateCIDToUnicodeCMaps(const ADP::SwapablePtr<ADP::Dictionary_Font>& font,
                                                                 const std::shared_ptr<EncodingCMap>& encoding)
{
    if (!font || font->subtype != ADP::Dictionary_Font::Subtype::Type0 || !encoding)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CMaps::CreateCIDToUnicodeCMaps", 122);
    // Only the first descendant font is looked at; an empty array gives an empty handle, which the
    // next check turns into a syntax error.
    const ADP::SwapablePtr<ADP::Dictionary_CID_Font> cidFont =
        font->DescendantFonts.empty() ? ADP::SwapablePtr<ADP::Dictionary_CID_Font>() : font->DescendantFonts.front();
    if (!cidFont || !cidFont->CIDSystemInfo)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::DAL::Helpers::CMaps::CreateCIDToUnicodeCMaps", 126);

    // Each choice that finds no predefined CMap hands over to the next; any
    // other failure passes on.
    auto attempt = [this](const std::string& registry, const std::string& ordering,
                          std::shared_ptr<CIDToUnicodeCMap>& result) {
        // The result is assigned only when the load succeeds, so a failed attempt leaves it empty
        // for the next choice.
        try {
            result = CreateCIDToUnicodeCMap(registry, ordering);
            return true;
        } catch (const Quelm::Errors& errors) {
            if (!errors.IsLast(ERR_OBJECT_NOT_FOUND))
                throw;
            return false;
        }
    };
    std::shared_ptr<CIDToUnicodeCMap> result;
    const std::string registry = Bytes(cidFont->CIDSystemInfo->Registry);
    const std::string ordering = Bytes(cidFont->CIDSystemInfo->Ordering);
    // The empty checks come first because CreateCIDToUnicodeCMap raises ERR_WRONG_PARAM for an
    // empty part, and attempt would let that error through instead of moving on to the next
    // choice.
    if (!registry.empty() && !ordering.empty() && attempt(registry, ordering, result))
        return result;
    const ADP::SwapablePtr<ADP::Dictionary_FontDescriptor> descriptor = cidFont->FontDescriptor;
    if (descriptor && descriptor->Lang) {
        const std::string& lang = descriptor->Lang->value;
        for (const LangOrdering& entry : kLangOrderings)
            if (lang == entry.lang && attempt("Adobe", entry.ordering, result))
                return result;
    }
    if (!encoding->GetRegistry().empty() && !encoding->GetOrdering().empty() &&
        attempt(encoding->GetRegistry(), encoding->GetOrdering(), result))
        return result;
    return {};
}

std::shared_ptr<ToUnicodeCMap> CMaps::CreateToUnicodeCMap(const ADP::SwapablePtr<ADP::Stream_Font_ToUnicode>& stream)
{
    if (!stream)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CMaps::CreateToUnicodeCMap", 162);
    // The cache is searched by stream object, not by content, so two streams with equal text are
    // loaded separately.
    for (const ToUnicodeCacheEntry& entry : toUnicode_)
        if (entry.stream == stream)
            return entry.map;
    std::shared_ptr<ToUnicodeCMap> map = LoadPinned<ToUnicodeCMap>(stream);
    toUnicode_.push_back({stream, {}, map});
    return map;
}

std::shared_ptr<CIDToUnicodeCMap> CMaps::CreateCIDToUnicodeCMap(const std::string& registry, const std::string& ordering)
{
    if (registry.empty() || ordering.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CMaps::CreateCIDToUnicodeCMap", 174);
    for (const CIDToUnicodeCacheEntry& entry : cidToUnicode_)
        if (entry.registry == registry && entry.ordering == ordering)
            return entry.map;
    auto map = std::make_shared<CIDToUnicodeCMap>();
    // "Adobe" and "Japan1" give "Adobe-Japan1-UCS2".
    map->LoadStandard(registry + "-" + ordering + "-UCS2");
    cidToUnicode_.push_back({registry, ordering, map});
    return map;
}

std::shared_ptr<EncodingCMap> CMaps::CreateEncodingCMap(const std::string& name)
{
    if (name.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CMaps::CreateEncodingCMap", 187);
    // Named and embedded maps share one list; an entry without a stream is a named one, and an
    // entry with a stream has an empty name.
    for (const EncodingCacheEntry& entry : encoding_)
        if (!entry.stream && entry.name == name)
            return entry.map;
    auto map = std::make_shared<EncodingCMap>();
    map->LoadStandard(name);
    encoding_.push_back({{}, name, map});
    return map;
}

std::shared_ptr<EncodingCMap> CMaps::CreateEncodingCMap(const ADP::SwapablePtr<ADP::Stream_CMap>& stream)
{
    if (!stream)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CMaps::CreateEncodingCMap", 200);
    for (const EncodingCacheEntry& entry : encoding_)
        if (entry.stream && entry.stream == stream)
            return entry.map;
    std::shared_ptr<EncodingCMap> map = LoadPinned<EncodingCMap>(stream);
    // Added only after the load, so an exception from LoadPinned leaves no half-read map in the
    // list.
    encoding_.push_back({stream, {}, map});
    return map;
}

} // namespace Zorvane::Folian::DAL::Helpers
