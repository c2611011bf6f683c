/*
 * Writes a tokenizer's text tokens as tab-separated rows, has a Python script compare such rows
 * with the recorded streams, and picks counts out of the JSON it prints. The script is a separate
 * process that reads files, so the rows must be flushed to disk before CompareTokens runs.
 */
#include "vexel/drawing/base/testing/TokenRows.h"

#include <cstdio>
#include <cstdlib>

#include "quelm/Text.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::Testing {

void WriteTextTokens(std::ostream& out, int mode, const std::string& file, int page, const Tokenizer& tokenizer)
{
    for (Token* t = tokenizer.GetChainHead(); t; t = t->next) {
        if (t->type != Token::kText || t->isEmpty)
            continue;
        const TextToken& text = t->AsText();
        std::string xs;
        for (float x : text.GetXPoses())
            xs += (xs.empty() ? "" : ",") + std::to_string(x);
        std::string s;
        Quelm::U16ToU8(text.GetText(), s);
        // A tab or line break inside the text would split the row.
        for (char& c : s)
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        // closedTextRight counts only when it lies right of the left edge: with left 10 and right
        // 50, 40 gives 40 but 0 gives 50.
        const float right = text.closedTextRight > t->left ? text.closedTextRight : t->right;
        out << mode << '\t' << file << '\t' << page << '\t' << t->left << '\t' << t->top << '\t' << right << '\t'
            << t->bottom << '\t' << xs << '\t' << s << '\n';
    }
}

bool CompareTokens(const std::string& streams, const std::string& tokens, const std::string& misses,
                   std::string& json, bool pageContent)
{
    const std::string command = std::string(PLOTMERE_PYTHON) + " " + PLOTMERE_SOURCE_DIR +
                                "/vexel/tokens/testing/compare_tokens.py " + streams + " " + tokens + " " + misses +
                                (pageContent ? " --page-content" : "");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    json.clear();
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe))
        json += buffer;
    // A nonzero exit gives false, yet json keeps what was printed.
    return pclose(pipe) == 0;
}

long TokenField(const std::string& json, const std::string& mode, const std::string& key)
{
    const auto at = json.find("\"" + mode + "\"");
    const auto from = json.find("\"" + key + "\": ", at);
    if (at == std::string::npos || from == std::string::npos)
        return -1;
    // The 4 covers two quotes, the colon and the space.
    return std::strtol(json.c_str() + from + key.size() + 4, nullptr, 10);
}

} // namespace Zorvane::Vexel::Testing
