#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Zorvane::Folian::DAL::Helpers {

class CSRange;

// Lookup indexes over a CMap's lists that answer exactly what the linear
// walk in list order answers: the first entry that matches. Large
// predefined CMaps (Adobe-Japan1-UCS2 has some 20,000 entries) would cost a
// full scan per character otherwise. Only the CMap's own code uses them;
// they are built once, after loading, and only read afterwards.

constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

// Character entries: the first entry, in list order, whose code is a prefix
// of the bytes (and, when a length is given, has that length).
class CodeIndex {
public:
    void Build(const std::vector<const std::string*>& codes);
    // Over a list of entries with GetCode(), in list order.
    template <class Entry>
    void BuildOver(const std::vector<Entry>& entries)
    {
        std::vector<const std::string*> codes;
        codes.reserve(entries.size());
        for (const Entry& entry : entries)
            codes.push_back(&entry.GetCode());
        Build(codes);
    }
    std::size_t Find(const unsigned char* bytes, std::size_t size, std::size_t onlyLength) const;

private:
    struct Group {
        std::size_t length = 0;
        // Dense table of index + 1 (0: none), for one- and two-byte codes.
        std::vector<std::uint32_t> dense;
        // Sorted (code value, first index) pairs otherwise.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted;
    };
    std::vector<Group> groups_;
    // Codes longer than 8 bytes, scanned in list order.
    std::vector<std::pair<const std::string*, std::uint32_t>> long_;
};

// Ranges: the first range, in list order, that holds the bytes (box rule).
class RangeIndex {
public:
    void Build(const std::vector<const CSRange*>& ranges);
    // Over a list of code-space ranges or ranges derived from them.
    template <class Range>
    void BuildOver(const std::vector<Range>& list)
    {
        std::vector<const CSRange*> ranges;
        ranges.reserve(list.size());
        for (const Range& range : list)
            ranges.push_back(&range);
        Build(ranges);
    }
    std::size_t Find(const unsigned char* bytes, std::size_t size) const;
    bool Empty() const { return groups_.empty(); }

private:
    struct Group {
        std::size_t length = 0;
        // Dense table of index + 1 (0: none) over all one- or two-byte
        // codes, when it pays and its filling stays in budget.
        std::vector<std::uint32_t> dense;
        // Otherwise the group's ranges with their list indexes, in order.
        std::vector<std::pair<const CSRange*, std::uint32_t>> linear;
    };
    std::vector<Group> groups_;
};

} // namespace Zorvane::Folian::DAL::Helpers
