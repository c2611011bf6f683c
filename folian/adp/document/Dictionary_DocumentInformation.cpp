/*
 * Turns the document information into six texts, two date handles and a trapping state, and writes
 * back the entries that are set. In the constructor a text or a Trapped value that cannot be read
 * falls back to its empty or unknown state, so it does not cost the others. Read serves callers
 * that hold a handle and replaces a Quelm error with a fixed default. SaveSerialize mirrors the
 * constructor and walks the same key table.
 */
#include "folian/adp/document/Dictionary_DocumentInformation.h"

#include <string>

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"
#include "quelm/Module.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP {
namespace {

struct TextKey {
    const char* key;
    TextString Dictionary_DocumentInformation::*member;
};

// Reading and writing both walk this table, so one row covers a text on both sides, and the row
// order is the order in which the texts are written.
constexpr TextKey kTexts[] = {
    {"Title", &Dictionary_DocumentInformation::Title},       {"Author", &Dictionary_DocumentInformation::Author},
    {"Subject", &Dictionary_DocumentInformation::Subject},   {"Keywords", &Dictionary_DocumentInformation::Keywords},
    {"Creator", &Dictionary_DocumentInformation::Creator},   {"Producer", &Dictionary_DocumentInformation::Producer},
};

} // namespace

Dictionary_DocumentInformation::Dictionary_DocumentInformation(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    const auto& e = object->Entries;
    for (const TextKey& text : kTexts) {
        if (const COS::ObjectPtr v = e.Get(text.key)) {
            TextString& target = this->*text.member;
            bool filled = false;
            try {
                // Fill can fail by returning false or by throwing; both end in the clear below, so
                // text stored before the failure does not stay behind.
                filled = target.Fill(document, v, false);
            } catch (const Quelm::Errors&) {
                // A reference that fails to resolve leaves the text empty,
                // as a missing one does.
                filled = false;
            }
            if (!filled)
                target.text.clear();
        }
    }
    if (const COS::ObjectPtr v = e.Get("CreationDate"))
        CreationDate = SwapablePtr<Date>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("ModDate"))
        ModDate = SwapablePtr<Date>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Trapped")) {
        std::string name;
        bool read = false;
        try {
            read = GetName(document, v, name, false);
        } catch (const Quelm::Errors&) {
            // Trapped never fails: an unreadable value is the unknown state.
            read = false;
        }
        // The comparison is exact: /true or the string (True) leaves the state at
        // kTrappingUnknown, which SaveSerialize writes as no entry.
        if (read && name == "True")
            Trapped = kTrapped;
        else if (read && name == "False")
            Trapped = kNotTrapped;
    }
}

Dictionary_DocumentInformation::~Dictionary_DocumentInformation() = default;

COS::ObjectPtr Dictionary_DocumentInformation::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    for (const TextKey& text : kTexts) {
        const TextString& value = this->*text.member;
        if (!value.text.empty())
            result->Entries.Set(text.key, value.SaveSerialize());
    }
    SetObject(result, "CreationDate", CreationDate);
    SetObject(result, "ModDate", ModDate);
    if (Trapped == kTrapped)
        result->Entries.Set("Trapped", MakeName(std::string("True")));
    else if (Trapped == kNotTrapped)
        result->Entries.Set("Trapped", MakeName(std::string("False")));
    return result;
}

bool Dictionary_DocumentInformation::Accepts(Document*, const COS::Object& object) { return object.IsDictionary(); }

Dictionary_DocumentInformation Dictionary_DocumentInformation::Read(
    const SwapablePtr<Dictionary_DocumentInformation>& handle)
{
    if (handle) {
        try {
            // The dereference has to stay inside the try, as it can throw for a damaged object.
            // The result is returned by value, so it does not depend on the local handle.
            SwapablePtr<Dictionary_DocumentInformation> held = handle;
            return *held.operator->();
        } catch (const Quelm::Errors&) {
            // An Info that is no dictionary, or whose object is damaged,
            // reads as the default information rather than failing the
            // conversion that asks for it.
        }
    }
    Dictionary_DocumentInformation fallback;
    Quelm::U8ToU16(GetProducerString(), fallback.Producer.text);
    return fallback;
}

} // namespace Zorvane::Folian::ADP
