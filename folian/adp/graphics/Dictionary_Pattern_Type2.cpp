/*
 * Reads and writes a shading pattern dictionary: the shading, its matrix and an optional graphics
 * state. The constructor refuses a wrong "PatternType" before reading the rest, but treats a
 * malformed matrix leniently. Saving builds a fresh dictionary and leaves out a matrix that would
 * be written as the identity, since an absent one reads back the same.
 */
#include "folian/adp/graphics/Dictionary_Pattern_Type2.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_Pattern_Type2::Dictionary_Pattern_Type2(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    CheckDictionaryNameValue(document, object, "Type", "Pattern", true, true);
    const COS::ObjectPtr type = object->Entries.Get("PatternType");
    if (!type)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Dictionary_Pattern_Type2::Dictionary_Pattern_Type2", 15);
    // Starts at 0, which is not 2, so a value that is never filled in cannot pass the test below.
    std::uint8_t value = 0;
    GetUInt8(document, type, value, true);
    if (value != 2)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Dictionary_Pattern_Type2::Dictionary_Pattern_Type2", 19);
    Shading = SwapablePtr<ADP::Shading>(document, object->Entries.Get("Shading"), true);
    // A matrix that is not six numbers is the identity, as for forms.
    if (const COS::ObjectPtr matrix = object->Entries.Get("Matrix")) {
        double m[6] = {};
        if (GetArrayOfDoubleT2(document, matrix, m, 6, false))
            Matrix = ADP::Matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    ExtGState = SwapablePtr<Dictionary_GraphicsStateParameter>(document, object->Entries.Get("ExtGState"));
}

COS::ObjectPtr Dictionary_Pattern_Type2::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    result->Entries.Set("Type", MakeName(std::string("Pattern")));
    // The type is written as a constant because the constructor lets no other value through, and
    // so no member stores it.
    result->Entries.Set("PatternType", MakeInteger(std::int64_t{2}));
    SetObject(result, "Shading", Shading);
    if (!WritesAsIdentity(Matrix)) {
        const double m[6] = {Matrix.a, Matrix.b, Matrix.c, Matrix.d, Matrix.e, Matrix.f};
        result->Entries.Set("Matrix", MakeFixedArrayOfNumber(m, 6));
    }
    SetObject(result, "ExtGState", ExtGState);
    return result;
}

// "PatternType" is not tested: a dictionary with "PatternType" 1 passes here and is only refused
// by the constructor.
bool Dictionary_Pattern_Type2::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && Detail::TypeAbsentOr(document, object, "Pattern");
}

} // namespace Zorvane::Folian::ADP
