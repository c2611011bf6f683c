#pragma once

#include <string>
#include <vector>

namespace Zorvane::Folian::DAL::Testing {

// The stack a calculator program leaves, deepest first, separated by
// spaces: integers as digits, reals always with a point or an exponent,
// booleans as words (the way Ghostscript's == prints them).
std::string RunProgram(const std::string& program);

// What Ghostscript leaves for each program, in the same notation, or "ERR"
// when it stops with an error. Empty when gs is missing or fails; `cpu`
// receives the child's CPU seconds.
std::vector<std::string> RunWithGhostscript(const std::vector<std::string>& programs, double& cpu);

} // namespace Zorvane::Folian::DAL::Testing
