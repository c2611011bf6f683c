#include "vexel/tokens/records/ShapeList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <list>
#include <random>
#include <vector>

namespace Zorvane::Vexel {
namespace {

using Mirror = std::list<Shape>;

Shape Made(std::int32_t n)
{
    Shape s;
    s.x1 = n;
    s.y1 = -n;
    s.x2 = n * 3;
    s.y2 = n ^ 0x5a5a;
    s.width = n * 0.25;
    s.kind = n % 7;
    s.color = n * 31;
    s.drawOrder = n;
    return s;
}

template <class List>
typename List::iterator At(List& list, std::size_t index)
{
    return std::next(list.begin(), static_cast<std::ptrdiff_t>(index));
}

bool Same(const ShapeList& list, const Mirror& mirror)
{
    return list.size() == mirror.size() && std::equal(list.begin(), list.end(), mirror.begin());
}

// Lists that share one pool (the second and third made from the first's
// allocator) take random insertions, erasures, splices between any two of
// them and clears, the same as std::lists beside them. Three phases: the
// pool grows past its large blocks, shrinks to nothing (its blocks go
// back) and grows again from the released blocks.
TEST(ShapeList, SharedPoolFollowsStdList)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        ShapeList first;
        ShapeList second(first.get_allocator());
        ShapeList third(first.get_allocator());
        ASSERT_TRUE(first.get_allocator() == third.get_allocator());
        ShapeList* lists[] = {&first, &second, &third};
        Mirror mirrors[3];
        const NodePool& pool = first.get_allocator().Pool();
        std::int32_t next = 0;
        const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
        const auto check = [&] {
            std::size_t live = 0;
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(Same(*lists[i], mirrors[i])) << "list " << i;
                live += mirrors[i].size();
            }
            EXPECT_EQ(pool.Live(), live);
        };
        const auto clearAll = [&] {
            for (int i = 0; i < 3; ++i) {
                lists[i]->clear();
                mirrors[i].clear();
            }
            check();
            EXPECT_EQ(pool.Reserved(), NodePool::kFirstBlockBytes);
        };
        // Each phase: steps, how many in 16 of them add, the clears' share
        // (1 in so many steps, 0 none) and the blocks' bytes it must pass.
        struct Phase {
            int steps;
            unsigned adds;
            int clears;
            std::size_t reach;
        };
        const Phase phases[] = {{200000, 15, 0, 2 * NodePool::kLargeBlockBytes},
                                {150000, 12, 40000, NodePool::kLargeBlockBytes}};
        for (const Phase& phase : phases) {
            std::size_t largest = 0;
            for (int step = 0; step < phase.steps; ++step) {
                const std::size_t i = pick(2), j = pick(2);
                ShapeList& a = *lists[i];
                Mirror& m = mirrors[i];
                ShapeList& b = *lists[j];
                Mirror& n = mirrors[j];
                if (phase.clears && pick(phase.clears - 1) == 0) {
                    a.clear();
                    m.clear();
                } else if (pick(15) < phase.adds) {
                    const Shape s = Made(next++);
                    switch (pick(2)) {
                    case 0:
                        a.push_front(s);
                        m.push_front(s);
                        break;
                    case 1:
                        a.push_back(s);
                        m.push_back(s);
                        break;
                    default: {
                        // Near the front, so that the walk to the position stays short.
                        const std::size_t k = std::min(pick(8), m.size());
                        a.insert(At(a, k), s);
                        m.insert(At(m, k), s);
                    }
                    }
                } else if (!m.empty()) {
                    const std::size_t k = std::min(pick(8), m.size() - 1);
                    const std::size_t to = std::min(pick(8), n.size());
                    const std::size_t count = std::min(pick(5), m.size() - k);
                    switch (pick(3)) {
                    case 0:
                        a.erase(At(a, k));
                        m.erase(At(m, k));
                        break;
                    case 1:
                        // One element to another list, or within its own.
                        b.splice(At(b, to), a, At(a, k));
                        n.splice(At(n, to), m, At(m, k));
                        break;
                    case 2:
                        if (i != j) {
                            b.splice(At(b, to), a, At(a, k), At(a, k + count));
                            n.splice(At(n, to), m, At(m, k), At(m, k + count));
                        } else {
                            a.erase(At(a, k), At(a, k + count));
                            m.erase(At(m, k), At(m, k + count));
                        }
                        break;
                    default:
                        if (i != j) {
                            b.splice(b.begin(), a);
                            n.splice(n.begin(), m);
                        }
                    }
                }
                largest = std::max(largest, pool.Reserved());
                if (step % 5000 == 0)
                    check();
            }
            check();
            // Past the small blocks, into the large ones.
            EXPECT_GT(largest, phase.reach);
            // Everything goes back, and the next phase starts from the
            // released blocks.
            clearAll();
        }
    }
}

// Copies get a pool of their own; moves and swaps carry theirs along, so
// that the nodes always go back to the pool they came from.
TEST(ShapeList, CopiesMovesAndSwaps)
{
    ShapeList original;
    Mirror mirror;
    for (std::int32_t n = 0; n < 5000; ++n) {
        original.push_front(Made(n));
        mirror.push_front(Made(n));
    }
    ShapeList copy(original);
    EXPECT_FALSE(copy.get_allocator() == original.get_allocator());
    EXPECT_TRUE(Same(copy, mirror));
    EXPECT_EQ(copy.get_allocator().Pool().Live(), mirror.size());

    ShapeList assigned;
    assigned.push_back(Made(-1));
    assigned = original;
    EXPECT_FALSE(assigned.get_allocator() == original.get_allocator());
    EXPECT_TRUE(Same(assigned, mirror));
    EXPECT_EQ(assigned.get_allocator().Pool().Live(), mirror.size());

    const NodePool* pool = &original.get_allocator().Pool();
    ShapeList moved(std::move(original));
    EXPECT_EQ(&moved.get_allocator().Pool(), pool);
    EXPECT_TRUE(Same(moved, mirror));
    // The moved-from list stays usable, on its pool.
    original.push_back(Made(-2));
    EXPECT_EQ(pool->Live(), mirror.size() + 1);
    original.clear();

    ShapeList small;
    small.push_back(Made(-3));
    std::swap(small, moved);
    EXPECT_EQ(&small.get_allocator().Pool(), pool);
    EXPECT_TRUE(Same(small, mirror));
    moved = std::move(small);
    EXPECT_EQ(&moved.get_allocator().Pool(), pool);
    EXPECT_TRUE(Same(moved, mirror));
    EXPECT_EQ(pool->Live(), mirror.size());
}

} // namespace
} // namespace Zorvane::Vexel
