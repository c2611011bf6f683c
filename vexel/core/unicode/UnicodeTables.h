#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quelm/Types.h"

// The static tables of the Unicode clean-up, for Unicode.cpp and the tests
// that compare them with Python's unicodedata. Read-only after start-up.
namespace Zorvane::Vexel::UnicodeTables {

// A code point beyond the BMP and the one character it folds to.
struct SupplementaryRecord {
    std::int32_t codePoint;
    Quelm::WChar replacement;
};

// A base letter, a spacing accent drawn apart from it, and the one letter
// the two make.
struct AccentRecord {
    Quelm::WChar base;
    Quelm::WChar accent;
    Quelm::WChar composed;
};

// A single character and the up to three letters it stands for.
struct LetterGroupRecord {
    Quelm::WChar code;
    const char16_t* letters;
};

// Generated (UnicodeTables.cpp): the font variants of the Mathematical
// Alphanumeric Symbols in code-point order, and the accent records that are
// canonical compositions.
inline constexpr std::size_t kFoldCount = 996;
inline constexpr std::size_t kCanonicalAccentCount = 178;
extern const SupplementaryRecord kFoldRecords[kFoldCount];
extern const AccentRecord kCanonicalAccents[kCanonicalAccentCount];

// Copies the list into a new table; the fold lookup searches it by code
// point, so the list must be in code-point order.
std::vector<SupplementaryRecord> InitUnicodeSupplementaryTable(std::span<const SupplementaryRecord> records);
// The fold table, built once from kFoldRecords on first use (thread-safe).
const std::vector<SupplementaryRecord>& GetSupplementaryTable();

// The 240 accent records in search order: the canonical ones, then the
// compositions Unicode does not make (dotless letters, comma as cedilla,
// strokes, signs).
std::span<const AccentRecord> GetAccentTable();
// The letter groups in search order.
std::span<const LetterGroupRecord> GetLetterGroups();

} // namespace Zorvane::Vexel::UnicodeTables
