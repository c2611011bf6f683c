/*
 * Checks the copying sort against std::stable_sort. Chain builds and owns the source tokens, and
 * Walk reads a chain back as pairs of order and place, so a wrong order and a swapped tie both
 * show. The copies belong to the test, which deletes them with Free.
 */
#include "vexel/writer/driver/TokenOrder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vexel/tokens/token/TextToken.h"

namespace Zorvane::Vexel {
namespace {

// A chain of text tokens, each with its order and its place in the chain
// as its first character.
struct Chain {
    explicit Chain(const std::vector<int>& orders)
    {
        Token* last = nullptr;
        for (std::size_t i = 0; i < orders.size(); ++i) {
            auto t = std::make_unique<TextToken>(10.0f, 20.0f, 30.0f, 10.0f, false);
            // The letter tells the place for up to 26 tokens; after that it starts again at a, so
            // place 26 reads as 0.
            t->AddCharBack(static_cast<Quelm::WChar>(u'a' + i % 26), 2, 10.0f, {}, false);
            t->drawOrder = orders[i];
            Token* raw = t.get();
            owned.push_back(std::move(t));
            raw->prev = last;
            (last ? last->next : head) = raw;
            last = raw;
        }
    }
    Token* head = nullptr;
    // The source tokens are freed from here; next and prev merely link them.
    std::vector<std::unique_ptr<TextToken>> owned;
};

void Free(Token* t)
{
    while (t) {
        Token* next = t->next;
        delete t;
        t = next;
    }
}

// (order, place) of each token, walking next; checks prev on the way.
std::vector<std::pair<int, int>> Walk(const Token* head)
{
    std::vector<std::pair<int, int>> out;
    const Token* previous = nullptr;
    for (const Token* t = head; t; t = t->next) {
        EXPECT_EQ(t->prev, previous);
        previous = t;
        out.emplace_back(t->drawOrder, t->AsText().GetText()[0] - u'a');
    }
    return out;
}

TEST(TokenOrder, StableByDrawingOrder)
{
    const struct {
        const char* name;
        std::vector<int> orders;
    } cases[] = {
        {"empty", {}},
        {"one", {5}},
        {"sorted", {1, 2, 3}},
        {"reversed", {3, 2, 1}},
        {"equal orders keep the chain", {4, 4, 4, 4}},
        {"mixed", {5, 1, 5, 0, 1, -3, 5, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(c.orders);
        Token* sorted = CopyInDrawingOrder(chain.head);
        std::vector<std::pair<int, int>> expected;
        for (std::size_t i = 0; i < c.orders.size(); ++i)
            expected.emplace_back(c.orders[i], static_cast<int>(i));
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        EXPECT_EQ(Walk(sorted), expected);
        // The source chain is as it was: copies were sorted, not it.
        for (std::size_t i = 0; i < c.orders.size(); ++i)
            expected[i] = {c.orders[i], static_cast<int>(i)};
        EXPECT_EQ(Walk(chain.head), expected);
        Free(sorted);
    }
}

TEST(TokenOrder, LongRandomChains)
{
    // The fixed seed gives the same chains on every run.
    std::mt19937 random(40);
    // 4097 is one more than a power of two, so the last pass merges 4096 sorted tokens with a
    // single one.
    for (const std::size_t n : {2u, 3u, 17u, 1000u, 4097u}) {
        SCOPED_TRACE(n);
        std::vector<int> orders(n);
        // Seven possible orders make ties plentiful in the long chains, which puts stability to
        // the test.
        for (int& o : orders)
            o = static_cast<int>(random() % 7);
        Chain chain(orders);
        Token* sorted = CopyInDrawingOrder(chain.head);
        std::vector<std::pair<int, int>> expected;
        // Wraps the place as Chain wraps its letters, so the pairs can match.
        for (std::size_t i = 0; i < n; ++i)
            expected.emplace_back(orders[i], static_cast<int>(i % 26));
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        EXPECT_EQ(Walk(sorted), expected);
        Free(sorted);
    }
}

} // namespace
} // namespace Zorvane::Vexel
