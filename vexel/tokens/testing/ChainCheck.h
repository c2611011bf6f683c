#pragma once

#include <set>
#include <string>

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

} // namespace Zorvane::Vexel::Testing
