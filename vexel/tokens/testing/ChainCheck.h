#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::Testing {

// Empty when the tokenizer's chain is whole: next and prev agree, the
// current token ends the chain, and every anchor, overlap target, anchor
// token and pending token names a token of the chain. Otherwise what is
// wrong, for the test's message.
inline std::string CheckChain(const Tokenizer& t)
{
    std::set<const Token*> chain;
    const Token* prev = nullptr;
    const Token* last = nullptr;
    for (const Token* p = t.GetChainHead(); p; p = p->next) {
        if (!chain.insert(p).second)
            return "the chain runs in a circle";
        if (p->prev != prev)
            return "a prev link disagrees with next";
        prev = last = p;
    }
    if (t.GetCurrentToken() != last)
        return "the current token does not end the chain";
    for (const Token* p : chain) {
        if (p->anchor && !chain.count(p->anchor))
            return "an anchor names a token outside the chain";
        if (p->overlapped && !chain.count(p->overlapped))
            return "an overlap target names a token outside the chain";
    }
    if (t.GetAnchorToken() && !chain.count(t.GetAnchorToken()))
        return "the anchor token is outside the chain";
    if (t.GetPendingToken() && !chain.count(t.GetPendingToken()))
        return "the pending token is outside the chain";
    return {};
}

// Everything AddChar decides of the chain, token by token, for comparing two
// runs: kind, flags, the box to the bit, text, positions and fonts, and
// where the anchor, overlap target and the tokenizer's own pointers stand.
inline std::string DescribeChain(const Tokenizer& t)
{
    std::map<const Token*, long> at;
    long n = 0;
    for (const Token* p = t.GetChainHead(); p && !at.count(p); p = p->next)
        at[p] = n++;
    const auto index = [&](const Token* p) { return p ? (at.count(p) ? at[p] : -2L) : -1L; };
    const auto bits = [](float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%a ", static_cast<double>(v));
        return std::string(b);
    };
    std::string out = std::to_string(index(t.GetCurrentToken())) + " " + std::to_string(index(t.GetAnchorToken())) +
                      " " + std::to_string(index(t.GetPendingToken())) + "\n";
    const Token* p = t.GetChainHead();
    for (long k = 0; k < n; ++k, p = p->next) {
        out += std::to_string(p->type) + " " + std::to_string(p->isEmpty) + std::to_string(p->setAside) +
               std::to_string(p->selected) + std::to_string(p->overlapPending) + std::to_string(p->atVerticalLine) + " " +
               std::to_string(index(p->anchor)) + " " + std::to_string(index(p->overlapped)) + " " + bits(p->left) +
               bits(p->right) + bits(p->textRight) + bits(p->closedTextRight) + bits(p->bottom) + bits(p->top);
        if (p->type == Token::kText) {
            const TextToken& tt = p->AsText();
            for (std::size_t c = 0; c < tt.GetText().size(); ++c)
                out += std::to_string(static_cast<unsigned>(tt.GetText()[c])) + "@" + bits(tt.GetXPoses()[c]) + "f" +
                       std::to_string(tt.GetFontIDs()[c]) + ",";
        }
        out += "\n";
    }
    return out;
}

} // namespace Zorvane::Vexel::Testing
