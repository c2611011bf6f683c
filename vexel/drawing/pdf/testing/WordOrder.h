#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "quelm/Text.h"
#include "vexel/tokens/token/TextToken.h"

// Words in reading order, for comparing the final token list with the
// reading order of independent tools.
namespace Zorvane::Vexel::Testing {

// Lower-cased ASCII, the fi and fl ligatures spelled out, the minus sign
// written as a hyphen-minus (our text gives the minus glyph as "-", poppler
// as U+2212; it is one character to a reader), combining marks left out
// (poppler joins an accent drawn over a letter, X with a tilde above, into
// the letter and U+0303; our text has the letter alone), punctuation cut
// from both ends; empty when nothing is left.
inline std::string NormalWord(std::string w)
{
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\xEF\xAC\x81", "fi"},
                                   {"\xEF\xAC\x82", "fl"},
                                   {"\xE2\x88\x92", "-"}})
        for (std::size_t p; (p = w.find(from)) != std::string::npos;)
            w.replace(p, from.size(), to);
    // U+0300 to U+036F: CC 80 to CD AF in UTF-8.
    std::string bare;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const auto a = static_cast<unsigned char>(w[i]);
        const auto b = i + 1 < w.size() ? static_cast<unsigned char>(w[i + 1]) : 0u;
        if ((a == 0xCC && b >= 0x80 && b <= 0xBF) || (a == 0xCD && b >= 0x80 && b <= 0xAF)) {
            ++i;
            continue;
        }
        bare += w[i];
    }
    w.swap(bare);
    const std::string cut = ".,;:!?()[]\"'";
    const auto a = w.find_first_not_of(cut), b = w.find_last_not_of(cut);
    if (a == std::string::npos)
        return {};
    w = w.substr(a, b - a + 1);
    for (char& c : w)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return w;
}

inline void AddWords(const std::string& text, std::vector<std::string>& out)
{
    std::istringstream split(text);
    for (std::string w; split >> w;)
        if (std::string n = NormalWord(w); !n.empty())
            out.push_back(n);
}

// A word broken at a line end ("adip-" "iscing") made whole again, as
// pdftotext does it.
inline void JoinHyphenated(std::vector<std::string>& words)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i];
        while (w.size() > 1 && w.back() == '-' && i + 1 < words.size())
            w = w.substr(0, w.size() - 1) + words[++i];
        out.push_back(w);
    }
    words.swap(out);
}

// The words of the text tokens of a list from head on.
inline std::vector<std::string> ListWords(const Token* head)
{
    std::vector<std::string> out;
    for (const Token* k = head; k; k = k->next)
        if (k->type == Token::kText) {
            std::string s;
            Quelm::U16ToU8(k->AsText().GetText(), s);
            AddWords(s, out);
        }
    JoinHyphenated(out);
    return out;
}

// The longest common subsequence of the two word lists.
inline std::size_t CommonWords(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j)
            next[j + 1] = a[i] == b[j] ? row[j] + 1 : std::max(row[j + 1], next[j]);
        std::swap(row, next);
    }
    return row[b.size()];
}

// How many words the two lists share, as multisets: what an order can at
// most keep.
inline std::size_t SharedWords(std::vector<std::string> a, std::vector<std::string> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both.size();
}

// What a final list says, token by token, for comparing two runs.
inline std::string DescribeList(const Token* head)
{
    std::string out;
    for (const Token* k = head; k; k = k->next) {
        out += std::to_string(k->type) + " " + std::to_string(k->rowNumber) + " " + std::to_string(k->position) + " " +
               std::to_string(k->colParIndex) + " " + std::to_string(k->columnNumber) + " " +
               std::to_string(k->regionIndex) + " " + std::to_string(k->regionOrder) + " ";
        if (k->type == Token::kText) {
            out += std::to_string(k->AsText().kindCode) + " ";
            for (char16_t c : k->AsText().GetText())
                out += std::to_string(static_cast<unsigned>(c)) + ",";
        }
        out += "\n";
    }
    return out;
}

} // namespace Zorvane::Vexel::Testing
