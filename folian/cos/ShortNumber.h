#pragma once

#include <string_view>

namespace Zorvane::Folian::COS {

// The value Object::ToDouble gives a Number of this text, for the short
// forms content is written in (an optional '-', digits, at most one '.');
// false for anything else, which only ToDouble decides.
bool ReadShortNumber(std::string_view text, double& value);

} // namespace Zorvane::Folian::COS
