#pragma once

#include <string>
#include <vector>

namespace Zorvane::Folian::DAL::Testing {

// Runs a tool with the input on its standard input (kept below a pipe's
// size) and returns its standard output; false when it cannot start or
// fails. `cpu` receives the child's CPU seconds (wait4); a wall-clock
// backstop of 300 s only ends a hung child.
bool RunTool(const std::vector<std::string>& arguments, const std::string& input, std::string& output,
             double& cpu);

} // namespace Zorvane::Folian::DAL::Testing
