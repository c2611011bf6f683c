#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/adp/core/TypeName.h"
#include "folian/cos/Names.h"

// A two-way map between keys (PDF names or integers) and an enumeration,
// kept in the order of the list it was built from. The lists are short
// (at most a few dozen pairs), so both lookups scan in order and take the
// first match. Instances live in function-local constants, so that a bad
// list raises where it is first used, never during static initialisation.

namespace Zorvane::Folian::ADP {

namespace Detail {
inline const char* BimapKeyName(const COS::NameString*) { return "class Zorvane::Folian::COS::NameString"; }
inline const char* BimapKeyName(const std::int64_t*) { return "__int64"; }
} // namespace Detail

template <class Key, class Value>
class Bimap {
public:
    using Pair = std::pair<Key, Value>;

    // A repeated key or value raises "Folian::ERR_WRONG_PARAM".
    Bimap(std::initializer_list<Pair> pairs) : Bimap(std::vector<Pair>(pairs)) {}
    explicit Bimap(const std::vector<Pair>& pairs)
    {
        pairs_.reserve(pairs.size());
        for (const Pair& pair : pairs) {
            for (const Pair& held : pairs_) {
                if (held.first == pair.first || held.second == pair.second)
                    Raise(ERR_WRONG_PARAM, Function("Bimap"), 41);
            }
            pairs_.push_back(pair);
        }
    }

    // By key: the value; a miss raises "Folian::ERR_OBJECT_NOT_FOUND".
    Value Map(const Key& key) const
    {
        for (const Pair& pair : pairs_) {
            if (pair.first == key)
                return pair.second;
        }
        Raise(ERR_OBJECT_NOT_FOUND, Function("Map"), 52);
    }
    // By value: the pair.
    const Pair& Map(Value value) const
    {
        for (const Pair& pair : pairs_) {
            if (pair.second == value)
                return pair;
        }
        Raise(ERR_OBJECT_NOT_FOUND, Function("Map"), 61);
    }
    // The non-raising form of the lookup by key, for readers of input.
    const Pair* Find(const Key& key) const
    {
        for (const Pair& pair : pairs_) {
            if (pair.first == key)
                return &pair;
        }
        return nullptr;
    }

    const std::vector<Pair>& Pairs() const { return pairs_; }

private:
    // The frames name the instance by its key type; the enumeration is
    // told by the caller's own frame.
    static const char* Function(const char* member)
    {
        static const std::string bimap = Detail::MemberName(
            "Zorvane::Folian::ADP::Bimap", {Detail::BimapKeyName(static_cast<const Key*>(nullptr)), "enum"},
            "Bimap");
        static const std::string map = Detail::MemberName(
            "Zorvane::Folian::ADP::Bimap", {Detail::BimapKeyName(static_cast<const Key*>(nullptr)), "enum"},
            "Map");
        return member[0] == 'B' ? bimap.c_str() : map.c_str();
    }

    std::vector<Pair> pairs_;
};

template <class Value>
using NameBimap = Bimap<COS::NameString, Value>;

} // namespace Zorvane::Folian::ADP
