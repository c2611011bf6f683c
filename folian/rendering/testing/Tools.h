#pragma once

#include <string>
#include <vector>

#include "folian/cos/testing/CpuTime.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

using Folian::Testing::FindTool;

// Runs a program found on PATH under a CPU bound, standard output to
// `output`; the end says how it went (Started false when it is missing).
Folian::Testing::ChildEnd RunTool(std::vector<std::string> argv, double cpuSeconds, const std::string& output = {});

} // namespace Zorvane::Folian::DAL::Rendering::Testing
