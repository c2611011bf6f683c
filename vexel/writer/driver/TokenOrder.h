#pragma once

namespace Zorvane::Vexel {

class Token;

// Deep copies (Token::Clone) of the chain from head, linked through next
// and prev, sorted by drawing order, ascending; equal orders keep their
// chain order. The caller owns the copies (DeleteTokenList). A failure
// deletes the copies made so far.
Token* CopyInDrawingOrder(const Token* head);

// Sorts a chain in place by drawing order, stable, relinking only: a merge
// sort of the linked list, O(n log n), no allocation. Returns the new head.
Token* SortByDrawingOrder(Token* head);

} // namespace Zorvane::Vexel
