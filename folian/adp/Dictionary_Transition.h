#pragma once

#include <map>
#include <string>

#include "folian/adp/Base.h"
#include "folian/adp/Elements.h"
#include "folian/adp/Values.h"

// Presentation and page-piece dictionaries of pages, forms and the
// catalog: kept and written back, never interpreted.

namespace Zorvane::Folian::ADP {

class Dictionary_Transition : public DictionaryBase {
public:
    Dictionary_Transition(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Transition"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Name> Type;
    SwapablePtr<Name> S;
    SwapablePtr<Number> D;
    SwapablePtr<Name> Dm;
    SwapablePtr<Name> M;
    SwapablePtr<Number> DiNumber;
    SwapablePtr<Name> DiName;
    SwapablePtr<Number> SS;
    SwapablePtr<Boolean> B;
};

// One step of a page's presentation chain; Next and Prev behind references
// stay unloaded, so a chain that loops is read without recursion.
class Dictionary_NavigationNode : public DictionaryBase {
public:
    Dictionary_NavigationNode(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_NavigationNode"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Name> Type;
    SwapablePtr<Dictionary_NavigationNode> Next;
    SwapablePtr<Dictionary_NavigationNode> Prev;
    SwapablePtr<Number> Dur;
};

// Application name to its data; "Type" and values of other kinds are
// skipped.
class Dictionary_PagePiece : public DictionaryBase {
public:
    Dictionary_PagePiece(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_PagePiece"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    std::map<std::string, SwapablePtr<Dictionary_ApplicationData>> entries;
};

} // namespace Zorvane::Folian::ADP
