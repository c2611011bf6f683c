/*
 * Turns the dictionary of a tiling pattern stream into typed fields and builds the dictionary
 * again from those fields. The constructor reads the required entries in a fixed order and raises
 * at the first that is missing or outside its set, so no half-read pattern comes out.
 * SaveSerialize writes normalised values, not the text that was read. Accepts looks only at the
 * object kind and "Type", so an object it takes can still fail in the constructor.
 */
#include "folian/adp/graphics/Stream_Pattern_Type1.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::ADP::Stream_Pattern_Type1::Stream_Pattern_Type1";

// The line number goes into the raised error and tells which key was missing: 30 means
// PatternType, 46 means Resources.
COS::ObjectPtr Required(const COS::ObjectPtr& object, const char* key, int line)
{
    COS::ObjectPtr value = object->Entries.Get(key);
    if (!value)
        Raise(ERR_PDF_SYNTAX, kConstructor, line);
    return value;
}

} // namespace

Stream_Pattern_Type1::Stream_Pattern_Type1(Document* document, const COS::ObjectPtr& object)
    : StreamBase(document, object)
{
    CheckDictionaryNameValue(document, object, "Type", "Pattern", true, true);
    std::uint8_t value = 0;
    GetUInt8(document, Required(object, "PatternType", 30), value, true);
    if (value != 1)
        Raise(ERR_PDF_SYNTAX, kConstructor, 32);
    // Cleared before each read, so that the previous entry's value cannot pass the next check; 0
    // lies outside both sets below.
    value = 0;
    GetUInt8(document, Required(object, "PaintType", 34), value, true);
    if (value != 1 && value != 2)
        Raise(ERR_PDF_SYNTAX, kConstructor, 36);
    PaintType = value == 2;
    value = 0;
    GetUInt8(document, Required(object, "TilingType", 39), value, true);
    if (value < 1 || value > 3)
        Raise(ERR_PDF_SYNTAX, kConstructor, 41);
    // A file value of 3 is held as 2; SaveSerialize adds the 1 back.
    TilingType = value - 1;
    GetArrayOfDoubleT2(document, Required(object, "BBox", 43), BBox, 4, true);
    GetDouble(document, Required(object, "XStep", 44), XStep, true);
    GetDouble(document, Required(object, "YStep", 45), YStep, true);
    Resources = SwapablePtr<Dictionary_Resource>(document, Required(object, "Resources", 46), false);
    // A matrix that is not six numbers is the identity, as for forms.
    if (const COS::ObjectPtr matrix = object->Entries.Get("Matrix")) {
        // Read into a local array, so that Matrix changes only when all six numbers were read.
        double m[6] = {};
        if (GetArrayOfDoubleT2(document, matrix, m, 6, false))
            Matrix = ADP::Matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
    }
}

COS::ObjectPtr Stream_Pattern_Type1::SaveSerialize() const
{
    COS::ObjectPtr result = StreamBase::SaveSerialize();
    COS::Dictionary& entries = result->Entries;
    entries.Set("Type", MakeName(std::string("Pattern")));
    entries.Set("PatternType", MakeInteger(std::int64_t{1}));
    entries.Set("PaintType", MakeInteger(std::int64_t{PaintType ? 2 : 1}));
    entries.Set("TilingType", MakeInteger(std::int64_t{TilingType + 1}));
    entries.Set("BBox", MakeFixedArrayOfNumber(BBox, 4));
    entries.Set("XStep", MakeNumber(XStep));
    entries.Set("YStep", MakeNumber(YStep));
    // Required: a value that made no resource dictionary goes out empty, so
    // that the pattern reads again.
    if (Resources)
        SetObject(result, "Resources", Resources);
    else
        entries.Set("Resources", std::make_shared<COS::Object>(COS::ObjectKind::Dictionary));
    // Judged by the digits that would be written, so a matrix that merely rounds to the identity
    // is left out too.
    if (!WritesAsIdentity(Matrix)) {
        const double m[6] = {Matrix.a, Matrix.b, Matrix.c, Matrix.d, Matrix.e, Matrix.f};
        entries.Set("Matrix", MakeFixedArrayOfNumber(m, 6));
    }
    return result;
}

bool Stream_Pattern_Type1::Accepts(Document* document, const COS::Object& object)
{
    return object.IsStream() && Detail::TypeAbsentOr(document, object, "Pattern");
}

} // namespace Zorvane::Folian::ADP
