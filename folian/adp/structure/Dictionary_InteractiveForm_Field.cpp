/*
 * Reads a form field dictionary into typed members and writes them back in a fixed order. The
 * constructor first checks the dictionary's kind and its kids, then reads the field keys, and goes
 * on to the widget keys only when Subtype is present; IsWidget records that choice, and
 * SaveSerialize follows it. A key that can hold several kinds of value has one handle per kind,
 * written under the same key. Broken structure raises an error, while several optional settings
 * fall back to a default instead.
 */
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"

#include <algorithm>

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

constexpr const char* kConstructor =
    "Zorvane::Folian::ADP::Dictionary_InteractiveForm_Field::Dictionary_InteractiveForm_Field";

using OptArray = Array2<SwapablePtr<TextString>, SwapablePtr<Array<SwapablePtr<TextString>>>>;

// The position of a name is its FieldType value, so the order must match the enum. The null at 0
// stands for None, which has no name in a file.
const char* const kFieldTypes[] = {nullptr, "Btn", "Tx", "Ch", "Sig"};
const char* const kHighlighting[] = {"N", "I", "O", "P", "T"};
const char* const kTemplates[] = {nullptr, "Gray", "LightGray", "DarkGray"};

template <std::size_t N>
int IndexOf(const char* const (&names)[N], const std::string& name)
{
    for (std::size_t i = 0; i < N; ++i) {
        // Null slots are skipped first, because comparing a std::string with a null pointer is
        // undefined. With kFieldTypes, "Tx" gives 2 and "Text" gives -1.
        if (names[i] && name == names[i])
            return static_cast<int>(i);
    }
    return -1;
}

// "V" and "DV": the value's kind decides which of the four is set.
void ReadValue(Document* document, const COS::ObjectPtr& value, SwapablePtr<Name>& name,
               SwapablePtr<TextString>& text, SwapablePtr<Array<SwapablePtr<TextString>>>& array,
               SwapablePtr<Dictionary_Signature>& signature)
{
    // The same value is offered to all four handles, and those of another kind stay unset: /Off
    // sets only the name.
    name = SwapablePtr<Name>(document, value, true);
    text = Detail::MakeHandle<SwapablePtr<TextString>>(document, value, true);
    array = SwapablePtr<Array<SwapablePtr<TextString>>>(document, value, true);
    signature = SwapablePtr<Dictionary_Signature>(document, value, true);
}

void WriteValue(const COS::ObjectPtr& result, const char* key, const SwapablePtr<Name>& name,
                const SwapablePtr<TextString>& text, const SwapablePtr<Array<SwapablePtr<TextString>>>& array,
                const SwapablePtr<Dictionary_Signature>& signature)
{
    // An unset handle must not touch the key, or the later calls would wipe out what an earlier
    // one wrote.
    SetObject(result, key, name);
    SetObject(result, key, text);
    SetObject(result, key, array);
    SetObject(result, key, signature);
}

} // namespace

Dictionary_InteractiveForm_Field::Dictionary_InteractiveForm_Field(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // A dictionary whose Subtype is something other than Widget, such as /Link, is refused here.
    // Accepts must keep to the same rule.
    if (GetDictionaryType(document, object, 0) != 2)
        Raise(ERR_PDF_SYNTAX, kConstructor, 79);
    const COS::Dictionary& e = object->Entries;
    // The kids are tested before anything is read.
    const COS::ObjectPtr kids = e.Get("Kids");
    if (kids) {
        // The entry itself must be an array: 4 0 R raises even if object 4 is one. The emptiness
        // test also guards Elements[0] below.
        if (!kids->IsArray() || kids->Elements.Empty())
            Raise(ERR_PDF_SYNTAX, kConstructor, 86);
        COS::ObjectPtr first;
        // Only the first kid is tested, and the resolved object is dropped; the call is made for
        // its errors. A dictionary written directly in the array fails here with ERR_WRONG_PARAM.
        Quelm::Errors errors = document->GetCOSObject(*kids->Elements[0], first);
        if (!errors.empty())
            throw errors;
    }
    if (const COS::ObjectPtr v = e.Get("FT")) {
        std::string name;
        // FT is strict: a value that is not a name raises inside GetName, and an unknown name
        // raises below.
        GetName(document, v, name, true);
        const int code = IndexOf(kFieldTypes, name);
        if (code < 0)
            Raise(ERR_PDF_SYNTAX, kConstructor, 97);
        FT = static_cast<FieldType>(code);
    }
    if (const COS::ObjectPtr v = e.Get("Parent"))
        Parent = SwapablePtr<Dictionary_InteractiveForm_Field>(document, v, false);
    if (kids)
        Kids.Fill(document, kids);
    const auto text = [&](const char* key, SwapablePtr<TextString>& target) {
        if (const COS::ObjectPtr v = e.Get(key))
            target = Detail::MakeHandle<SwapablePtr<TextString>>(document, v, false);
    };
    const auto integer = [&](const char* key, SwapablePtr<Integer>& target) {
        if (const COS::ObjectPtr v = e.Get(key))
            target = SwapablePtr<Integer>(document, v, false);
    };
    text("T", T);
    text("TU", TU);
    text("TM", TM);
    integer("Ff", Ff);
    if (const COS::ObjectPtr v = e.Get("V"))
        ReadValue(document, v, VName, VText, VArray, VSignature);
    if (const COS::ObjectPtr v = e.Get("DV"))
        ReadValue(document, v, DVName, DVText, DVArray, DVSignature);
    if (const COS::ObjectPtr v = e.Get("AA"))
        AA = SwapablePtr<Dictionary_AdditionalActions>(document, v);
    if (const COS::ObjectPtr v = e.Get("DA"))
        DA = SwapablePtr<String>(document, v, false);
    integer("Q", Q);
    text("DS", DS);
    if (const COS::ObjectPtr v = e.Get("RV")) {
        RVText = Detail::MakeHandle<SwapablePtr<TextString>>(document, v, true);
        RVStream = SwapablePtr<TextStream>(document, v);
    }
    if (const COS::ObjectPtr v = e.Get("Opt"))
        Opt = SwapablePtr<OptArray>(document, v, true);
    integer("MaxLen", MaxLen);
    integer("TI", TI);
    if (const COS::ObjectPtr v = e.Get("I"))
        I = SwapablePtr<Array<SwapablePtr<Integer>>>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Lock"))
        Lock = SwapablePtr<Dictionary_SignatureFieldLock>(document, v);
    if (const COS::ObjectPtr v = e.Get("SV"))
        SV = SwapablePtr<Dictionary_SignatureFieldSeedValue>(document, v);

    // A plain field ends here, so a Rect or AP found without Subtype is not read and is lost on
    // saving.
    if (!e.Get("Subtype"))
        return;
    // Type may be missing, but a Type other than Annot raises. IsWidget is set only once both
    // checks have passed.
    CheckDictionaryType(document, object, "Annot", true, true);
    CheckDictionaryNameValue(document, object, "Subtype", "Widget", true, true);
    IsWidget = 1;
    if (const COS::ObjectPtr v = e.Get("Rect")) {
        double r[4];
        if (GetArrayOfDoubleT2(document, v, r, 4, false)) {
            // Opposite corners may come in either order, so they are sorted: [100 200 10 20]
            // becomes [10 20 100 200]. An array of three numbers leaves Rect at zeros.
            Rect[0] = std::min(r[0], r[2]);
            Rect[1] = std::min(r[1], r[3]);
            Rect[2] = std::max(r[0], r[2]);
            Rect[3] = std::max(r[1], r[3]);
        }
    }
    text("Contents", Contents);
    if (const COS::ObjectPtr v = e.Get("P"))
        P = SwapablePtr<Dictionary_Page>(document, v, false);
    text("NM", NM);
    if (const COS::ObjectPtr v = e.Get("M")) {
        // A date string sets both handles, while other text such as (yesterday) is kept through
        // MText.
        MDate = SwapablePtr<Date>(document, v, true);
        MText = Detail::MakeHandle<SwapablePtr<TextString>>(document, v, true);
    }
    if (const COS::ObjectPtr v = e.Get("F"))
        GetUInt32(document, v, F, false);
    if (const COS::ObjectPtr v = e.Get("AP"))
        AP = SwapablePtr<Dictionary_Appearance>(document, v);
    if (const COS::ObjectPtr v = e.Get("AS"))
        AS = SwapablePtr<Name>(document, v, false);
    integer("StructParent", StructParent);
    if (const COS::ObjectPtr v = e.Get("OC")) {
        OCGroup = SwapablePtr<Dictionary_OC_Group>(document, v, true);
        // Membership is tried only when the value was not taken as a group, so at most one of the
        // two is set.
        if (!OCGroup)
            OCMembership = SwapablePtr<Dictionary_OC_Membership>(document, v);
    }
    if (const COS::ObjectPtr v = e.Get("H")) {
        std::string name;
        if (GetName(document, v, name, false)) {
            if (const int code = IndexOf(kHighlighting, name); code >= 0)
                H = static_cast<HighlightingMode>(code);
        }
    }
    if (const COS::ObjectPtr v = e.Get("MK"))
        MK = SwapablePtr<Dictionary_AppearanceCharacteristics>(document, v);
    if (const COS::ObjectPtr v = e.Get("A"))
        A = SwapablePtr<Dictionary_Action>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("BS"))
        BS = SwapablePtr<Dictionary_BorderStyle>(document, v);
    if (const COS::ObjectPtr v = e.Get("ZorvAPTemplate")) {
        // The key's mere presence means at least Gray: the number 5 gives Gray, while /LightGray
        // replaces it with its own value.
        ZorvAPTemplate = AppearanceTemplate::Gray;
        std::string name;
        if (GetName(document, v, name, false)) {
            if (const int code = IndexOf(kTemplates, name); code > 0)
                ZorvAPTemplate = static_cast<AppearanceTemplate>(code);
        }
    }
}

Dictionary_InteractiveForm_Field::~Dictionary_InteractiveForm_Field() = default;

COS::ObjectPtr Dictionary_InteractiveForm_Field::SaveSerialize() const
{
    // Built from an empty dictionary, so keys the class does not know, such as Border or C, are
    // dropped.
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    COS::Dictionary& e = result->Entries;
    const auto field = static_cast<std::size_t>(FT);
    // None has a null name, and a null pointer must not reach std::string. A negative value cast
    // to size_t becomes huge and fails the upper bound.
    if (field > 0 && field < std::size(kFieldTypes))
        e.Set("FT", MakeName(std::string(kFieldTypes[field])));
    SetObject(result, "Parent", Parent);
    // An empty Kids is left out because the constructor would refuse it on the next read.
    if (!Kids.items.empty())
        e.Set("Kids", Kids.SaveSerialize());
    SetObject(result, "T", T);
    SetObject(result, "TU", TU);
    SetObject(result, "TM", TM);
    SetObject(result, "Ff", Ff);
    WriteValue(result, "V", VName, VText, VArray, VSignature);
    WriteValue(result, "DV", DVName, DVText, DVArray, DVSignature);
    SetObject(result, "AA", AA);
    SetObject(result, "DA", DA);
    SetObject(result, "Q", Q);
    SetObject(result, "DS", DS);
    SetObject(result, "RV", RVText);
    SetObject(result, "RV", RVStream);
    SetObject(result, "Opt", Opt);
    SetObject(result, "MaxLen", MaxLen);
    SetObject(result, "TI", TI);
    SetObject(result, "I", I);
    SetObject(result, "Lock", Lock);
    SetObject(result, "SV", SV);
    if (!IsWidget)
        return result;
    e.Set("Type", MakeName(std::string("Annot")));
    e.Set("Subtype", MakeName(std::string("Widget")));
    e.Set("Rect", MakeFixedArrayOfNumber(Rect, 4));
    SetObject(result, "Contents", Contents);
    SetObject(result, "P", P);
    SetObject(result, "NM", NM);
    SetObject(result, "M", MDate);
    SetObject(result, "M", MText);
    if (F != 0)
        e.Set("F", MakeInteger(F));
    SetObject(result, "AP", AP);
    SetObject(result, "AS", AS);
    SetObject(result, "StructParent", StructParent);
    SetObject(result, "OC", OCGroup);
    SetObject(result, "OC", OCMembership);
    // A value set by a user outside the names is written as the default.
    const auto mode = static_cast<std::size_t>(H);
    // Like Rect, written for a widget even when the file had no such key.
    e.Set("H", MakeName(std::string(mode < std::size(kHighlighting) ? kHighlighting[mode] : "I")));
    SetObject(result, "MK", MK);
    SetObject(result, "A", A);
    SetObject(result, "BS", BS);
    const auto templ = static_cast<std::size_t>(ZorvAPTemplate);
    if (templ > 0 && templ < std::size(kTemplates))
        e.Set("ZorvAPTemplate", MakeName(std::string(kTemplates[templ])));
    return result;
}

bool Dictionary_InteractiveForm_Field::Accepts(Document* document, const COS::Object& object)
{
    return Detail::HasDictionaryType(document, object, 0, 2);
}

} // namespace Zorvane::Folian::ADP
