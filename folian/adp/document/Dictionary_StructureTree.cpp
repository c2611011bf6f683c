/*
 * Reads and writes the objects of the logical structure tree. ReadKid sorts a kid value into the
 * handles of a StructureKid and WrittenKid turns them back into one value; the "K" row uses the
 * pair for a lone kid, Array_StructureKids for the members of a list. The other keys go through
 * table rows, with two members for a key whose value may take two forms. Of the dictionaries here,
 * the root has its own constructor, because its "Type" must be present.
 */
#include "folian/adp/document/Dictionary_StructureTree.h"

#include "folian/adp/structure/Dictionary_Page.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

using Root = Dictionary_StructureTreeRoot;
using Element = Dictionary_StructureElement;
using MCR = Dictionary_MarkedContentReference;
using OBJR = Dictionary_ObjectReference;

// The read is lenient: an absent "Type" gives an empty string, which equals none of the names the
// callers compare with.
std::string DirectType(Document* document, const COS::Object& object)
{
    std::string type;
    if (const COS::ObjectPtr value = object.Entries.Get("Type"))
        GetName(document, value, type, false);
    return type;
}

// Takes one of three routes: a direct dictionary goes by its "Type", any other direct value is
// offered to all four classes, and a reference is judged by its target. A value that fits nothing
// leaves the kid empty without an error. The value itself must not be null.
void ReadKid(Document* document, const COS::ObjectPtr& value, StructureKid& kid)
{
    if (value->IsDictionary()) {
        // "Type" has to decide here because the MCR and OBJR classes take any dictionary. Offered
        // to all, << /Type /MCR /MCID 4 >> would set objr as well; WrittenKid prefers objr, which
        // has no "MCID", and the 4 would be lost.
        const std::string type = DirectType(document, *value);
        if (type == "MCR")
            kid.mcr = SwapablePtr<MCR>(document, value);
        else if (type == "OBJR")
            kid.objr = SwapablePtr<OBJR>(document, value);
        else
            kid.element = SwapablePtr<Element>(document, value, true);
        return;
    }
    if (!value->IsReference()) {
        // At most the matching handle is set: a direct 5 fills mcid, and a string fills none.
        kid.element = SwapablePtr<Element>(document, value, true);
        kid.mcid = SwapablePtr<Integer>(document, value, true);
        kid.mcr = SwapablePtr<MCR>(document, value);
        kid.objr = SwapablePtr<OBJR>(document, value);
        return;
    }
    // The four checking factories on one read of the target, which the
    // load that follows reuses: each kid's object is read once.
    COS::ObjectPtr target;
    // A reference whose target cannot be read is not kept, so the kid stays empty.
    if (!document || document->PeekForLoad(*value, target).HasErrors() || !target)
        return;
    // These tests are independent, not a chain. An element dictionary also passes as MCR and OBJR,
    // so a reference to it sets three handles on one record, and whoever uses the kid must look at
    // the target's "Type".
    if (Element::Accepts(document, *target))
        kid.element = SwapablePtr<Element>(document, value, SwapablePtr<Element>::TestedReference());
    if (Integer::Accepts(document, *target))
        kid.mcid = SwapablePtr<Integer>(document, value, SwapablePtr<Integer>::TestedReference());
    if (MCR::Accepts(document, *target))
        kid.mcr = SwapablePtr<MCR>(document, value, SwapablePtr<MCR>::TestedReference());
    if (OBJR::Accepts(document, *target))
        kid.objr = SwapablePtr<OBJR>(document, value, SwapablePtr<OBJR>::TestedReference());
}

// The last set member (a reference is the same in all); null for none.
COS::ObjectPtr WrittenKid(const StructureKid& kid)
{
    if (kid.objr.IsSet())
        return MakeObject(kid.objr);
    if (kid.mcr.IsSet())
        return MakeObject(kid.mcr);
    if (kid.mcid.IsSet())
        return MakeObject(kid.mcid);
    if (kid.element.IsSet())
        return MakeObject(kid.element);
    // An explicit null holds the place of an empty kid in a list: [3 0 R (x)] is written as [3 0 R
    // null].
    return MakeNull();
}

// "K": one kid, or a list of them.
template <class Self>
constexpr Row<Self> KidsRow()
{
    return {"K",
            [](Self& self, const ReadContext& context, const COS::ObjectPtr& value) {
                // The value is offered to both members: [3 0 R 3 0 R] sets Kids, while a lone 5
                // sets K.
                ReadKid(context.document, value, self.K);
                self.Kids = SwapablePtr<Array_StructureKids>(context.document, value);
                return self.K.IsSet() || self.Kids.IsSet();
            },
            [](const Self& self, COS::Object& out, const char* key) {
                // Without this test an unusable "K" would be written as null instead of being left
                // out.
                if (self.K.IsSet())
                    out.Entries.Set(key, WrittenKid(self.K));
                if (self.Kids.IsSet())
                    out.Entries.Set(key, MakeObject(self.Kids));
            }};
}

// A key read as one typed form, and kept as read in any other.
template <auto Typed, auto Other>
constexpr Row<Element> TypedOrKept(const char* key)
{
    return {key,
            [](Element& self, const ReadContext& context, const COS::ObjectPtr& value) {
                // The typed form goes first and the other is tried only when it fails, so a read
                // fills one of them: /cls lands in C, [/a /b] in COther.
                self.*Typed = MakeHandle<TypeOf<Typed>>(context.document, value, true);
                if (!(self.*Typed).IsSet())
                    self.*Other = MakeAnyStub<TypeOf<Other>>(context.document, value);
                return (self.*Typed).IsSet() || (self.*Other).IsSet();
            },
            [](const Element& self, COS::Object& out, const char* key) {
                if ((self.*Typed).IsSet())
                    out.Entries.Set(key, MakeObject(self.*Typed));
                else if ((self.*Other).IsSet())
                    out.Entries.Set(key, MakeObject(self.*Other));
            }};
}

} // namespace

// Array_StructureKids

Array_StructureKids::Array_StructureKids(Document* document, const COS::ObjectPtr& object)
    : ArrayBase(document, object)
{
    // Lists can nest through direct elements: ReadKid builds such an element, whose own "K" may be
    // another list that comes back here. The guard must therefore be alive before the loop starts.
    NestingGuard guard("Zorvane::Folian::ADP::Array_StructureKids::Array_StructureKids", 40);
    // Sized before the loop, so ReadKid fills each slot in place and a kid that fits nothing still
    // occupies its index.
    items.resize(object->Elements.Size());
    std::size_t i = 0;
    for (const COS::ObjectPtr& element : object->Elements)
        ReadKid(document, element, items[i++]);
}

// Builds a new array on each call, with as many members as items has.
COS::ObjectPtr Array_StructureKids::SaveSerialize() const
{
    COS::ObjectPtr result = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    result->Elements.Reserve(items.size());
    for (const StructureKid& kid : items)
        result->Elements.PushBack(WrittenKid(kid));
    return result;
}

// Dictionary_StructureTreeRoot

PLOTMERE_TABLE(Dictionary_StructureTreeRoot, "StructTreeRoot", KidsRow<Root>(),
               Handle<&Root::ParentTreeNextKey>("ParentTreeNextKey"), AnyStub<&Root::ClassMap>("ClassMap"));

Dictionary_StructureTreeRoot::Dictionary_StructureTreeRoot(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // Must run before Read, so that a missing or different "Type" raises before any member is
    // filled.
    CheckDictionaryNameValue(document, object, "Type", "StructTreeRoot", true, false);
    Read(*this, document, object, kDictionary_StructureTreeRoot);
}

COS::ObjectPtr Dictionary_StructureTreeRoot::SaveSerialize() const
{
    return Written(*this, kDictionary_StructureTreeRoot);
}

// Answers false where the constructor would raise: << /K 1 >> has no "Type" and is simply refused.
bool Dictionary_StructureTreeRoot::Accepts(Document* document, const COS::Object& object)
{
    if (!object.IsDictionary() || !object.Entries.Get("Type"))
        return false;
    return DirectType(document, object) == "StructTreeRoot";
}

// The element, the references, the user property, the mark information

PLOTMERE_TABLE(Dictionary_StructureElement, "StructElem", Handle<&Element::S>("S"), Handle<&Element::P>("P"),
               Handle<&Element::PElement>("P"), Handle<&Element::ID>("ID"), Handle<&Element::Pg>("Pg"),
               KidsRow<Element>(), TypedOrKept<&Element::A, &Element::AOther>("A"),
               TypedOrKept<&Element::C, &Element::COther>("C"), Handle<&Element::R>("R"), Handle<&Element::T>("T"),
               Handle<&Element::Lang>("Lang"), Handle<&Element::Alt>("Alt"), Handle<&Element::E>("E"),
               Handle<&Element::ActualText>("ActualText"));
// In the table above "P" feeds both P and PElement, since a parent may be the root or another
// element. A reference sets both on the same record, so both write the same value.
PLOTMERE_TABLE_ONLY(Dictionary_StructureElement)

PLOTMERE_TABLE(Dictionary_MarkedContentReference, nullptr, Handle<&MCR::Type>("Type"), Handle<&MCR::Pg>("Pg"),
               Handle<&MCR::Stm>("Stm"), Handle<&MCR::MCID>("MCID"));
PLOTMERE_TABLE_ONLY(Dictionary_MarkedContentReference)

PLOTMERE_TABLE(Dictionary_ObjectReference, nullptr, Handle<&OBJR::Type>("Type"), Handle<&OBJR::Pg>("Pg"),
               AnyStub<&OBJR::Obj>("Obj"));
PLOTMERE_TABLE_ONLY(Dictionary_ObjectReference)

using UserProperty = Dictionary_UserProperty;
PLOTMERE_TABLE(Dictionary_UserProperty, nullptr, Handle<&UserProperty::N>("N"), Handle<&UserProperty::F>("F"),
               Handle<&UserProperty::H>("H"));
// "V" has no row, so a property keeps its formatted text in F but not the underlying value.
PLOTMERE_TABLE_ONLY(Dictionary_UserProperty)

using Mark = Dictionary_MarkInformation;
PLOTMERE_TABLE(Dictionary_MarkInformation, nullptr, Handle<&Mark::Marked>("Marked"),
               Handle<&Mark::UserProperties>("UserProperties"), Handle<&Mark::Suspects>("Suspects"));
PLOTMERE_TABLE_ONLY(Dictionary_MarkInformation)

} // namespace Zorvane::Folian::ADP
