#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "folian/cos/Document.h"
#include "folian/cos/Object.h"

// A file's bytes with written objects appended as an incremental update,
// for the write-back checks of the typed classes: qpdf reads the copy as
// the original with those objects replaced.

namespace Zorvane::Folian::ADP::Testing {

// `size` the update's Size: the file's own, or beyond every object written;
// the trailer names `root`, and `info` unless its Number is 0.
std::string Spliced(const std::string& original, const COS::ObjID& root, const COS::ObjID& info,
                    const std::vector<std::pair<COS::ObjID, COS::ObjectPtr>>& written, std::int64_t size);

// The same with the Root and Info the file layer reads.
inline std::string Spliced(const std::string& original, COS::Document& file,
                           const std::vector<std::pair<COS::ObjID, COS::ObjectPtr>>& written, std::int64_t size)
{
    return Spliced(original, file.GetRootID(), file.GetInfoID(), written, size);
}

} // namespace Zorvane::Folian::ADP::Testing
