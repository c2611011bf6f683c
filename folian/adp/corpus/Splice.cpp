/*
 * Appends to a copy of the original: first the objects, then a cross-reference table, then a
 * trailer. Each object's offset is noted just before its bytes are added, and the table is written
 * from those offsets. The trailer's Prev leads back to the original's last table for the objects
 * not written again.
 */
#include "folian/adp/corpus/Splice.h"

#include <cstdio>

#include "folian/cos/StringBuffer.h"
#include "folian/cos/Writer.h"

namespace Zorvane::Folian::ADP::Testing {

std::string Spliced(const std::string& original, const COS::ObjID& root, const COS::ObjID& info,
                    const std::vector<std::pair<COS::ObjID, COS::ObjectPtr>>& written, std::int64_t size)
{
    std::string bytes = original;
    if (bytes.empty() || bytes.back() != '\n')
        bytes += '\n';
    // The last startxref counts, since earlier updates leave theirs in place; 9 skips the keyword
    // and stoll the white space after it.
    const auto startxref = original.rfind("startxref");
    const std::int64_t previous = std::stoll(original.substr(startxref + 9));
    std::vector<std::pair<COS::ObjID, std::size_t>> offsets;
    for (const auto& [id, object] : written) {
        offsets.emplace_back(id, bytes.size());
        bytes += std::to_string(id.Number) + " " + std::to_string(id.Generation) + " obj\n";
        std::string text;
        {
            COS::Writer writer(std::make_shared<IO::StringBuffer>(&text), 7);
            writer.Write(*object);
        }
        bytes += text + "\nendobj\n";
    }
    const std::size_t xref = bytes.size();
    bytes += "xref\n";
    for (const auto& [id, offset] : offsets) {
        char line[64];
        // One subsection per object, so the ids need no order. An entry must fill 20 bytes: offset
        // 345 and generation 0 give "0000000345 00000 n " and a newline.
        std::snprintf(line, sizeof line, "%lld 1\n%010zu %05u n \n", static_cast<long long>(id.Number), offset,
                      static_cast<unsigned>(id.Generation));
        bytes += line;
    }
    bytes += "trailer\n<< /Size " + std::to_string(size) + " /Root " + std::to_string(root.Number) + " " +
             std::to_string(root.Generation) + " R";
    if (info.Number > 0)
        bytes += " /Info " + std::to_string(info.Number) + " " + std::to_string(info.Generation) + " R";
    bytes += " /Prev " + std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return bytes;
}

} // namespace Zorvane::Folian::ADP::Testing
