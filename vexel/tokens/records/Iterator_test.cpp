/*
 * Checks list positions that hold their list only weakly: stepping, comparing, moving elements,
 * and the errors raised once the list is gone. MakeList builds a list whose draw orders identify
 * its elements, At gives a position in it, and Orders reads the sequence back after a move. Raised
 * hands over the errors of a call, which ExpectIteratorFrame compares with the expected code,
 * function text and line.
 */
#include "vexel/tokens/records/Iterator.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "vexel/core/testing/Frames.h"
#include "vexel/tokens/records/PageRecords.h"
#include "vexel/tokens/records/ShapeList.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Raised;
using ShapeIterator = Iterator<ShapeList>;

// Written out in full, not built with FunctionName, so that the spelling itself is under test. It
// ends in "::" so that a member name can be appended.
const char* const kShapeInstance =
    "Vexel::Iterator<class std::list<class Zorvane::Vexel::Shape,class std::allocator<class Zorvane::Vexel::Shape> > >::";
const char* const kClipInstance = "Vexel::Iterator<class std::list<class Zorvane::Vexel::ClipPoint,class "
                                  "std::allocator<class Zorvane::Vexel::ClipPoint> > >::";

void ExpectIteratorFrame(const Quelm::Errors& e, const char* code, const std::string& function, int line)
{
    // An ASSERT leaves the function here, so e[0] is not read when nothing was raised.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Code, code);
    EXPECT_EQ(e[0].Function, function);
    EXPECT_EQ(e[0].Line, line);
    EXPECT_TRUE(e[0].Data1.empty() && e[0].Data2.empty() && e[0].Data3.empty() && e[0].Data4.empty());
}

std::shared_ptr<ShapeList> MakeList(std::initializer_list<int> orders)
{
    auto list = std::make_shared<ShapeList>();
    for (int o : orders) {
        Shape s;
        s.drawOrder = o;
        list->push_back(s);
    }
    return list;
}

std::vector<int> Orders(const ShapeList& list)
{
    std::vector<int> out;
    for (const Shape& s : list)
        out.push_back(s.drawOrder);
    return out;
}

// An index equal to the list's size gives the end: At(list, 3) on three elements is the end
// position.
ShapeIterator At(const std::shared_ptr<ShapeList>& list, int index)
{
    return ShapeIterator(list, std::next(list->begin(), index));
}

TEST(Iterator, GoneListIsTheEndAndRaisesWhereItemsAreNeeded)
{
    auto list = MakeList({1, 2});
    ShapeIterator it(list, list->begin());
    EXPECT_FALSE(it.IsEnd());
    EXPECT_EQ(it.GetItem().drawOrder, 1);
    EXPECT_EQ(it.HasItem(), &it);
    // This was the one strong reference, so the list is destroyed here and the position in it must
    // not be followed any more.
    list.reset(); // the iterator holds no strong reference
    EXPECT_TRUE(it.IsEnd());
    EXPECT_EQ(it.HasItem(), nullptr);
    // GetItem checks through Validate before it dereferences, so the frame names Validate and not
    // GetItem.
    ExpectIteratorFrame(Raised([&] { it.GetItem(); }), "Vexel::notInitialized",
                        std::string(kShapeInstance) + "Validate", 43);
    ExpectIteratorFrame(Raised([&] { it.Validate(); }), "Vexel::notInitialized",
                        std::string(kShapeInstance) + "Validate", 43);
    const std::vector<std::pair<const char*, std::function<void()>>> viaContainer = {
        {"GetContainer", [&] { it.GetContainer(); }},
        {"Next", [&] { it.Next(); }},
        {"Prev", [&] { it.Prev(); }},
        {"MoveBack", [&] { it.MoveBack(); }},
        {"MoveBefore", [&] { ShapeIterator::MoveBefore(it, it); }},
    };
    for (const auto& [name, call] : viaContainer) {
        SCOPED_TRACE(name);
        ExpectIteratorFrame(Raised(call), "Vexel::notInitialized", std::string(kShapeInstance) + "GetContainer", 33);
    }
    // Every instance names its own element class.
    Iterator<std::list<ClipPoint>> clip;
    // A default-made iterator has an empty weak reference, which counts as expired, so it raises
    // just as one whose list is gone.
    ExpectIteratorFrame(Raised([&] { clip.GetItem(); }), "Vexel::notInitialized",
                        std::string(kClipInstance) + "Validate", 43);
}

TEST(Iterator, StepsAndEnds)
{
    auto list = MakeList({1, 2, 3});
    const ShapeIterator first = At(list, 0);
    const ShapeIterator end(list, list->end());
    // Going back from the first element gives the end, as does going back from the end itself;
    // neither wraps round to the last element.
    EXPECT_TRUE(first.Prev().IsEnd());
    EXPECT_TRUE(end.Prev().IsEnd());
    EXPECT_TRUE(end.Next().IsEnd());
    EXPECT_EQ(first.Next().GetItem().drawOrder, 2);
    EXPECT_EQ(At(list, 2).Prev().GetItem().drawOrder, 2);
    EXPECT_TRUE(At(list, 2).Next() == end);
    ShapeIterator it = At(list, 2);
    it.MoveBack();
    EXPECT_EQ(it.GetItem().drawOrder, 2);
    // Copies are independent positions.
    ShapeIterator copy = it;
    copy.MoveBack();
    EXPECT_EQ(it.GetItem().drawOrder, 2);
    EXPECT_EQ(copy.GetItem().drawOrder, 1);
    // Reading from the oldest record (made first, at the back) towards the
    // front gives the records in the order in which they were made.
    auto shapes = std::make_shared<ShapeList>();
    // push_front leaves the draw orders as 3, 2, 1, 0, so the record made first is at the back.
    for (int order = 0; order < 4; ++order) {
        Shape s;
        s.drawOrder = order;
        shapes->push_front(s);
    }
    std::vector<int> seen;
    // The walk ends because MoveBack turns the first element into the end, where HasItem gives
    // null.
    for (ShapeIterator walk(shapes, std::prev(shapes->end())); walk.HasItem(); walk.MoveBack())
        seen.push_back(walk.GetItem().drawOrder);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

TEST(Iterator, Equality)
{
    auto list = MakeList({1, 2});
    auto other = MakeList({1, 2});
    struct Case {
        const char* name;
        ShapeIterator a, b;
        bool equal;
    };
    auto gone = MakeList({5});
    // The position is left without its list by the reset below. Comparing it must not touch the
    // stored position, and operator== answers from the list references alone once its own list is
    // gone.
    const ShapeIterator dangling(gone, gone->begin());
    gone.reset();
    // A live list is compared before the position, so positions from different lists are never
    // compared with each other.
    const Case cases[] = {
        {"two default", {}, {}, true},
        {"default and live", {}, At(list, 0), false},
        {"live and default", At(list, 0), {}, false},
        {"same position", At(list, 1), At(list, 1), true},
        {"other position", At(list, 0), At(list, 1), false},
        {"other list", At(list, 0), At(other, 0), false},
        {"gone and default", dangling, {}, true},
        {"gone and live", dangling, At(list, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

TEST(Iterator, MoveBeforeTable)
{
    struct Case {
        const char* name;
        int where, what;
        std::vector<int> expected;
    };
    // Indexes refer to the list before the move. In the first case the element at 2, order 3, goes
    // before the one at 0, giving 3, 1, 2, 4; where 4 is the end, so the element goes last.
    const Case single[] = {
        {"to the front", 0, 2, {3, 1, 2, 4}},
        {"before itself", 1, 1, {1, 2, 3, 4}},
        {"right after itself", 2, 1, {1, 2, 3, 4}},
        {"to the end", 4, 0, {2, 3, 4, 1}},
    };
    for (const Case& c : single) {
        SCOPED_TRACE(c.name);
        auto list = MakeList({1, 2, 3, 4});
        ShapeIterator::MoveBefore(At(list, c.where), At(list, c.what));
        EXPECT_EQ(Orders(*list), c.expected);
    }
    struct RangeCase {
        const char* name;
        int where, first, last;
        std::vector<int> expected;
    };
    // last is excluded: first 2 and last 4 move orders 3 and 4 only. The empty range and where
    // equal to first return before the splice, which does not allow a target inside the range it
    // moves.
    const RangeCase ranges[] = {
        {"two to the front", 0, 2, 4, {3, 4, 1, 2, 5}},
        {"empty range", 0, 2, 2, {1, 2, 3, 4, 5}},
        {"before its own first", 1, 1, 3, {1, 2, 3, 4, 5}},
        {"to the end", 5, 0, 2, {3, 4, 5, 1, 2}},
        {"up to the end", 0, 3, 5, {4, 5, 1, 2, 3}},
    };
    for (const RangeCase& c : ranges) {
        SCOPED_TRACE(c.name);
        auto list = MakeList({1, 2, 3, 4, 5});
        ShapeIterator::MoveBefore(At(list, c.where), At(list, c.first), At(list, c.last));
        EXPECT_EQ(Orders(*list), c.expected);
    }
}

TEST(Iterator, MoveBeforeRefusals)
{
    auto list = MakeList({1, 2, 3});
    auto other = MakeList({7});
    const std::string function = std::string(kShapeInstance) + "MoveBefore";
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* code;
        int line;
    };
    // In the range from the end, first equals last, yet it is refused, since the end test comes
    // before the empty-range return. The reversed range is found by walking from index 2: the walk
    // meets the end before it meets last. With where inside, the walk meets where at index 1.
    const Case cases[] = {
        {"two lists", [&] { ShapeIterator::MoveBefore(At(list, 0), At(other, 0)); }, "Vexel::inconsistency", 234},
        {"what at the end", [&] { ShapeIterator::MoveBefore(At(list, 0), At(list, 3)); }, "Vexel::wrongParam", 239},
        {"range over two lists", [&] { ShapeIterator::MoveBefore(At(list, 0), At(list, 1), At(other, 1)); },
         "Vexel::inconsistency", 257},
        {"range from the end", [&] { ShapeIterator::MoveBefore(At(list, 0), At(list, 3), At(list, 3)); },
         "Vexel::wrongParam", 262},
        // Would break the list: last before first, where inside the range.
        {"reversed range", [&] { ShapeIterator::MoveBefore(At(list, 0), At(list, 2), At(list, 1)); },
         "Vexel::wrongParam", 262},
        {"where inside", [&] { ShapeIterator::MoveBefore(At(list, 1), At(list, 0), At(list, 3)); },
         "Vexel::wrongParam", 262},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectIteratorFrame(Raised(c.call), c.code, function, c.line);
        // The checks come before the splice, so a refused move leaves the order as it was; the
        // cases share this list and rely on that.
        EXPECT_EQ(Orders(*list), (std::vector<int>{1, 2, 3}));
    }
}

} // namespace
} // namespace Zorvane::Vexel
