/*
 * Declares the typed form of a presentation-step dictionary, whose two links are handles to the
 * same class, so steps can form a chain in either direction.
 */
#pragma once

#include <map>
#include <string>
#include "folian/adp/core/Base.h"
#include "folian/adp/values/Values.h"

// A presentation step of a page. Kept and written back, never interpreted.

namespace Zorvane::Folian::ADP {

class Dictionary_NavigationNode : public DictionaryBase {
public:
    Dictionary_NavigationNode(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_NavigationNode"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Name> Type;
    // A direct Next or Prev is built inside its owner's constructor, which is why that constructor
    // counts nesting.
    SwapablePtr<Dictionary_NavigationNode> Next;
    SwapablePtr<Dictionary_NavigationNode> Prev;
    SwapablePtr<Number> Dur;
};

} // namespace Zorvane::Folian::ADP
