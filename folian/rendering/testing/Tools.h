#pragma once

#include <string>
#include <vector>

#include "folian/cos/testing/CpuTime.h"
#include "folian/rendering/testing/Netpbm.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

using Folian::Testing::FindTool;

// Runs a program found on PATH under a CPU bound, standard output to
// `output`; the end says how it went (Started false when it is missing).
Folian::Testing::ChildEnd RunTool(std::vector<std::string> argv, double cpuSeconds, const std::string& output = {});

// Page 1 of `pdf` through mutool draw and pdftoppm at `dpi`, gray or RGB,
// into files from `base` on; an empty text when both gave a raster, else
// what failed.
std::string RenderWithPeers(const std::string& pdf, const std::string& base, bool gray, int dpi, Raster& mutool,
                            Raster& poppler);

} // namespace Zorvane::Folian::DAL::Rendering::Testing
