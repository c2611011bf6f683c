#pragma once

#include <vector>

#include "folian/cos/ObjID.h"

namespace Zorvane::Folian::ADP {
class Document;
} // namespace Zorvane::Folian::ADP

namespace Zorvane::Folian::DAL::Testing {

// The CMaps of the corpus walk: every ToUnicode stream of the given fonts
// and every Type 0 font's encoding CMap (with its CID-to-Unicode choice),
// made through one document's CMap store. A ToUnicode stream that leaves
// its font without a map, or an encoding CMap that fails, counts as an
// error; fonts that do not build are the font walk's business.
struct CMapWalk {
    long CMaps = 0, Errors = 0;
};

void WalkCMaps(ADP::Document& document, const std::vector<COS::ObjID>& fonts, CMapWalk& result);

} // namespace Zorvane::Folian::DAL::Testing
