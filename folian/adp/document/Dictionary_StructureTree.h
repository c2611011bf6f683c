#pragma once

#include <vector>

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/values/Values.h"

// The logical structure: the root, elements, marked-content and object
// references, user properties and the mark information. Parents and kids
// are handles sharing their records, so nothing here follows a reference;
// a walker of the tree keeps its own visited set.

namespace Zorvane::Folian::ADP {

class Dictionary_Page;
class Dictionary_StructureElement;
class Dictionary_MarkedContentReference;
class Dictionary_ObjectReference;

// One kid of the root or of an element. A direct dictionary fills the one
// member its "Type" names ("MCR", "OBJR", else the element); a number the
// MCID; a reference every member whose checked factory takes its target
// (all the same record, written back as the one reference).
struct StructureKid {
    SwapablePtr<Dictionary_StructureElement> element;
    SwapablePtr<Integer> mcid;
    SwapablePtr<Dictionary_MarkedContentReference> mcr;
    SwapablePtr<Dictionary_ObjectReference> objr;

    bool IsSet() const { return element.IsSet() || mcid.IsSet() || mcr.IsSet() || objr.IsSet(); }
};

// A "K" array: every element keeps its place, an empty kid written as null.
class Array_StructureKids : public ArrayBase {
public:
    Array_StructureKids(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Array_StructureKids"; }
    // A reference is shared only when it leads to an array.
    static constexpr bool kCheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object) { return object.IsArray(); }

    std::vector<StructureKid> items;
};

// "Type" "StructTreeRoot" required by the constructor; the factory takes a
// direct dictionary only with it. "RoleMap", "ParentTree" and "IDTree" are
// not kept; a direct "ClassMap" is kept as read.
class Dictionary_StructureTreeRoot : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_StructureTreeRoot)
    static constexpr bool kUncheckedFactory = true;
    StructureKid K;
    SwapablePtr<Array_StructureKids> Kids;
    SwapablePtr<Integer> ParentTreeNextKey;
    SwapablePtr<Stub> ClassMap;
};

// "Type" absent or "StructElem" (the constructor raises on another). "A"
// and "C" in any other form than a stream and a name are kept as read.
class Dictionary_StructureElement : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_StructureElement)
    SwapablePtr<Name> S;
    SwapablePtr<Dictionary_StructureTreeRoot> P;
    SwapablePtr<Dictionary_StructureElement> PElement;
    SwapablePtr<ByteString> ID;
    SwapablePtr<Dictionary_Page> Pg;
    StructureKid K;
    SwapablePtr<Array_StructureKids> Kids;
    SwapablePtr<Stream> A;
    SwapablePtr<Stub> AOther;
    SwapablePtr<Name> C;
    SwapablePtr<Stub> COther;
    SwapablePtr<Integer> R;
    SwapablePtr<String> T;
    SwapablePtr<String> Lang;
    SwapablePtr<String> Alt;
    SwapablePtr<String> E;
    SwapablePtr<String> ActualText;
};

// A marked-content reference; any dictionary, a reference only when it
// leads to one.
class Dictionary_MarkedContentReference : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_MarkedContentReference)
    static constexpr bool kCheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Dictionary_Page> Pg;
    SwapablePtr<Stream> Stm;
    SwapablePtr<Integer> MCID;
};

// An object reference. "Obj" is kept (shared, never loaded): without it
// the written reference would point nowhere.
class Dictionary_ObjectReference : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_ObjectReference)
    static constexpr bool kCheckedFactory = true;
    SwapablePtr<Name> Type;
    SwapablePtr<Dictionary_Page> Pg;
    SwapablePtr<Stub> Obj;
};

// A user property: its name, formatted value and hidden flag.
class Dictionary_UserProperty : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_UserProperty)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Name> N;
    SwapablePtr<String> F;
    SwapablePtr<Boolean> H;
};

// The catalog's "MarkInfo".
class Dictionary_MarkInformation : public DictionaryBase {
    PLOTMERE_TABLE_CLASS(Dictionary_MarkInformation)
    static constexpr bool kUncheckedFactory = true;
    SwapablePtr<Boolean> Marked;
    SwapablePtr<Boolean> UserProperties;
    SwapablePtr<Boolean> Suspects;
};

} // namespace Zorvane::Folian::ADP
