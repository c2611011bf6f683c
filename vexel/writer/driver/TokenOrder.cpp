/*
 * Puts tokens in drawing order without touching the chain they come from. CopyInDrawingOrder
 * clones the chain and passes the clones to SortByDrawingOrder, which merges ever longer runs
 * through Merge. Merging follows next alone, so prev is stale until the sort's last loop sets it
 * again.
 */
#include "vexel/writer/driver/TokenOrder.h"

#include <cstddef>
#include <memory>

#include "vexel/tokens/token/Token.h"

namespace Zorvane::Vexel {
namespace {

// Merges two sorted runs linked by next; on equal orders a's token first,
// so the sort is stable.
Token* Merge(Token* a, Token* b)
{
    Token* head = nullptr;
    Token** tail = &head;
    while (a && b) {
        // A reference to a or b itself, so moving take on moves the head of that run.
        Token*& take = b->drawOrder < a->drawOrder ? b : a;
        *tail = take;
        tail = &take->next;
        take = take->next;
    }
    *tail = a ? a : b;
    return head;
}

} // namespace

Token* SortByDrawingOrder(Token* head)
{
    // Bottom-up: runs of width 1, 2, 4, ... merged pairwise over the list.
    std::size_t length = 0;
    for (Token* t = head; t; t = t->next)
        ++length;
    // Five tokens take the widths 1, 2 and 4; an empty or single-token chain skips the loop.
    for (std::size_t width = 1; width < length; width *= 2) {
        Token* rest = head;
        Token* sorted = nullptr;
        Token** tail = &sorted;
        while (rest) {
            Token* a = rest;
            Token* cut = a;
            for (std::size_t k = 1; k < width && cut->next; ++k)
                cut = cut->next;
            // May be null at the end of the list: five tokens at width 2 split into 2 and 2, then
            // 1 and none.
            Token* b = cut->next;
            cut->next = nullptr;
            Token* end = b;
            for (std::size_t k = 1; k < width && end && end->next; ++k)
                end = end->next;
            rest = end ? end->next : nullptr;
            if (end)
                end->next = nullptr;
            *tail = Merge(a, b);
            while (*tail)
                tail = &(*tail)->next;
        }
        head = sorted;
    }
    Token* previous = nullptr;
    for (Token* t = head; t; t = t->next) {
        t->prev = previous;
        previous = t;
    }
    return head;
}

Token* CopyInDrawingOrder(const Token* head)
{
    Token* first = nullptr;
    Token* last = nullptr;
    try {
        for (const Token* t = head; t; t = t->next) {
            Token* copy = t->Clone().release();
            // Cuts the links a clone may have brought along, so none leads into the source chain.
            copy->next = nullptr;
            copy->prev = last;
            copy->anchor = nullptr;
            copy->overlapped = nullptr;
            (last ? last->next : first) = copy;
            last = copy;
        }
    } catch (...) {
        while (first) {
            Token* next = first->next;
            delete first;
            first = next;
        }
        throw;
    }
    return SortByDrawingOrder(first);
}

} // namespace Zorvane::Vexel
