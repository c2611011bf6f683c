/*
 * Reads and writes two font collections: a dictionary with one key per standard font slot, and an
 * array of five-element system font records. Fonts are held as handles; the dictionary takes its
 * references unchecked, the array has them checked while reading. Each SaveSerialize mirrors its
 * constructor, so a key or position must change in both together.
 */
#include "folian/adp/fonts/Dictionary_ZorvFonts.h"

#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP {

// These are the keys in the file, and their order ties each name to its index in fonts: fonts[4]
// is Helvetica. Changing a spelling would lose the fonts already stored under it.
const char* const Dictionary_ZorvStdFonts::kSlotNames[kSlots] = {
    "TimesRoman", "TimesBold",       "TimesItalic",    "TimesBoldItalic",    "Helvetica",
    "HelveticaBold", "HelveticaOblique", "HelveticaBoldOblique", "Courier", "CourierBold",
    "CourierOblique", "CourierBoldOblique", "Symbol", "ZapfDingbats"};

Dictionary_ZorvStdFonts::Dictionary_ZorvStdFonts(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    CheckDictionaryNameValue(document, object, "Type", "ZorvStdFonts", true, false);
    for (int i = 0; i < kSlots; ++i) {
        if (const COS::ObjectPtr v = object->Entries.Get(kSlotNames[i]))
            fonts[i] = SwapablePtr<Dictionary_Font>(document, v, false);
    }
}

COS::ObjectPtr Dictionary_ZorvStdFonts::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    result->Entries.Set("Type", MakeName(std::string("ZorvStdFonts")));
    for (int i = 0; i < kSlots; ++i)
        SetObject(result, kSlotNames[i], fonts[i]);
    return result;
}

// Type is compared as it stands, without resolving, so a Type given by reference is refused.
bool Dictionary_ZorvStdFonts::Accepts(Document*, const COS::Object& object)
{
    if (!object.IsDictionary())
        return false;
    const COS::ObjectPtr type = object.Entries.Get("Type");
    return type && type->IsName() && type->Text == "ZorvStdFonts";
}

Array_ZorvSysFonts::Array_ZorvSysFonts(Document* document, const COS::ObjectPtr& object)
    : ArrayBase(document, object)
{
    for (const COS::ObjectPtr& element : object->Elements) {
        // Must come first, as it keeps e[0] to e[4] within the array.
        if (!element->IsArray() || element->Elements.Size() != 5)
            continue;
        const COS::Array& e = element->Elements;
        if (!e[0]->IsString() || e[0]->Text.empty() || !e[1]->IsString() || e[1]->Text.empty() ||
            !e[2]->IsBoolean() || !e[3]->IsReference() || !e[4]->IsNumber())
            continue;
        Record record;
        record.name = e[0]->Text;
        try {
            Quelm::U8ToU16(e[1]->Text, record.family);
            record.number = e[4]->ToInt();
        } catch (const Quelm::Errors&) {
            // A family or number that cannot be converted costs only this record; the loop goes
            // on.
            continue;
        }
        record.flag = e[2]->ToBoolean();
        record.font = SwapablePtr<Dictionary_Font>(document, e[3], true);
        // The checked handle is empty when the target is not accepted as a font.
        if (!record.font)
            continue;
        records.push_back(std::move(record));
    }
}

COS::ObjectPtr Array_ZorvSysFonts::SaveSerialize() const
{
    COS::ObjectPtr result = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    for (const Record& record : records) {
        if (record.name.empty() || !record.font)
            continue;
        std::string family;
        Quelm::U16ToU8(record.family, family);
        // The order name, family, flag, font, number matches indices 0 to 4 in the constructor.
        COS::ObjectPtr item = std::make_shared<COS::Object>(COS::ObjectKind::Array);
        item->Elements.PushBack(MakeStringObject(record.name));
        item->Elements.PushBack(MakeStringObject(family));
        item->Elements.PushBack(MakeBoolean(record.flag));
        item->Elements.PushBack(MakeObject(record.font));
        item->Elements.PushBack(MakeInteger(record.number));
        result->Elements.PushBack(item);
    }
    return result;
}

bool Array_ZorvSysFonts::Accepts(Document*, const COS::Object& object)
{
    return object.IsArray();
}

} // namespace Zorvane::Folian::ADP
