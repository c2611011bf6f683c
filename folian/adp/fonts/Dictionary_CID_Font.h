#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/fonts/Dictionary_CID_SystemInfo.h"
#include "folian/adp/fonts/Dictionary_FontDescriptor.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// The descendant of a Type 0 font, with its per-CID metrics as sorted
// range tables.
class Dictionary_CID_Font : public DictionaryBase {
public:
    enum class Subtype : std::int32_t { CIDFontType0 = 0, CIDFontType2 = 1 };

    // CIDs first..last inclusive.
    struct WItem {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        double width = 0;
    };
    struct W2Item {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        double w1y = 0;
        double vx = 0;
        double vy = 0;
    };

    Dictionary_CID_Font() = default;
    Dictionary_CID_Font(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_CID_Font"; }
    // A reference is taken as it is; a direct dictionary needs "Type" /Font.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    Subtype subtype = Subtype::CIDFontType0;
    std::string BaseFont;
    SwapablePtr<Dictionary_CID_SystemInfo> CIDSystemInfo;
    SwapablePtr<Dictionary_FontDescriptor> FontDescriptor;
    double DW = 1000.0;
    // Ascending first CIDs; records with equal first CIDs keep the file's
    // order, so the first record holding a CID is the file's first.
    std::vector<WItem> W;
    double DW2[2] = {880.0, -1000.0};
    std::vector<W2Item> W2;
    SwapablePtr<Stream> CIDToGIDMap;
    SwapablePtr<Name> CIDToGIDMapName;
};

// Finds the first record (in table order) whose range holds a CID, by
// binary search over the disjoint pieces in which each record wins. Built
// once from a table sorted by first CID; the table must outlive it.
template <class Item>
class CIDRangeIndex {
public:
    explicit CIDRangeIndex(const std::vector<Item>& items) : items_(items)
    {
        // Every earlier record starts at or before this one, so what they
        // cover from here on is one run up to the largest last CID so far.
        std::uint64_t covered = 0; // one past the largest last CID so far
        firsts_.reserve(items.size());
        pieces_.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::uint64_t first = std::max<std::uint64_t>(items[i].first, covered);
            const std::uint64_t last = items[i].last;
            if (first > last)
                continue;
            firsts_.push_back(static_cast<std::uint32_t>(first));
            pieces_.push_back({static_cast<std::uint32_t>(last), static_cast<std::uint32_t>(i)});
            covered = last + 1;
        }
    }

    // Null when no record holds the CID.
    const Item* Find(std::uint32_t cid) const
    {
        // The first CIDs alone, packed, keep the search in cache.
        const auto it = std::upper_bound(firsts_.begin(), firsts_.end(), cid);
        if (it == firsts_.begin())
            return nullptr;
        const Piece& piece = pieces_[static_cast<std::size_t>(it - firsts_.begin()) - 1];
        return cid <= piece.last ? &items_[piece.item] : nullptr;
    }

private:
    struct Piece {
        std::uint32_t last;
        std::uint32_t item;
    };
    const std::vector<Item>& items_;
    std::vector<std::uint32_t> firsts_;
    std::vector<Piece> pieces_;
};

} // namespace Zorvane::Folian::ADP
