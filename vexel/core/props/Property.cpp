/*
 * Implements two kinds of tree node: one queried by exact child name, one built up child by child
 * under checks that refuse an empty name or a child under a value. Both destructors go through one
 * iterative teardown, so the depth of a tree costs heap, not stack. Lookups are linear scans of
 * the children vector, and the named iterator is a position in that same vector. Refusals leave
 * through Raise.
 */
#include "vexel/core/props/Property.h"

#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

namespace {

// Takes the children lists of every node out before the node dies, so that
// no destructor ever sees a node that still has children. Only the lists
// move, never the nodes.
template <class Node>
void TearDown(std::vector<Node>& subs)
{
    if (subs.empty())
        return;
    // Worklist of detached lists. For children A and B where A holds C, the first pass takes {A,
    // B} and queues {C}; A and B then die childless, and the next pass frees C.
    std::vector<std::vector<Node>> pending;
    pending.push_back(std::move(subs));
    subs.clear();
    while (!pending.empty()) {
        // The list is moved out before the pop because the pushes below may reallocate pending.
        std::vector<Node> level = std::move(pending.back());
        pending.pop_back();
        for (Node& node : level) {
            if (!node.Subs.empty()) {
                pending.push_back(std::move(node.Subs));
                node.Subs.clear();
            }
        }
    }
}

} // namespace

PropAttributes& PropAttributeList::None()
{
    // Both begin() and end() of a list without storage come from this one vector, so they compare
    // equal; it has to stay empty.
    static PropAttributes none;
    return none;
}

Property::~Property() { TearDown(Subs); }

Property& Property::operator=(Property&& other) noexcept
{
    if (this != &other) {
        // The old content, children included, lives on in this local until return. That keeps
        // other valid even when it is a descendant of this node, as in a = std::move(a.Subs[0]).
        Property old(std::move(*this));
        Name = std::move(other.Name);
        Attributes = std::move(other.Attributes);
        Value = std::move(other.Value);
        Subs = std::move(other.Subs);
        other.Subs.clear();
    }
    return *this;
}

void Property::Clear()
{
    Name.clear();
    Attributes.clear();
    Value.clear();
    TearDown(Subs);
}

bool Property::HasSub(const Quelm::WString& name) const
{
    for (const Property& sub : Subs) {
        if (sub.Name == name)
            return true;
    }
    return false;
}

const Property& Property::GetSub(const Quelm::WString& name) const
{
    std::size_t i = 0;
    while (i < Subs.size() && Subs[i].Name != name)
        ++i;
    if (i == Subs.size())
        Raise(operationNotAvailable, "Zorvane::Vexel::Property::GetSub", 96, name);
    // A second match is refused rather than the first one picked: with children B, c, B, asking
    // for B gives i = 0 and raises at j = 2.
    for (std::size_t j = i + 1; j < Subs.size(); ++j) {
        if (Subs[j].Name == name)
            Raise(operationNotAvailable, "Zorvane::Vexel::Property::GetSub", 101, name);
    }
    return Subs[i];
}

std::size_t Property::GetSubNum(const Quelm::WString& name) const
{
    std::size_t n = 0;
    for (const Property& sub : Subs)
        n += sub.Name == name ? 1 : 0;
    return n;
}

Property::NamedConstIterator::NamedConstIterator(const Property& parent, const Quelm::WString& name)
    : parent_(parent), name_(name)
{
    Seek(0);
}

void Property::NamedConstIterator::Seek(std::size_t from)
{
    // Stops on a match or on Subs.size(), which IsValid reads as the end. For children B, c, B and
    // name B the positions are 0, 2, 3.
    pos_ = from;
    while (pos_ < parent_.Subs.size() && parent_.Subs[pos_].Name != name_)
        ++pos_;
}

Property::NamedConstIterator& Property::NamedConstIterator::operator++()
{
    if (!IsValid())
        Raise(operationNotAvailable, "Zorvane::Vexel::Property::NamedConstIterator::operator ++", 130);
    Seek(pos_ + 1);
    return *this;
}

PropAttributes::const_iterator FindVersionAttribute(PropAttributes::const_iterator begin,
                                                    PropAttributes::const_iterator end)
{
    for (; begin != end; ++begin) {
        if (begin->first == u"Version")
            break;
    }
    return begin;
}

ExProperty::ExProperty(const Quelm::WString& name, std::int32_t saveMark, std::int32_t isDefault,
                       const PropAttributes& attributes)
    : Name(name), SaveMark(saveMark), IsDefault(isDefault), Attributes(attributes)
{
    if (name.empty())
        Raise(wrongParam, "Zorvane::Vexel::ExProperty::ExProperty", 161);
}

ExProperty::~ExProperty() { TearDown(Subs); }

// Runs before the child is created, so a refusal leaves Subs untouched. The value is tested first
// and decides the error when both conditions fail.
void ExProperty::CheckAddSub(const Quelm::WString& name) const
{
    if (!Value.empty())
        Raise(operationNotAvailable, "Zorvane::Vexel::ExProperty::AddSub", 183, Value, name);
    if (name.empty())
        Raise(wrongParam, "Zorvane::Vexel::ExProperty::AddSub", 186);
}

ExProperty& ExProperty::AddSub(const Quelm::WString& name, std::int32_t saveMark, std::int32_t isDefault,
                               const PropAttributes& attributes)
{
    CheckAddSub(name);
    Subs.emplace_back(name, saveMark, isDefault, attributes);
    // The reference points into Subs, so another AddSub on this same node may invalidate it;
    // finish the child before adding its sibling.
    return Subs.back();
}

void ExProperty::AddSub(const Quelm::WString& name, std::int32_t saveMark, std::int32_t isDefault,
                        const Quelm::WString& value)
{
    CheckAddSub(name);
    Subs.emplace_back(name, saveMark, isDefault);
    Subs.back().Value = value;
}

const ExProperty* ExProperty::FindSub(const Quelm::WString& name) const
{
    for (const ExProperty& sub : Subs) {
        if (sub.Name == name)
            return &sub;
    }
    return nullptr;
}

} // namespace Zorvane::Vexel
