#pragma once

#include <ostream>
#include <string>

namespace Zorvane::Vexel {
class Tokenizer;
}

namespace Zorvane::Vexel::Testing {

// Writes the page's visible text tokens, one a line, as compare_tokens.py
// reads them: mode, file, page, left, top, right, bottom, the characters'
// x positions joined by "," and the text (tabs and newlines as spaces).
void WriteTextTokens(std::ostream& out, int mode, const std::string& file, int page, const Tokenizer& tokenizer);

// Runs compare_tokens.py over the recorded streams and the token rows;
// false when it could not run or failed. `json` gets what it printed.
// pageContent: the oracle words of annotation appearances are left out
// (tokens of a drawer that draws the page's content alone).
bool CompareTokens(const std::string& streams, const std::string& tokens, const std::string& misses,
                   std::string& json, bool pageContent = false);
// A count of compare_tokens.py's JSON for one mode ("mode0"), -1 if absent.
long TokenField(const std::string& json, const std::string& mode, const std::string& key);

} // namespace Zorvane::Vexel::Testing
