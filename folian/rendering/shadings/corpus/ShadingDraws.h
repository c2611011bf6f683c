#pragma once

#include <memory>
#include <string>
#include <vector>

#include "folian/cos/Stream.h"

namespace Zorvane::Folian::COS {
class SecurityHandler;
}

// Each shading of the pages' resources (and each shading pattern's
// shading) drawn alone through "sh" into a 64 x 64 RGB target over the
// page's MediaBox, for the corpus walk.

namespace Zorvane::Folian::DAL::Rendering::Testing {

struct ShadingDrawWalk {
    long Drawn = 0, Errors = 0;
    std::vector<std::string> Notes;
};

void WalkShadingDraws(IO::StreamPtr input, const std::shared_ptr<COS::SecurityHandler>& handler,
                      ShadingDrawWalk& walk);

} // namespace Zorvane::Folian::DAL::Rendering::Testing
