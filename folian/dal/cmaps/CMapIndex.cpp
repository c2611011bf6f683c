/*
 * Finds which entry of a CMap list matches the first bytes of a string, giving its position in the
 * list or kNoEntry. CodeIndex handles exact codes and RangeIndex code ranges; both split their
 * entries into groups by code length, in ascending order. A group is either a dense table
 * addressed by the code's value or a list that is searched. When several entries match, the one
 * earliest in the original list wins, whatever its length, and building and searching both keep to
 * this rule. Build must come before Find and starts afresh on each call.
 */
#include "folian/dal/cmaps/CMapIndex.h"

#include <algorithm>

#include "folian/dal/cmaps/CMapRecords.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

// Dense tables where they pay: one-byte codes cost 1 KiB; a two-byte table
// costs 256 KiB, so only maps as large as the predefined ones get one, and
// the many small ToUnicode streams of a document stay on sorted lists and
// scans.
constexpr std::size_t kDenseOneByte = 16;
constexpr std::size_t kDenseCharsTwoBytes = 4096;
// Below this, ranges are scanned one by one, so a lookup can take up to 511 checks, whereas single
// codes below their limit are found by binary search.
constexpr std::size_t kDenseRangesTwoBytes = 512;
// Cells written while filling the range tables of one CMap: overlapping
// full-width ranges in a hostile stream must not cost minutes. Beyond it the
// group is scanned instead.
constexpr std::uint64_t kFillBudget = std::uint64_t(1) << 24;

// Reads the bytes as a big-endian number, so 12 34 gives 0x1234. Eight bytes are the most that
// fit, which is why longer codes are kept apart in long_.
std::uint64_t ValueOf(const unsigned char* bytes, std::size_t length)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

void CodeIndex::Build(const std::vector<const std::string*>& codes)
{
    groups_.clear();
    long_.clear();
    // Nine places, so that a length from 1 to 8 can be used directly as the subscript; slot below
    // does the same and maps a length to its group.
    std::vector<std::size_t> counts(9, 0);
    for (const std::string* code : codes) {
        if (code->size() > 8)
            continue;
        ++counts[code->size()];
    }
    std::vector<int> slot(9, -1);
    for (std::size_t length = 1; length <= 8; ++length) {
        if (counts[length] == 0)
            continue;
        slot[length] = static_cast<int>(groups_.size());
        Group group;
        group.length = length;
        if ((length == 1 && counts[length] >= kDenseOneByte) ||
            (length == 2 && counts[length] >= kDenseCharsTwoBytes))
            group.dense.assign(length == 1 ? 256 : 65536, 0);
        groups_.push_back(std::move(group));
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string& code = *codes[i];
        if (code.size() > 8) {
            // Keeps a pointer to the caller's string, which must therefore stay alive and in place
            // as long as the index is used.
            long_.emplace_back(&code, static_cast<std::uint32_t>(i));
            continue;
        }
        Group& group = groups_[static_cast<std::size_t>(slot[code.size()])];
        const std::uint64_t value = ValueOf(reinterpret_cast<const unsigned char*>(code.data()), code.size());
        if (!group.dense.empty()) {
            // 0 marks a free cell, so positions are stored plus one. A cell already taken is left
            // alone, which lets the first of several equal codes win.
            if (group.dense[value] == 0)
                group.dense[value] = static_cast<std::uint32_t>(i + 1);
        } else {
            group.sorted.emplace_back(value, static_cast<std::uint32_t>(i));
        }
    }
    for (Group& group : groups_) {
        // Stable, so that among equal codes the first in the list comes first.
        std::stable_sort(group.sorted.begin(), group.sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
}

// Compares the matches of all lengths by position. With the list "41 42", "41" and the input 41
// 42, the one-byte group finds position 1 and the two-byte group position 0, so 0 is returned. An
// onlyLength of 0 admits any length.
std::size_t CodeIndex::Find(const unsigned char* bytes, std::size_t size, std::size_t onlyLength) const
{
    std::size_t best = kNoEntry;
    for (const Group& group : groups_) {
        // Groups are in ascending order of length, so the later ones cannot fit either.
        if (group.length > size)
            break;
        if (onlyLength != 0 && group.length != onlyLength)
            continue;
        const std::uint64_t value = ValueOf(bytes, group.length);
        std::size_t found = kNoEntry;
        if (!group.dense.empty()) {
            if (const std::uint32_t entry = group.dense[value])
                found = entry - 1;
        } else {
            auto it = std::lower_bound(group.sorted.begin(), group.sorted.end(), value,
                                       [](const auto& a, std::uint64_t v) { return a.first < v; });
            if (it != group.sorted.end() && it->first == value)
                found = it->second;
        }
        // kNoEntry has to be larger than any real position, so that a group without a match never
        // replaces a result.
        if (found < best)
            best = found;
    }
    for (const auto& [code, index] : long_) {
        // long_ is in list order, so nothing from here on can come before the match already held.
        if (index >= best)
            break;
        if (code->size() > size || (onlyLength != 0 && code->size() != onlyLength))
            continue;
        if (std::equal(code->begin(), code->end(), bytes,
                       [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
            best = index;
            break;
        }
    }
    return best;
}

void RangeIndex::Build(const std::vector<const CSRange*>& ranges)
{
    groups_.clear();
    std::vector<std::size_t> counts;
    for (const CSRange* range : ranges) {
        if (counts.size() <= range->GetCodeSize())
            counts.resize(range->GetCodeSize() + 1, 0);
        ++counts[range->GetCodeSize()];
    }
    std::vector<int> slot(counts.size(), -1);
    // Shared by both lengths: what the one-byte table uses up is no longer there for the two-byte
    // table.
    std::uint64_t budget = kFillBudget;
    for (std::size_t length = 1; length < counts.size(); ++length) {
        if (counts[length] == 0)
            continue;
        slot[length] = static_cast<int>(groups_.size());
        Group group;
        group.length = length;
        if ((length == 1 && counts[length] >= kDenseOneByte) ||
            (length == 2 && counts[length] >= kDenseRangesTwoBytes)) {
            // The cells the filling writes, before anything is allocated.
            std::uint64_t cells = 0;
            for (const CSRange* range : ranges) {
                if (range->GetCodeSize() != length)
                    continue;
                std::uint64_t area = 1;
                // Each byte has its own bounds, so the area is the product of the spans: 10 20 to
                // 12 2F covers 3 * 16 = 48 cells. 512 ranges of 00 00 to FF FF come to 33554432
                // cells, over the budget of 16777216, and are scanned instead.
                for (std::size_t i = 0; i < length; ++i)
                    area *= static_cast<std::uint64_t>(static_cast<unsigned char>(range->GetHigh()[i]) -
                                                       static_cast<unsigned char>(range->GetLow()[i]) + 1);
                cells += area;
            }
            if (cells <= budget) {
                budget -= cells;
                group.dense.assign(length == 1 ? 256 : 65536, 0);
            }
        }
        groups_.push_back(std::move(group));
    }
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        Group& group = groups_[static_cast<std::size_t>(slot[ranges[i]->GetCodeSize()])];
        // Only groups without a table need the list. It holds pointers to the caller's ranges, in
        // list order, and Find relies on both.
        if (group.dense.empty())
            group.linear.emplace_back(ranges[i], static_cast<std::uint32_t>(i));
    }
    // Filled from the last range to the first, so that each cell ends with
    // the first range holding it.
    for (std::size_t i = ranges.size(); i-- > 0;) {
        const CSRange& range = *ranges[i];
        Group& group = groups_[static_cast<std::size_t>(slot[range.GetCodeSize()])];
        if (group.dense.empty())
            continue;
        const auto* low = reinterpret_cast<const unsigned char*>(range.GetLow().data());
        const auto* high = reinterpret_cast<const unsigned char*>(range.GetHigh().data());
        const auto entry = static_cast<std::uint32_t>(i + 1);
        if (group.length == 1) {
            // The counter is wider than a byte; an unsigned char would wrap from 255 to 0 and
            // never pass a high bound of FF.
            for (unsigned b = low[0]; b <= high[0]; ++b)
                group.dense[b] = entry;
        } else {
            // Fills a rectangle, not a run of numbers: 10 20 to 11 21 sets the cells 1020, 1021,
            // 1120 and 1121 (hex), but not 1022.
            for (unsigned b0 = low[0]; b0 <= high[0]; ++b0)
                for (unsigned b1 = low[1]; b1 <= high[1]; ++b1)
                    group.dense[b0 * 256 + b1] = entry;
        }
    }
}

std::size_t RangeIndex::Find(const unsigned char* bytes, std::size_t size) const
{
    std::size_t best = kNoEntry;
    for (const Group& group : groups_) {
        if (group.length > size)
            break;
        if (!group.dense.empty()) {
            // Uses the same cell numbering as the filling in Build: the bytes 10 20 lead to 16 *
            // 256 + 32 = 4128.
            const std::size_t cell = group.length == 1 ? bytes[0] : bytes[0] * 256u + bytes[1];
            if (const std::uint32_t entry = group.dense[cell]; entry != 0 && entry - 1 < best)
                best = entry - 1;
            continue;
        }
        for (const auto& [range, index] : group.linear) {
            // Positions ascend within the list, so once one reaches best the rest cannot improve
            // on it.
            if (index >= best)
                break;
            if (range->Contains(bytes, size)) {
                best = index;
                break;
            }
        }
    }
    return best;
}

} // namespace Zorvane::Folian::DAL::Helpers
