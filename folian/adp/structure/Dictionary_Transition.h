#pragma once

#include <map>
#include <string>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Values.h"

// How a viewer moves to a page in a presentation. Kept and written back,
// never interpreted.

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

// Application name to its data; "Type" and values of other kinds are
// skipped.

} // namespace Zorvane::Folian::ADP
