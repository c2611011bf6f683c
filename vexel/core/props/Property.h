#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

using PropAttribute = std::pair<Quelm::WString, Quelm::WString>;
using PropAttributes = std::vector<PropAttribute>;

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
    PropAttributes Attributes;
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
