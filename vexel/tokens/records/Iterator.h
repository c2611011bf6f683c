#pragma once

#include <iterator>
#include <list>
#include <memory>
#include <string>

#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

// How error frames spell an element class ("class Zorvane::Vexel::Shape"):
// its kTypeName, unless a specialisation says otherwise.
template <class T>
struct IteratorTypeName {
    static constexpr const char* value = T::kTypeName;
};

namespace IteratorDetail {
// "Vexel::Iterator<class std::list<E,class std::allocator<E> > >::<member>"
std::string FunctionName(const char* element, const char* member);
} // namespace IteratorDetail

// A position in a list under shared ownership that does not keep the list
// alive: every operation first takes a strong reference from the weak one
// and lets it go before it returns, so a position that outlives its list
// is reported ("Vexel::notInitialized") instead of followed. Copies are
// independent positions. The list itself is used by one thread at a time.
template <class List>
class Iterator {
public:
    using value_type = typename List::value_type;
    using Position = typename List::iterator;

    Iterator() = default;
    Iterator(const std::shared_ptr<List>& list, Position position) : list_(list), position_(position) {}

    // Raise "Vexel::notInitialized" (GetContainer line 33, Validate and
    // GetItem line 43) when the list is gone.
    std::shared_ptr<List> GetContainer() const
    {
        std::shared_ptr<List> list = list_.lock();
        if (!list)
            Raise(notInitialized, Name(kGetContainer), 33);
        return list;
    }
    void Validate() const
    {
        if (list_.expired())
            Raise(notInitialized, Name(kValidate), 43);
    }
    value_type& GetItem() const
    {
        Validate();
        return *position_;
    }

    // The position itself, for a walk of many steps over the list that
    // GetContainer took once (each step here takes it again).
    Position GetPosition() const { return position_; }

    // These never raise: a gone list is at the end.
    bool IsEnd() const
    {
        const std::shared_ptr<List> list = list_.lock();
        return !list || position_ == list->end();
    }
    const Iterator* HasItem() const { return IsEnd() ? nullptr : this; }
    Iterator* HasItem() { return IsEnd() ? nullptr : this; }

    // One forward; the end stays the end.
    Iterator Next() const
    {
        Iterator out(*this);
        const std::shared_ptr<List> list = GetContainer();
        if (out.position_ != list->end())
            ++out.position_;
        return out;
    }
    // One back; from the first element, and from the end, to the end.
    Iterator Prev() const
    {
        Iterator out(*this);
        out.MoveBack();
        return out;
    }
    void MoveBack()
    {
        const std::shared_ptr<List> list = GetContainer();
        if (position_ == list->begin() || position_ == list->end())
            position_ = list->end();
        else
            --position_;
    }

    // With a live list: the same live list and position. Without one: the
    // other has none either.
    bool operator==(const Iterator& other) const
    {
        const std::shared_ptr<List> list = list_.lock();
        const std::shared_ptr<List> otherList = other.list_.lock();
        if (!list)
            return !otherList;
        return list == otherList && position_ == other.position_;
    }

    // Moves the element at what to just before where. Different lists:
    // "Vexel::inconsistency" (line 234); what at the end: "Vexel::wrongParam"
    // (line 239).
    static void MoveBefore(Iterator where, Iterator what)
    {
        const std::shared_ptr<List> list = where.GetContainer();
        if (what.GetContainer() != list)
            Raise(inconsistency, Name(kMoveBefore), 234);
        if (what.position_ == list->end())
            Raise(wrongParam, Name(kMoveBefore), 239);
        list->splice(where.position_, *list, what.position_);
    }
    // Moves first up to (not including) last to just before where; nothing
    // when first equals last or where is first. Not all of one list:
    // "Vexel::inconsistency" (line 257). first at the end, last not after
    // first, or where inside the range: "Vexel::wrongParam" (line 262),
    // since the list would be broken.
    static void MoveBefore(Iterator where, Iterator first, Iterator last)
    {
        const std::shared_ptr<List> list = where.GetContainer();
        if (first.GetContainer() != list || last.GetContainer() != list)
            Raise(inconsistency, Name(kMoveBefore), 257);
        if (first.position_ == list->end())
            Raise(wrongParam, Name(kMoveBefore), 262);
        if (first.position_ == last.position_ || where.position_ == first.position_)
            return;
        for (Position p = first.position_; p != last.position_; ++p)
            if (p == list->end() || p == where.position_)
                Raise(wrongParam, Name(kMoveBefore), 262);
        list->splice(where.position_, *list, first.position_, last.position_);
    }

private:
    enum Member { kGetContainer, kValidate, kMoveBefore };

    static const char* Name(Member member)
    {
        static const std::string names[] = {
            IteratorDetail::FunctionName(IteratorTypeName<value_type>::value, "GetContainer"),
            IteratorDetail::FunctionName(IteratorTypeName<value_type>::value, "Validate"),
            IteratorDetail::FunctionName(IteratorTypeName<value_type>::value, "MoveBefore"),
        };
        return names[member].c_str();
    }

    std::weak_ptr<List> list_;
    Position position_{};
};

} // namespace Zorvane::Vexel
