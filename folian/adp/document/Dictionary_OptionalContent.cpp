/*
 * Reads and writes the optional-content dictionaries through entry tables, with hand-made rows
 * where a plain handle is not enough: intents, the group name and the membership policy. Groups
 * and memberships need a Type, so their constructors check it first and throw, while their Accepts
 * tests the same name for the factory and answers false. The other four types need no Type and
 * rest on their tables alone.
 */
#include "folian/adp/document/Dictionary_OptionalContent.h"

#include "folian/cos/TextString.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

using Group = Dictionary_OC_Group;
using Membership = Dictionary_OC_Membership;
using Properties = Dictionary_OC_Properties;
using Configuration = Dictionary_OC_Configuration;
using Usage = Dictionary_OC_Usage;
using Application = Dictionary_UsageApplication;

// The factories' test: "Type" present and the name.
bool TypeIs(Document* document, const COS::Object& object, const char* name)
{
    const COS::ObjectPtr entry = object.IsDictionary() ? object.Entries.Get("Type") : nullptr;
    if (!entry)
        return false;
    // Type may be a reference; one that resolves to null counts as no match.
    const COS::ObjectPtr value = ResolveObject(document, entry, false);
    return value && value->IsName() && value->Text == name;
}

template <auto M>
constexpr Row<ClassOf<M>> IntentRow()
{
    // The member pointer is a template argument, so groups and configurations share this row.
    return {"Intent",
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                std::vector<std::string>& names = (self.*M).names;
                const COS::ObjectPtr resolved = ResolveObject(context.document, value, false);
                if (!resolved)
                    return false;
                if (resolved->IsName()) {
                    names.assign(1, resolved->Text);
                    return true;
                }
                // Names before the first misfit are kept: [/Design 3 /View] leaves one name and is
                // written as /Intent /Design.
                if (resolved->IsArray())
                    GetArrayOfName(context.document, resolved, names);
                return !names.empty();
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                const std::vector<std::string>& names = (self.*M).names;
                // A lone View is left out even if it came as the array [/View]; [/View /Design]
                // has two names and is written whole.
                if (names.size() == 1 && names[0] != "View")
                    out.Entries.Set(key, MakeName(names[0]));
                else if (names.size() > 1)
                    out.Entries.Set(key, MakeArrayOfName(names));
            }};
}

// "Name": strict, decoded strictly; written always.
constexpr Row<Group> kGroupNameRow{
    "Name",
    [](Group& self, const ReadContext& context, const COS::ObjectPtr& value) {
        std::string bytes;
        // Both calls pass true, so a Name that is no string or does not decode fails the group. An
        // absent Name just stays empty and is still written, as ().
        GetString(context.document, value, bytes, true);
        COS::TextStringDecode(bytes, self.Name, true);
        return true;
    },
    [](const Group& self, COS::Object& out, const char* key) {
        out.Entries.Set(key, MakeStringObject(COS::TextStringEncode(self.Name)));
    }};

// The index is the enum value, so the order must match Policy: 2 is AnyOff. The loop and the range
// test below also count on four entries.
constexpr const char* kPolicies[] = {"AllOn", "AnyOn", "AnyOff", "AllOff"};

// "P": a name (strictly), one of four or the default "AnyOn".
constexpr Row<Membership> kPolicyRow{
    "P",
    [](Membership& self, const ReadContext& context, const COS::ObjectPtr& value) {
        std::string name;
        GetName(context.document, value, name, true);
        // A name that matches nothing, such as /anyoff, leaves P at AnyOn and so is not written.
        for (int i = 0; i < 4; ++i) {
            if (name == kPolicies[i])
                self.P = static_cast<Membership::Policy>(i);
        }
        return true;
    },
    [](const Membership& self, COS::Object& out, const char* key) {
        const int policy = static_cast<int>(self.P);
        // The range test keeps a P outside the four values from indexing past kPolicies.
        if (policy != Membership::AnyOn && policy >= 0 && policy < 4)
            out.Entries.Set(key, MakeName(std::string(kPolicies[policy])));
    }};

// These keys follow Event in this order, even if the file has Category first.
constexpr const char* kApplicationKept[] = {"OCGs", "Category"};

} // namespace

PLOTMERE_TABLE(Dictionary_OC_Group, "OCG", kGroupNameRow, IntentRow<&Group::Intent>(), Handle<&Group::Usage>("Usage"));

Dictionary_OC_Group::Dictionary_OC_Group(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // The check runs before the entries are read: a missing Type raises ERR_PDF_OBJECT_DAMAGED, a
    // different one ERR_PDF_SYNTAX.
    CheckDictionaryNameValue(document, object, "Type", "OCG", true, false);
    Read(*this, document, object, kDictionary_OC_Group);
}

COS::ObjectPtr Dictionary_OC_Group::SaveSerialize() const
{
    return Written(*this, kDictionary_OC_Group);
}

bool Dictionary_OC_Group::Accepts(Document* document, const COS::Object& object)
{
    return TypeIs(document, object, "OCG");
}

// One key feeds two members. A reference is judged by its target, so one to a group sets OCG and
// one to an array sets OCGs; a number sets neither.
PLOTMERE_TABLE(Dictionary_OC_Membership, "OCMD", Handle<&Membership::OCG, true>("OCGs"),
               Handle<&Membership::OCGs, true>("OCGs"), kPolicyRow, AnyStub<&Membership::VE>("VE"));

Dictionary_OC_Membership::Dictionary_OC_Membership(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    CheckDictionaryNameValue(document, object, "Type", "OCMD", true, false);
    Read(*this, document, object, kDictionary_OC_Membership);
}

COS::ObjectPtr Dictionary_OC_Membership::SaveSerialize() const
{
    return Written(*this, kDictionary_OC_Membership);
}

bool Dictionary_OC_Membership::Accepts(Document* document, const COS::Object& object)
{
    return TypeIs(document, object, "OCMD");
}

// The nullptr stands where groups pass their type name: no Type is required or written, and an
// empty dictionary stays empty.
PLOTMERE_TABLE(Dictionary_OC_Properties, nullptr, Handle<&Properties::OCGs>("OCGs"), Handle<&Properties::D>("D"),
               Handle<&Properties::Configs>("Configs"));
PLOTMERE_TABLE_ONLY(Dictionary_OC_Properties)

PLOTMERE_TABLE(Dictionary_OC_Configuration, nullptr, Handle<&Configuration::Name>("Name"),
               Handle<&Configuration::Creator>("Creator"), Handle<&Configuration::BaseState>("BaseState"),
               Handle<&Configuration::ON>("ON"), Handle<&Configuration::OFF>("OFF"),
               IntentRow<&Configuration::Intent>(), Handle<&Configuration::AS>("AS"),
               Handle<&Configuration::Order>("Order"), Handle<&Configuration::ListMode>("ListMode"),
               Handle<&Configuration::RBGroups>("RBGroups"), Handle<&Configuration::Locked>("Locked"));
PLOTMERE_TABLE_ONLY(Dictionary_OC_Configuration)

PLOTMERE_TABLE(Dictionary_OC_Usage, nullptr, AnyStub<&Usage::CreatorInfo>("CreatorInfo"),
               Handle<&Usage::Language>("Language"), Handle<&Usage::Export>("Export"), Handle<&Usage::Zoom>("Zoom"),
               Handle<&Usage::Print>("Print"), Handle<&Usage::View>("View"), Handle<&Usage::User>("User"),
               Handle<&Usage::PageElement>("PageElement"));
PLOTMERE_TABLE_ONLY(Dictionary_OC_Usage)

PLOTMERE_TABLE_KEEPING(Dictionary_UsageApplication, nullptr, kApplicationKept, Handle<&Application::Event>("Event"));
PLOTMERE_TABLE_ONLY(Dictionary_UsageApplication)

} // namespace Zorvane::Folian::ADP
