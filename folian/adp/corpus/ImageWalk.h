#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "folian/adp/core/Document.h"
#include "folian/cos/ObjID.h"

// Every image XObject reachable from the pages: the XObject maps of each
// page's resources (inherited ones too) and of the forms they hold, walked
// over the low-level objects; each image is built through its typed handle.

namespace Zorvane::Folian::ADP::Testing {

struct ImageInfo {
    std::uint32_t Width = 0, Height = 0;
    int BitsPerComponent = 0;
    bool HasBitsPerComponent = false;
    // As pdfimages names colour families; "-" for a stencil mask, "none"
    // when the image names none.
    std::string Color;
    bool Stencil = false, Interpolate = false, SMask = false, Mask = false;
};

struct ImageWalk {
    long Images = 0, Errors = 0;
    std::map<COS::ObjID, ImageInfo> Found;
    std::vector<std::string> ErrorNotes;
};

void WalkImages(Document& document, ImageWalk& walk);

const char* ColorFamilyName(int family);

} // namespace Zorvane::Folian::ADP::Testing
