#include "vexel/util/fonts/StyleWords.h"

#include <algorithm>

namespace Zorvane::Vexel {
namespace {

void DropTrailingSpaces(std::string& text)
{
    const std::size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
}

// Entries of from that equal an entry of which all go.
void RemoveAll(std::vector<std::string>& from, const std::vector<std::string>& which)
{
    const auto listed = [&](const std::string& s) { return std::find(which.begin(), which.end(), s) != which.end(); };
    from.erase(std::remove_if(from.begin(), from.end(), listed), from.end());
}

} // namespace

void GetFontStyleWords(std::vector<std::string>& styles)
{
    // "Extra Bold" before "Bold", so that a name ending in it yields it alone.
    styles.assign({"Regular", "Italic", "Inclined", "Oblique", "Extra Bold", "Bold"});
}

void GetStyleSuffixes(const std::string& name, std::vector<std::string>& styles)
{
    std::vector<std::string> words;
    GetFontStyleWords(words);
    std::string rest = name;
    DropTrailingSpaces(rest);
    for (const std::string& word : words) {
        if (rest.size() <= word.size())
            continue;
        const std::size_t at = rest.size() - word.size() - 1;
        if (rest[at] == ' ' && rest.compare(at + 1, word.size(), word) == 0) {
            styles.push_back(word);
            rest.resize(at + 1);
            DropTrailingSpaces(rest);
        }
    }
}

void FindStyleWords(const std::string& text, std::vector<std::string>& styles)
{
    std::vector<std::string> words;
    GetFontStyleWords(words);
    std::string rest = " " + text;
    for (const std::string& word : words) {
        const std::size_t at = rest.find(" " + word);
        if (at != std::string::npos) {
            styles.push_back(word);
            // The space stays: "Extra Bold" leaves " Extra " behind, in
            // which "Bold" is found no more.
            rest.erase(at + 1, word.size());
        }
    }
}

void RemoveStylesFromFontName(std::string& name, const std::vector<std::string>& remove)
{
    std::vector<std::string> found;
    GetStyleSuffixes(name, found);
    if (found.empty())
        return;
    // The last word found is the left-most of the run: cutting at its
    // last occurrence takes the whole run.
    name.resize(name.rfind(found.back()));
    RemoveAll(found, remove);
    std::string kept;
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        kept += (kept.empty() ? "" : " ") + *it;
    DropTrailingSpaces(name);
    if (!kept.empty())
        name += " " + kept;
}

bool FontNameHasStyles(const std::string& name, const std::string& styles)
{
    if (styles.empty())
        return false;
    std::vector<std::string> wanted, have;
    FindStyleWords(styles, wanted);
    GetStyleSuffixes(name, have);
    RemoveAll(wanted, have);
    return wanted.empty();
}

} // namespace Zorvane::Vexel
