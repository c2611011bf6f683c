/*
 * Builds a form-control token from a list of texts it takes by value and moves in, and copies
 * another one's fields after the base copy and AsControl.
 */
#include "vexel/tokens/token/ControlToken.h"

#include <utility>

namespace Zorvane::Vexel {

ControlToken::ControlToken(const TokenBox& rect, std::int32_t drawOrder0, std::int32_t kind0, std::uint8_t flags0,
                           std::int32_t groupIndex0, std::vector<Quelm::WString> items0)
    : Token(kControl, rect), kind(kind0), flags(flags0), groupIndex(groupIndex0), items(std::move(items0))
{
    drawOrder = drawOrder0;
}

void ControlToken::CopyFrom(const Token& other)
{
    Token::CopyFrom(other);
    const ControlToken& o = other.AsControl();
    kind = o.kind;
    flags = o.flags;
    groupIndex = o.groupIndex;
    // A self-copy has nothing to do for the list.
    if (&o != this)
        items = o.items;
}

} // namespace Zorvane::Vexel
