#pragma once

#include <string>
#include <vector>

#include "folian/cos/ObjID.h"

namespace Zorvane::Folian::ADP {
class Document;
} // namespace Zorvane::Folian::ADP

namespace Zorvane::Folian::DAL::Testing {

// The font objects of the corpus walk: every given font built through one
// font cache of the document, and each simple font asked for all its 256
// codes. A font whose object fails to build, or whose codes fail, counts
// as an error; dictionaries that do not load are the font walk's business.
struct FontObjectWalk {
    long Fonts = 0, Errors = 0;
    // "number code function" of each failure, for the probe's font listing.
    std::vector<std::string> Failures;
};

void WalkFontObjects(ADP::Document& document, const std::vector<COS::ObjID>& fonts, FontObjectWalk& result);

} // namespace Zorvane::Folian::DAL::Testing
