/*
 * Reads a shading from its dictionary or stream and builds the same form again for writing. The
 * constructor settles ShadingType first, since it decides the object kind, the entries that are
 * required and the members that are filled; SaveSerialize branches on it in the same way.
 * Malformed optional entries fall back to defaults, and bad required ones raise an error. A
 * ColorSpace or Function entry that is present but unusable is the exception: it is held in kept_
 * and written back as it was.
 */
#include "folian/adp/graphics/Shading.h"

#include "folian/adp/core/Document.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::ADP::Shading::Shading";

bool OneOf(std::uint8_t value, std::initializer_list<std::uint8_t> allowed)
{
    for (std::uint8_t a : allowed) {
        if (a == value)
            return true;
    }
    return false;
}

// The default domains are not written.
bool IsDefaultDomain(const std::vector<double>& domain)
{
    // As written: a domain that writes as [0 1] reads back as the default.
    const auto is = [&](std::size_t i, double value) { return WrittenValue(domain[i]) == value; };
    // Two numbers are the form for types 2 and 3, four the form for type 1, as a low and a high
    // bound per input.
    if (domain.size() == 2)
        return is(0, 0) && is(1, 1);
    return domain.size() == 4 && is(0, 0) && is(1, 1) && is(2, 0) && is(3, 1);
}

} // namespace

Shading::Shading(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Bulky, document, object)
{
    if (!object->IsDictionary() && !object->IsStream())
        Raise(ERR_PDF_SYNTAX, kConstructor, 44);
    const COS::Dictionary& entries = object->Entries;

    const COS::ObjectPtr type = entries.Get("ShadingType");
    if (!type)
        Raise(ERR_PDF_SYNTAX, kConstructor, 49);
    // Starts at 0, which the range check below refuses, so a value that was not filled in cannot
    // pass as a type.
    std::int64_t shadingType = 0;
    GetInteger(document, type, shadingType, true);
    if (shadingType < 1 || shadingType > 7)
        Raise(ERR_PDF_SYNTAX, kConstructor, 53);
    ShadingType = static_cast<std::int32_t>(shadingType);

    const COS::ObjectPtr colorSpace = entries.Get("ColorSpace");
    if (!colorSpace)
        Raise(ERR_PDF_SYNTAX, kConstructor, 58);
    ColorSpace = SwapablePtr<ADP::ColorSpace>(document, colorSpace, true);
    // An absent ColorSpace was refused above. One that is there but gives no colour space, such as
    // a dangling 99 0 R, is kept raw, and SaveSerialize writes that copy only while the member is
    // unset.
    if (!ColorSpace)
        kept_.KeepKeys(*object, {"ColorSpace"}, kConstructor, 61);

    if (const COS::ObjectPtr value = entries.Get("Background"))
        GetArrayOfDouble(document, value, Background, false);
    BBox = SwapablePtr<Rectangle>(document, entries.Get("BBox"));
    if (const COS::ObjectPtr value = entries.Get("AntiAlias"))
        GetBoolean(document, value, AntiAlias, false);

    const bool isStream = object->IsStream();
    // Types 1 to 3 must be plain dictionaries and the meshes streams. With this settled here, the
    // mesh branch below can take the stream's data without another test.
    if (ShadingType <= 3) {
        if (isStream)
            Raise(ERR_PDF_SYNTAX, kConstructor, 72);
    } else if (!isStream) {
        Raise(ERR_PDF_SYNTAX, kConstructor, 74);
    }

    if (ShadingType == 1) {
        if (const COS::ObjectPtr value = entries.Get("Domain")) {
            GetArrayOfDouble(document, value, Domain, false);
            // Five numbers such as [0 2 0 1 5] are not cut to four. The Domain is emptied, which
            // stands for the default, and none is written.
            if (Domain.size() != 4)
                Domain.clear();
        }
        // A matrix that is not six numbers is the identity, as for forms.
        if (const COS::ObjectPtr value = entries.Get("Matrix")) {
            // The numbers are read into a local array so that a failure part of the way, as in [2
            // 0 /x 2 1 1], leaves Matrix as the identity.
            double m[6] = {};
            if (GetArrayOfDoubleT2(document, value, m, 6, false))
                Matrix = ADP::Matrix(m[0], m[1], m[2], m[3], m[4], m[5]);
        }
    } else if (ShadingType <= 3) {
        const COS::ObjectPtr coords = entries.Get("Coords");
        if (!coords)
            Raise(ERR_PDF_SYNTAX, kConstructor, 91);
        GetArrayOfDouble(document, coords, Coords, true);
        // An axial shading has two points of x and y, 4 numbers; a radial one adds a radius to
        // each, 6 numbers.
        if (Coords.size() != (ShadingType == 2 ? 4u : 6u))
            Raise(ERR_PDF_SYNTAX, kConstructor, 94);
        if (const COS::ObjectPtr value = entries.Get("Domain")) {
            GetArrayOfDouble(document, value, Domain, false);
            if (Domain.size() != 2)
                Domain.clear();
        }
    } else {
        const COS::ObjectPtr bpc = entries.Get("BitsPerCoordinate");
        if (!bpc)
            Raise(ERR_PDF_SYNTAX, kConstructor, 103);
        GetUInt8(document, bpc, BitsPerCoordinate, true);
        // Coordinates may use 24 or 32 bits, which the component check below refuses.
        if (!OneOf(BitsPerCoordinate, {1, 2, 4, 8, 12, 16, 24, 32}))
            Raise(ERR_PDF_SYNTAX, kConstructor, 106);
        const COS::ObjectPtr bpcomp = entries.Get("BitsPerComponent");
        if (!bpcomp)
            Raise(ERR_PDF_SYNTAX, kConstructor, 109);
        GetUInt8(document, bpcomp, BitsPerComponent, true);
        if (!OneOf(BitsPerComponent, {1, 2, 4, 8, 12, 16}))
            Raise(ERR_PDF_SYNTAX, kConstructor, 112);
        // Only the lattice form, type 5, arranges its vertices in rows; the other meshes have an
        // edge flag instead, so each kind requires just its own entry.
        if (ShadingType == 5) {
            const COS::ObjectPtr vpr = entries.Get("VerticesPerRow");
            if (!vpr)
                Raise(ERR_PDF_SYNTAX, kConstructor, 116);
            GetUInt32(document, vpr, VerticesPerRow, true);
            // The cells of a lattice lie between neighbouring vertices, so a row of one vertex
            // encloses nothing.
            if (VerticesPerRow < 2)
                Raise(ERR_PDF_SYNTAX, kConstructor, 119);
        } else {
            const COS::ObjectPtr bpf = entries.Get("BitsPerFlag");
            if (!bpf)
                Raise(ERR_PDF_SYNTAX, kConstructor, 123);
            GetUInt8(document, bpf, BitsPerFlag, true);
            if (!OneOf(BitsPerFlag, {2, 4, 8}))
                Raise(ERR_PDF_SYNTAX, kConstructor, 126);
        }
        const COS::ObjectPtr decode = entries.Get("Decode");
        if (!decode)
            Raise(ERR_PDF_SYNTAX, kConstructor, 130);
        GetArrayOfDouble(document, decode, Decode, true);
        // Decode holds pairs of a low and a high bound. Only an odd count is refused here: []
        // passes, because 0 % 2 is 0, and SaveSerialize takes care to write it.
        if (Decode.size() % 2 != 0)
            Raise(ERR_PDF_SYNTAX, kConstructor, 133);
        // Comes after the checks above, so a mesh with bad parameters fails before its data are
        // taken.
        data = Memory::TakeData(object);
    }

    const COS::ObjectPtr function = entries.Get("Function");
    if (!function) {
        // A mesh may carry colours in its vertex data and needs no function; types 1 to 3 have no
        // other source of colour.
        if (ShadingType <= 3)
            Raise(ERR_PDF_SYNTAX, kConstructor, 140);
    } else {
        // One look at what the entry holds decides which member it fills,
        // so both are never set to one record.
        COS::ObjectPtr target = function;
        if (function->IsReference()) {
            target = nullptr;
            // Without a document, or when the lookup fails, target stays null. Neither member is
            // then set, and the raw entry is kept below.
            if (!document || document->PeekCOSObject(*function, target).HasErrors())
                target = nullptr;
        }
        // The kind is judged on target, but the member is made from the entry itself, so 5 0 R
        // remains a reference and is written as one.
        if (target && (target->IsDictionary() || target->IsStream()))
            Function = SwapablePtr<ADP::Function>(document, function, false);
        else if (target && target->IsArray())
            FunctionArray = SwapablePtr<Array<SwapablePtr<ADP::Function>>>(document, function, false);
        // Also reached for a value of another kind, such as the name /Identity.
        if (!Function && !FunctionArray)
            kept_.KeepKeys(*object, {"Function"}, kConstructor, 157);
    }

    if (ShadingType == 2 || ShadingType == 3) {
        if (const COS::ObjectPtr value = entries.Get("Extend"))
            GetBooleanPair(document, value, Extend[0], Extend[1]);
    }
}

COS::ObjectPtr Shading::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(IsMesh() ? COS::ObjectKind::Stream : COS::ObjectKind::Dictionary);
    COS::Dictionary& entries = result->Entries;
    entries.Set("ShadingType", MakeInteger(static_cast<std::int64_t>(ShadingType)));
    if (ColorSpace)
        SetObject(result, "ColorSpace", ColorSpace);
    else
        Detail::KeptEntries::WriteKey(kept_, *result, "ColorSpace");
    // With no Background read, the list is empty and the written form has no such entry.
    entries.Set("Background", MakeArrayOfNumber(Background));
    SetObject(result, "BBox", BBox);
    entries.Set("AntiAlias", MakeBoolean(AntiAlias));

    // Shared by the three branches, which call it at different points: after Matrix for type 1,
    // before Coords for types 2 and 3, and after Decode for meshes. Moving a call changes the
    // order of the written entries.
    const auto setFunction = [&] {
        // The constructor sets at most one of the two members, and the unset one writes nothing,
        // so both can be passed on. A mesh read without a function has neither a member nor a kept
        // entry, and no Function is written.
        if (Function || FunctionArray) {
            SetObject(result, "Function", Function);
            SetObject(result, "Function", FunctionArray);
        } else {
            Detail::KeptEntries::WriteKey(kept_, *result, "Function");
        }
    };

    if (ShadingType == 1) {
        // A Domain that is left out reads back as empty, which again stands for the default.
        if (Domain.size() == 4 && !IsDefaultDomain(Domain))
            entries.Set("Domain", MakeArrayOfNumber(Domain));
        if (!WritesAsIdentity(Matrix)) {
            const double m[6] = {Matrix.a, Matrix.b, Matrix.c, Matrix.d, Matrix.e, Matrix.f};
            entries.Set("Matrix", MakeFixedArrayOfNumber(m, 6));
        }
        setFunction();
    } else if (ShadingType <= 3) {
        setFunction();
        if (Coords.size() == (ShadingType == 2 ? 4u : 6u))
            entries.Set("Coords", MakeArrayOfNumber(Coords));
        if (Domain.size() == 2 && !IsDefaultDomain(Domain))
            entries.Set("Domain", MakeArrayOfNumber(Domain));
        // Both false is the default and is left out; if either is true, the pair is written whole,
        // as in [true false].
        if (Extend[0] || Extend[1])
            entries.Set("Extend", MakeBooleanPair(Extend[0], Extend[1]));
    } else {
        entries.Set("BitsPerCoordinate", MakeInteger(static_cast<std::int64_t>(BitsPerCoordinate)));
        entries.Set("BitsPerComponent", MakeInteger(static_cast<std::int64_t>(BitsPerComponent)));
        if (ShadingType == 5)
            entries.Set("VerticesPerRow", MakeInteger(VerticesPerRow));
        else
            entries.Set("BitsPerFlag", MakeInteger(static_cast<std::int64_t>(BitsPerFlag)));
        // Required: an empty array is written so that the shading reads
        // again.
        entries.Set("Decode", Decode.empty() ? std::make_shared<COS::Object>(COS::ObjectKind::Array)
                                             : MakeArrayOfNumber(Decode));
        setFunction();
        result->Text = data;
    }
    return result;
}

// Tests the kind only. A dictionary without a ShadingType passes here and is refused by the
// constructor.
bool Shading::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary() || object.IsStream();
}

} // namespace Zorvane::Folian::ADP
