#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The name rules of the installed-font collector: word splitting, the
// normalisation of a requested font name and the style words the
// descriptor flags add.

namespace Zorvane::Folian::DAL::Helpers {

// Words between spaces; runs of spaces give no empty words.
std::vector<std::string> SplitAtSpaces(const std::string& text);

// What the name table did: go on scoring the request, or answer with the
// Gill Sans Condensed slot (else the Arial Narrow slot) first.
enum class RequestSlot { None, UltraCompressed };

// The request made of a base name, the rules in their fixed order. When
// `narrowSlots` (either of those slots is filled) and the name is an
// UltraCompressed Helvetica, the request stays as far as it got and the
// result says so; else the whole table runs.
RequestSlot NormalizeRequest(const std::string& baseFontName, bool narrowSlots, std::string& request);

// " Italic" and " Bold" from the descriptor flags; "Bold" dropped beside
// "Black".
void AppendFlagStyles(std::uint32_t flags, std::string& request);

} // namespace Zorvane::Folian::DAL::Helpers
