/*
 * Renders objects as one canonical text, so that objects which differ just in spelling or key
 * order compare equal as strings. Canon handles a single object and calls CanonEntries for
 * dictionaries, which calls Canon again for the values. Numbers go through CanonicalNumber, and
 * other texts that may hold arbitrary bytes go through Esc.
 */
#include "folian/cos/testing/Canon.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace Zorvane::Folian::COS::Testing {

// A space is escaped too, because the canonical text uses it as a separator. The unsigned
// conversion keeps 0xE9 at "\xe9"; a negative char would print as more digits.
std::string Esc(const std::string& bytes)
{
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x21 && c <= 0x7E && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        }
    }
    return out;
}

// The canonical decimal of a number text, or "num?" and the text when it is
// no decimal number at all ("1.2.3", "--").
std::string CanonicalNumber(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string whole;
    std::string fraction;
    bool dot = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            (dot ? fraction : whole).push_back(c);
            digits = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            // Reached by a second dot, a second sign or any other character.
            return "num?" + Esc(text);
        }
    }
    // Catches texts such as "", "+" and ".", which pass the loop without a digit.
    if (!digits)
        return "num?" + Esc(text);
    // For "000" nothing but zeros is found, npos is cut to the size and whole becomes empty; "007"
    // becomes "7".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (whole.empty())
        whole = "0";
    std::string out = whole;
    if (!fraction.empty())
        out += "." + fraction;
    // "-.50" gives "-0.5", while "-0.0" has become "0" and loses its sign.
    if (negative && out != "0")
        out = "-" + out;
    return out;
}

std::string CanonEntries(const Dictionary& entries)
{
    std::vector<std::pair<std::string, std::string>> items;
    for (const Dictionary::Entry& e : entries)
        if (e.Value && !e.Value->IsNull())
            items.emplace_back(e.Key, Canon(*e.Value));
    // Sorts by the raw key bytes, before Esc changes them.
    std::sort(items.begin(), items.end());
    std::string out = "<<";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? " /" : "/") + Esc(items[i].first) + " " + items[i].second;
    return out + ">>";
}

std::string Canon(const Object& o)
{
    switch (o.Kind) {
    case ObjectKind::Number: return CanonicalNumber(o.Text);
    case ObjectKind::Name: return "/" + Esc(o.Text);
    case ObjectKind::String: return "\"" + Esc(o.Text) + "\"";
    case ObjectKind::Keyword: return "kw:" + Esc(o.Text);
    case ObjectKind::Boolean: return o.Text;
    case ObjectKind::Null: return "null";
    case ObjectKind::Reference:
        return "ref:" + std::to_string(o.ID.Number) + " " + std::to_string(o.ID.Generation);
    case ObjectKind::Array: {
        std::string out = "[";
        // An empty pointer is shown as <empty>, so it stays distinct from a null object.
        for (std::size_t i = 0; i < o.Elements.Size(); ++i)
            out += (i ? " " : "") + (o.Elements[i] ? Canon(*o.Elements[i]) : std::string("<empty>"));
        return out + "]";
    }
    // Takes dictionaries and streams.
    default: return CanonEntries(o.Entries);
    }
}

} // namespace Zorvane::Folian::COS::Testing
