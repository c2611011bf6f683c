/*
 * Looks names up within one first-byte group and codes across the whole table, both as linear
 * scans.
 */
#include "GlyphNameTable.h"

#include <cstring>

namespace Zorvane::Folian::DAL {

bool FindGlyphCode(const GlyphNameTable& table, std::string_view name, std::uint16_t& code)
{
    if (name.empty())
        return false;
    const std::int32_t start = table.first[static_cast<unsigned char>(name[0])];
    if (start < 0)
        return false;
    for (const GlyphNameEntry* entry = table.entries + start; entry->name; ++entry) {
        // Comparing lengths first keeps memcmp inside both strings.
        if (std::strlen(entry->name) == name.size() &&
            std::memcmp(entry->name, name.data(), name.size()) == 0) {
            code = entry->code;
            return true;
        }
    }
    return false;
}

const char* FindGlyphName(const GlyphNameTable& table, std::uint16_t code)
{
    // The .notdef row has code 0 but a name, so only a row lacking both ends the scan.
    for (const GlyphNameEntry* entry = table.entries; entry->name || entry->code; ++entry) {
        if (entry->name && entry->code == code)
            return entry->name;
    }
    return nullptr;
}

} // namespace Zorvane::Folian::DAL
