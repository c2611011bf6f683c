#pragma once

#include "folian/rendering/images/DrawImage.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

// The tests hand pictures straight to the renderer's own set-up.
using TestPicture = Rendering::Picture;
using Rendering::DrawPicture;
using Rendering::PictureReport;

} // namespace Zorvane::Folian::DAL::Rendering::Testing
