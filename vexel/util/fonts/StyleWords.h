#pragma once

#include <string>
#include <vector>

// Style words at the end of font names ("Arial Bold Italic"), so that the
// text writer can give a family with separate bold and italic switches.
// Narrow names, exact case; a word counts only after a space. Pure: each
// call builds its own word list.
namespace Zorvane::Vexel {

// Emptied, then "Regular", "Italic", "Inclined", "Oblique", "Extra Bold",
// "Bold": the order in which the words are tried.
void GetFontStyleWords(std::vector<std::string>& styles);

// Appends the style words that end the name (trailing spaces ignored), in
// the order they were stripped. Each word is tried once, in the order
// above: "Arial Italic Bold" gives only Bold.
void GetStyleSuffixes(const std::string& name, std::vector<std::string>& styles);

// Appends the style words found anywhere in the text after a space (or at
// its start), in the order above; a word found is taken out of the text so
// that "Bold" is not found again inside "Extra Bold".
void FindStyleWords(const std::string& text, std::vector<std::string>& styles);

// Cuts the run of style suffixes off the name and appends again, in their
// order, those not in remove.
void RemoveStylesFromFontName(std::string& name, const std::vector<std::string>& remove);

// True when every style word of styles is among the name's style suffixes
// (also when styles holds no style word); false for empty styles.
bool FontNameHasStyles(const std::string& name, const std::string& styles);

} // namespace Zorvane::Vexel
