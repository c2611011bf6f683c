/*
 * Lists the embedded DXF frame texts in one table and hands out copies by name, found by a linear
 * search.
 */
#include "vexel/writer/frame/Resources.h"

#include <string_view>

#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

// The committed texts, compiled in by the build (make_frame.py --embed).
namespace Frame {
extern const char kHeaderText[];
extern const std::size_t kHeaderSize;
extern const char kHeader18Text[];
extern const std::size_t kHeader18Size;
extern const char kFooterText[];
extern const std::size_t kFooterSize;
} // namespace Frame

const std::vector<ResourceEntry>& GetResourceTable()
{
    static const std::vector<ResourceEntry> table = {
        {Frame::kHeaderSize, Frame::kHeaderText, "DXF/Header"},
        {Frame::kHeader18Size, Frame::kHeader18Text, "DXF/Header18"},
        {Frame::kFooterSize, Frame::kFooterText, "DXF/Footer"},
    };
    return table;
}

// The copy takes its length from the entry and does not look for a terminator, so changing it
// leaves the embedded text alone.
std::string GetResourceDataStr(const std::string& name)
{
    for (const ResourceEntry& entry : GetResourceTable())
        if (std::string_view(entry.name) == name)
            return std::string(entry.data, entry.length);
    // Raise must not return, since no value follows it.
    Raise(itemNotFound, "Zorvane::Vexel::GetResourceDataStr", 11984, Quelm::StrToWStr(name));
}

} // namespace Zorvane::Vexel
