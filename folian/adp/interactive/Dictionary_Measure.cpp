/*
 * Reads fixed print and measure dictionaries into fields and writes them back, leaving out values
 * that equal their defaults. Each class has a table of rows pairing a read function with a write
 * function; the constructor runs the table through Read, and SaveSerialize runs the same table
 * through Write. The measure class decodes one entry itself and carries the rest along in a kept
 * copy, which goes into the result after the table's rows.
 */
#include "folian/adp/interactive/Dictionary_Measure.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

using Print = Dictionary_FixedPrint;

// "Matrix": six numbers; whatever the read gave replaces the identity
// (zeros for a bad array); written unless the identity.
constexpr Row<Print> kMatrixRow{
    "Matrix",
    [](Print& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // A short array such as [2 0 0 2] does not raise: it leaves six zeros, which differ from
        // the identity and are therefore written as [0 0 0 0 0 0].
        return GetArrayOfDoubleT2(context.document, value, self.matrix, 6, false);
    },
    [](const Print& self, COS::Object& out, const char* key) {
        const double* m = self.matrix;
        if (m[0] != 1 || m[1] != 0 || m[2] != 0 || m[3] != 1 || m[4] != 0 || m[5] != 0)
            out.Entries.Set(key, MakeFixedArrayOfNumber(self.matrix, 6));
    }};

// "Subtype": any name, strict; written unless "RL".
constexpr Row<Dictionary_Measure> kSubtypeRow{
    "Subtype",
    [](Dictionary_Measure& self, const ReadContext& context, const COS::ObjectPtr& value) {
        return GetName(context.document, value, self.Subtype, true);
    },
    [](const Dictionary_Measure& self, COS::Object& out, const char* key) {
        // "RL" is also the field's initial value, so an absent entry and an explicit "RL" end the
        // same way, with nothing written.
        if (self.Subtype != "RL")
            out.Entries.Set(key, MakeName(self.Subtype));
    }};

const std::vector<COS::NameString>& MeasureTypes()
{
    static const std::vector<COS::NameString> types{COS::NameConvert("Measure")};
    return types;
}

} // namespace

PLOTMERE_TABLE(Dictionary_FixedPrint, nullptr, kMatrixRow, (Real<&Print::H, 0.0>("H")), (Real<&Print::V, 0.0>("V")));

Dictionary_FixedPrint::Dictionary_FixedPrint(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // Runs before the table is read, so a dictionary without the required "Type" raises and no row
    // is tried.
    CheckDictionaryNameValue(document, object, "Type", "FixedPrint", true, false);
    Read(*this, document, object, kDictionary_FixedPrint);
}

COS::ObjectPtr Dictionary_FixedPrint::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    result->Entries.Set("Type", MakeName(std::string("FixedPrint")));
    Write(*this, *result, kDictionary_FixedPrint);
    return result;
}

bool Dictionary_FixedPrint::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

PLOTMERE_TABLE(Dictionary_Measure, nullptr, kSubtypeRow);

Dictionary_Measure::Dictionary_Measure(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object, MeasureTypes())
{
    Read(*this, document, object, kDictionary_Measure);
    others.Keep(*object, kDictionary_Measure.function, 24);
}

COS::ObjectPtr Dictionary_Measure::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    Write(*this, *result, kDictionary_Measure);
    // Must be taken before WriteInto, while the result holds what the row wrote and nothing from
    // the kept copy. For "RL" the row writes nothing, so the flag is true and the copy is erased
    // below; for "GEO" the row has written the entry and it stays.
    const bool defaultSubtype = !result->Entries.Get("Subtype");
    others.WriteInto(*result);
    // The kept copy of a default "Subtype" stays out, as the default does.
    if (defaultSubtype)
        result->Entries.Erase("Subtype");
    return result;
}

bool Dictionary_Measure::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
