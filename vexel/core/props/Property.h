#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

using PropAttribute = std::pair<Quelm::WString, Quelm::WString>;
using PropAttributes = std::vector<PropAttribute>;

// The attributes of a read element, held out of line: almost no element of
// an options file has any, and an empty list costs one pointer per node.
// Reads and grows like PropAttributes; its iterators are that vector's.
class PropAttributeList {
public:
    using value_type = PropAttribute;
    using size_type = PropAttributes::size_type;
    using iterator = PropAttributes::iterator;
    using const_iterator = PropAttributes::const_iterator;

    PropAttributeList() = default;
    PropAttributeList(std::initializer_list<PropAttribute> list) { Assign(PropAttributes(list)); }
    PropAttributeList(PropAttributes list) { Assign(std::move(list)); }
    PropAttributeList(const PropAttributeList& other) { Assign(PropAttributes(other.Get())); }
    PropAttributeList(PropAttributeList&&) noexcept = default;
    PropAttributeList& operator=(const PropAttributeList& other)
    {
        if (this != &other)
            Assign(PropAttributes(other.Get()));
        return *this;
    }
    PropAttributeList& operator=(PropAttributeList&&) noexcept = default;

    operator const PropAttributes&() const { return Get(); }

    bool empty() const { return !list_ || list_->empty(); }
    size_type size() const { return list_ ? list_->size() : 0; }
    const_iterator begin() const { return Get().begin(); }
    const_iterator end() const { return Get().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator begin() { return list_ ? list_->begin() : None().begin(); }
    iterator end() { return list_ ? list_->end() : None().end(); }
    const PropAttribute& operator[](size_type i) const { return (*list_)[i]; }
    PropAttribute& operator[](size_type i) { return (*list_)[i]; }
    const PropAttribute& front() const { return list_->front(); }
    const PropAttribute& back() const { return list_->back(); }

    void clear() { list_.reset(); }
    void reserve(size_type n) { Edit().reserve(n); }
    void push_back(const PropAttribute& a) { Edit().push_back(a); }
    void push_back(PropAttribute&& a) { Edit().push_back(std::move(a)); }
    template <class... Args>
    PropAttribute& emplace_back(Args&&... args)
    {
        return Edit().emplace_back(std::forward<Args>(args)...);
    }

    friend bool operator==(const PropAttributeList& a, const PropAttributeList& b) { return a.Get() == b.Get(); }

private:
    // The list of an element without attributes; never changed.
    static PropAttributes& None();
    const PropAttributes& Get() const { return list_ ? *list_ : None(); }
    PropAttributes& Edit()
    {
        if (!list_)
            list_ = std::make_unique<PropAttributes>();
        return *list_;
    }
    void Assign(PropAttributes list)
    {
        if (list.empty())
            list_.reset();
        else
            list_ = std::make_unique<PropAttributes>(std::move(list));
    }

    std::unique_ptr<PropAttributes> list_;
};

// One element of an options file: its qualified name, its attributes (by
// local name), all character data directly inside it (never trimmed) and its
// children in document order. Destroying a tree does not recurse, so a tree
// as deep as the nesting limit allows is torn down in constant stack.
class Property {
public:
    Property() = default;
    Property(const Property&) = default;
    Property(Property&&) noexcept = default;
    Property& operator=(const Property&) = default;
    Property& operator=(Property&& other) noexcept;
    ~Property();

    // Drops name, attributes, value and children.
    void Clear();

    bool HasSub(const Quelm::WString& name) const;
    // The only child of that name; "Vexel::operationNotAvailable" (Data1 the
    // name) when there is none or more than one.
    const Property& GetSub(const Quelm::WString& name) const;
    std::size_t GetSubNum(const Quelm::WString& name) const;

    // Walks the children of one name in document order.
    class NamedConstIterator {
    public:
        NamedConstIterator(const Property& parent, const Quelm::WString& name);
        bool IsValid() const { return pos_ < parent_.Subs.size(); }
        const Property& operator*() const { return parent_.Subs[pos_]; }
        const Property* operator->() const { return &parent_.Subs[pos_]; }
        // "Vexel::operationNotAvailable" when already at the end.
        NamedConstIterator& operator++();

    private:
        void Seek(std::size_t from);

        const Property& parent_;
        Quelm::WString name_;
        std::size_t pos_ = 0;
    };

    Quelm::WString Name;
    PropAttributeList Attributes;
    Quelm::WString Value;
    std::vector<Property> Subs;
};

// The first attribute named exactly "Version", or end.
PropAttributes::const_iterator FindVersionAttribute(PropAttributes::const_iterator begin,
                                                    PropAttributes::const_iterator end);

// The node of the trees the savers build. A node holds a value or children,
// never both.
class ExProperty {
public:
    // "Vexel::wrongParam" for an empty name.
    ExProperty(const Quelm::WString& name, std::int32_t saveMark, std::int32_t isDefault,
               const PropAttributes& attributes = {});
    ExProperty(const ExProperty&) = default;
    ExProperty(ExProperty&&) noexcept = default;
    ExProperty& operator=(const ExProperty&) = default;
    ExProperty& operator=(ExProperty&&) noexcept = default;
    ~ExProperty();

    // A child without value for a nested record; "Vexel::operationNotAvailable"
    // (Data1 this value, Data2 the name) on a node with a value,
    // "Vexel::wrongParam" for an empty name.
    ExProperty& AddSub(const Quelm::WString& name, std::int32_t saveMark, std::int32_t isDefault,
                       const PropAttributes& attributes);
    // A leaf child, with the same refusals.
    void AddSub(const Quelm::WString& name, std::int32_t saveMark, std::int32_t isDefault,
                const Quelm::WString& value);

    // The child of that name, or null.
    const ExProperty* FindSub(const Quelm::WString& name) const;

    Quelm::WString Name;
    std::int32_t SaveMark = 0;
    std::int32_t IsDefault = 0;
    PropAttributes Attributes;
    Quelm::WString Value;
    std::vector<ExProperty> Subs;

private:
    void CheckAddSub(const Quelm::WString& name) const;
};

} // namespace Zorvane::Vexel
