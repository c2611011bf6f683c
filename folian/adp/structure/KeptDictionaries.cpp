#include "folian/adp/structure/KeptDictionaries.h"

#include <array>

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

using Detail::View;

// Up to three names; the unused places are null.
using Names3 = std::array<const char*, 3>;

bool NameIsAbsentOr(Document* document, const COS::Object& object, const char* key, const Names3& names)
{
    COS::ObjectPtr value = ResolveObject(document, object.Entries.Get(key), false);
    if (!value)
        return true;
    if (!value->IsName())
        return false;
    for (const char* name : names) {
        if (name && value->Text == name)
            return true;
    }
    return false;
}

// A factory test that must see the name itself (absent fails).
bool NameIs(Document* document, const COS::Object& object, const char* key, const char* name)
{
    const COS::ObjectPtr entry = object.Entries.Get(key);
    if (!entry)
        return false;
    COS::ObjectPtr value = ResolveObject(document, entry, false);
    return value && value->IsName() && value->Text == name;
}

std::vector<COS::NameString> Names(const Names3& names)
{
    std::vector<COS::NameString> result;
    for (const char* name : names) {
        if (name)
            result.push_back(COS::NameConvert(name));
    }
    return result;
}

COS::ObjectPtr WithKept(COS::ObjectPtr written, const Detail::KeptEntries& kept)
{
    kept.WriteInto(*written);
    return written;
}

} // namespace

// The kept dictionaries

namespace Detail {

namespace {

// What a kept dictionary's factory accepts: a dictionary, and
enum class KeptTest {
    Dictionary,     // nothing more
    WithoutS,       // without an "S" entry
    AnnotationType, // of dictionary type code 1 of family 0
    TypeAbsentOr,   // with "Type" absent or one of the names
    TypeIs,         // with "Type" the first name
};

struct KeptRow {
    const char* typeName;
    const char* constructor;
    KeptTest test = KeptTest::Dictionary;
    Names3 names = {};
    // The "Type" values the constructor requires, the first one written;
    // none: any "Type", and none written.
    Names3 types = {};
};

bool Passes(Document* document, const COS::Object& object, const KeptRow& row)
{
    if (!object.IsDictionary())
        return false;
    switch (row.test) {
    case KeptTest::Dictionary:
        return true;
    case KeptTest::WithoutS:
        return !object.Entries.Get("S");
    case KeptTest::AnnotationType:
        return Detail::HasDictionaryType(document, object, 0, 1);
    case KeptTest::TypeAbsentOr:
        return NameIsAbsentOr(document, object, "Type", row.names);
    case KeptTest::TypeIs:
        return NameIs(document, object, "Type", row.names[0]);
    }
    return false;
}

template <class Self>
constexpr KeptRow kKeptRow{};

} // namespace

template <class Self>
KeptDictionary<Self>::KeptDictionary(Document* document, const COS::ObjectPtr& object)
    : KeptDictionary(document, object, std::bool_constant<kKeptRow<Self>.types[0] != nullptr>())
{
}

template <class Self>
KeptDictionary<Self>::KeptDictionary(Document* document, const COS::ObjectPtr& object, std::true_type)
    : DictionaryBase(document, object, Names(kKeptRow<Self>.types))
{
    kept.Keep(*object, kKeptRow<Self>.constructor, 24);
}

template <class Self>
KeptDictionary<Self>::KeptDictionary(Document* document, const COS::ObjectPtr& object, std::false_type)
    : DictionaryBase(document, object)
{
    kept.Keep(*object, kKeptRow<Self>.constructor, 24);
}

template <class Self>
COS::ObjectPtr KeptDictionary<Self>::SaveSerialize() const
{
    return WithKept(DictionaryBase::SaveSerialize(), kept);
}

template <class Self>
const char* KeptDictionary<Self>::TypeName()
{
    return kKeptRow<Self>.typeName;
}

template <class Self>
bool KeptDictionary<Self>::Accepts(Document* document, const COS::Object& object)
{
    return Passes(document, object, kKeptRow<Self>);
}

// One class: its row (the names of its frames, then what differs from a
// plain dictionary) and its instance.
#define PLOTMERE_KEPT(Class, ...)                                                                           \
    namespace {                                                                                           \
    template <>                                                                                           \
    constexpr KeptRow kKeptRow<Class>{"class Zorvane::Folian::ADP::" #Class,                              \
                                      "Zorvane::Folian::ADP::" #Class "::" #Class __VA_OPT__(, ) __VA_ARGS__}; \
    }                                                                                                     \
    template class KeptDictionary<Class>


#undef PLOTMERE_KEPT

} // namespace Detail

} // namespace Zorvane::Folian::ADP
