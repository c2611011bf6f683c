/*
 * Turns a colour space object into a ColorSpace and back. A name is settled by its family alone;
 * for an array the constructor first lets ChainCheck walk the spaces below it for cycles, excess
 * depth and forbidden Indexed bases, and then ReadArray checks the elements and fills the members
 * of that family. Bad structure raises, while some bad CIE parameters are replaced by defaults.
 * Nested spaces, functions and profiles are held as handles, and SaveSerialize builds the name or
 * array from the members, leaving out default parameters.
 */
#include "folian/adp/graphics/ColorSpace.h"

#include <algorithm>

#include "folian/adp/graphics/Dictionary_CS_DeviceN_Attributes.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/core/Readers.h"
#include "folian/adp/graphics/Stream_ICC_Profile.h"
#include "folian/cos/Module.h"
#include "folian/cos/Names.h"
#include "folian/cos/Object.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::ADP::ColorSpace::ColorSpace";

// The family a name or an array names, -1 when none; abbreviations are
// taken in both forms.
std::int32_t FamilyOf(const COS::Object& space)
{
    const COS::Object* name = &space;
    const bool array = space.IsArray();
    if (array) {
        if (space.Elements.Size() == 0 || !space.Elements[0]->IsName())
            return -1;
        name = space.Elements[0].get();
    } else if (!space.IsName()) {
        return -1;
    }
    const std::string& text = name->Text;
    if (COS::IsDeviceGrayName(text, true))
        return ColorSpace::DeviceGray;
    if (COS::IsDeviceRGBName(text, true))
        return ColorSpace::DeviceRGB;
    if (COS::IsDeviceCMYKName(text, true))
        return ColorSpace::DeviceCMYK;
    if (text == "Pattern")
        return ColorSpace::Pattern;
    // The families below need parameters, so they count only as the first element of an array:
    // /Lab alone gives -1, [/Lab ...] gives 5. Pattern above is good in both forms.
    if (!array)
        return -1;
    if (text == "CalGray")
        return ColorSpace::CalGray;
    if (text == "CalRGB")
        return ColorSpace::CalRGB;
    if (text == "Lab")
        return ColorSpace::Lab;
    if (text == "ICCBased")
        return ColorSpace::ICCBased;
    if (COS::IsIndexedName(text))
        return ColorSpace::Indexed;
    if (text == "Separation")
        return ColorSpace::Separation;
    if (text == "DeviceN")
        return ColorSpace::DeviceN;
    return -1;
}

// Spaces built on spaces are loaded one level at a time, so a chain that
// comes back to itself would only loop when the colour code follows it.
// The chain is walked once over the low-level objects at build time: a
// reference met twice is a cycle, and no chain may pass the depth limit.
// Targets that cannot be read end the walk; their own load reports them.
// A space's own chain stops at an ICC profile: reading the profile stream
// means decoding it, and its alternate is checked when the profile itself
// is built.
class ChainCheck {
public:
    ChainCheck(Document* document, bool followProfiles, const char* function)
        : document_(document), followProfiles_(followProfiles), function_(function)
    {
    }

    // Each pass handles one space and moves to the space it is built on. The walk ends quietly at
    // a space without one, at a malformed one, or at a target that cannot be read; only a cycle,
    // excess depth or a bad Indexed base raises.
    void Run(const COS::ObjectPtr& space, std::uint32_t depth)
    {
        const std::uint32_t limit = Quelm::GetLimits().colorSpaceDepth;
        COS::ObjectPtr current = space;
        if (!current || !(current = Follow(current)))
            return;
        bool baseOfIndexed = false;
        for (;; ++depth) {
            // With a limit of 16 and a start at 1, sixteen nested spaces pass and the seventeenth
            // raises. The bound also ends nesting written directly, without references, which
            // `seen_` cannot notice.
            if (depth > limit)
                Raise(ERR_PDF_RESOURCE_DAMAGED, function_, 81);
            const std::int32_t family = FamilyOf(*current);
            // The flag comes from the pass before, so only the direct base is judged: [/Indexed
            // [/Pattern] 1 <00>] raises on the second pass, while a DeviceN over an Indexed space
            // is fine.
            if (baseOfIndexed && (family == ColorSpace::Indexed || family == ColorSpace::Pattern))
                Raise(ERR_PDF_RESOURCE_DAMAGED, function_, 84);
            baseOfIndexed = family == ColorSpace::Indexed;
            COS::ObjectPtr next = Next(*current, family);
            if (!next || !(next = Follow(next)))
                return;
            current = next;
        }
    }

private:
    COS::ObjectPtr Element(const COS::Object& array, std::size_t index)
    {
        return index < array.Elements.Size() ? array.Elements[index] : nullptr;
    }

    COS::ObjectPtr Next(const COS::Object& space, std::int32_t family)
    {
        switch (family) {
        case ColorSpace::Indexed:
            return Element(space, 1);
        case ColorSpace::Pattern:
            // Pattern may be a bare name, which has no elements to look into; [/Pattern] alone
            // yields null from Element.
            return space.IsArray() ? Element(space, 1) : nullptr;
        case ColorSpace::Separation:
        case ColorSpace::DeviceN:
            return Element(space, 2);
        case ColorSpace::ICCBased: {
            if (!followProfiles_)
                return nullptr;
            COS::ObjectPtr profile = Element(space, 1);
            // The profile's own reference goes through Follow too, so a profile met twice is a
            // cycle like a space met twice.
            if (!profile || !(profile = Follow(profile)) || !profile->IsStream())
                return nullptr;
            return profile->Entries.Get("Alternate");
        }
        default:
            return nullptr;
        }
    }

    // A reference's target, or the value itself; null when it cannot be
    // read.
    COS::ObjectPtr Follow(const COS::ObjectPtr& value)
    {
        if (!value->IsReference())
            return value;
        // Object 10 holding [/Pattern 10 0 R] shows the rule: the first step records 10, the
        // second finds it and raises. Two references to one object in different branches do not
        // meet here, since the walk follows a single path.
        if (std::find(seen_.begin(), seen_.end(), value->ID) != seen_.end())
            Raise(ERR_PDF_RESOURCE_DAMAGED, function_, 125);
        seen_.push_back(value->ID);
        COS::ObjectPtr target;
        if (!document_ || document_->PeekCOSObject(*value, target).HasErrors())
            return nullptr;
        return target;
    }

    Document* document_;
    bool followProfiles_;
    const char* function_;
    std::vector<COS::ObjID> seen_;
};

bool IsNameArrayOrReference(const COS::ObjectPtr& value)
{
    return value->IsName() || value->IsArray() || value->IsReference();
}

void ReportWhitePoint(const double* point)
{
    Quelm::Errors warning(MakeErrorData(ERR_PDF_SYNTAX), kConstructor, 196, ToWString(point[0]), ToWString(point[1]),
                          ToWString(point[2]));
    COS::ReportWarning(warning);
}

bool ValidWhitePoint(const double* point)
{
    // The middle value must be exactly 1; a NaN fails all three comparisons.
    return point[0] > 0 && point[1] == 1 && point[2] > 0;
}

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kLabRange[4] = {-100, 100, -100, 100};

} // namespace

namespace Detail {

void CheckColorSpaceChain(Document* document, const COS::ObjectPtr& space, std::uint32_t depth, const char* function)
{
    ChainCheck(document, true, function).Run(space, depth);
}

} // namespace Detail

ColorSpace::ColorSpace(std::int32_t family_) : CommonProperties(Kind::Value), family(family_)
{
    // Every member already holds the family defaults.
    if (family_ < 0 || family_ > DeviceN)
        Raise(ERR_WRONG_PARAM, kConstructor, 60);
}

ColorSpace::ColorSpace(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Value, document, object)
{
    // A bare name needs no chain check, as nothing lies below it. The members keep their defaults.
    if (object->IsName()) {
        family = FamilyOf(*object);
        if (family < 0)
            Raise(ERR_PDF_SYNTAX, kConstructor, 149);
        return;
    }
    if (!object->IsArray())
        Raise(ERR_PDF_SYNTAX, kConstructor, 153);
    // Runs before ReadArray creates any handle to another space. The count starts at 1 because
    // this space is itself the first level, and false keeps the walk from reading an ICC profile.
    ChainCheck(document, false, kConstructor).Run(object, 1);
    ReadArray(document, *object);
}

ColorSpace::~ColorSpace() = default;

void ColorSpace::ReadArray(Document* document, const COS::Object& array)
{
    const COS::Array& e = array.Elements;
    const std::size_t count = e.Size();
    // An empty array names no family: refused like any other malformed one.
    if (count == 0 || !e[0]->IsName())
        Raise(ERR_PDF_SYNTAX, kConstructor, 165);
    family = FamilyOf(array);
    if (family < 0)
        Raise(ERR_PDF_SYNTAX, kConstructor, 168);

    switch (family) {
    case DeviceGray:
    case DeviceRGB:
    case DeviceCMYK:
        return; // further elements ([/CalCMYK <<...>>]) are dropped
    case CalGray:
    case CalRGB:
    case Lab: {
        if (count < 2)
            Raise(ERR_PDF_SYNTAX, kConstructor, 178);
        // The parameters may sit in an object of their own, for all three
        // families alike: producers share one dictionary between spaces.
        COS::ObjectPtr parameters = e[1];
        if (parameters->IsReference()) {
            COS::ObjectPtr target;
            // Unlike in the chain walk, an unreadable target is an error here, because the
            // required WhitePoint lies in it.
            if (!document || document->PeekCOSObject(*parameters, target).HasErrors() || !target)
                Raise(ERR_PDF_SYNTAX, kConstructor, 183);
            parameters = target;
        }
        if (!parameters->IsDictionary())
            Raise(ERR_PDF_SYNTAX, kConstructor, 187);
        const COS::Dictionary& entries = parameters->Entries;
        COS::ObjectPtr value = entries.Get("WhitePoint");
        // IsArrayOfLength both tests the value and fills the member with its numbers, so the
        // checks that follow look at WhitePoint itself.
        if (!value || !IsArrayOfLength(value, WhitePoint, 3))
            Raise(ERR_PDF_SYNTAX, kConstructor, 191);
        if (!ValidWhitePoint(WhitePoint)) {
            // Only CalRGB is repaired: there [0.95 1.1 1.09] becomes [0.95 1 1.09] with a warning,
            // while the same values in a CalGray or Lab space raise.
            if (family != CalRGB)
                Raise(ERR_PDF_SYNTAX, kConstructor, 194);
            // Reported before the repair, so the warning carries the values as read.
            ReportWhitePoint(WhitePoint);
            if (!(WhitePoint[0] > 0))
                WhitePoint[0] = 1;
            if (WhitePoint[1] != 1)
                WhitePoint[1] = 1;
            if (!(WhitePoint[2] > 0))
                WhitePoint[2] = 1;
        }
        if ((value = entries.Get("BlackPoint")) && IsArrayOfLength(value, BlackPoint, 3)) {
            // One negative component clears all three: [0 -0.1 0] becomes [0 0 0].
            if (std::any_of(BlackPoint, BlackPoint + 3, [](double v) { return v < 0; }))
                std::fill(BlackPoint, BlackPoint + 3, 0.0);
        }
        if (family == CalGray) {
            value = entries.Get("Gamma");
            if (value && value->IsNumber()) {
                Gamma[0] = value->ToDouble();
                if (!(Gamma[0] > 0))
                    Gamma[0] = 1;
            }
        } else if (family == CalRGB) {
            if ((value = entries.Get("Gamma")) && IsArrayOfLength(value, Gamma, 3)) {
                // !(v > 0) also catches NaN. One bad entry resets the whole triple, so [2.2 0 2.2]
                // becomes [1 1 1].
                if (std::any_of(Gamma, Gamma + 3, [](double v) { return !(v > 0); }))
                    std::fill(Gamma, Gamma + 3, 1.0);
            }
            if ((value = entries.Get("Matrix")))
                IsArrayOfLength(value, Matrix, 9);
        } else {
            if ((value = entries.Get("Range")) && IsArrayOfLength(value, Range, 4)) {
                // One reversed pair resets both: [100 -100 -128 127] becomes [-100 100 -100 100],
                // though its second pair is in order.
                if (Range[0] > Range[1] || Range[2] > Range[3])
                    std::copy(kLabRange, kLabRange + 4, Range);
            }
        }
        return;
    }
    case ICCBased:
        if (count < 2 || !e[1]->IsReference())
            Raise(ERR_PDF_SYNTAX, kConstructor, 230);
        ICCProfile = SwapablePtr<Stream_ICC_Profile>(document, e[1]);
        return;
    case Indexed: {
        if (count < 4 || !IsNameArrayOrReference(e[1]))
            Raise(ERR_PDF_SYNTAX, kConstructor, 235);
        Base = SwapablePtr<ColorSpace>(document, e[1], false);
        std::int64_t high = -1;
        // The bound of 255 keeps the cast to uint8_t below lossless; 256 and -1 raise.
        if (!e[2]->IsNumber() || !e[2]->TryToInt(high) || high < 0 || high > 255)
            Raise(ERR_PDF_SYNTAX, kConstructor, 239);
        HighValue = static_cast<std::uint8_t>(high);
        if (e[3]->IsReference()) {
            // A reference may lead to a stream or a string. The checked handle stays unset when
            // the target is no stream, and GetString then reads the string strictly: (abc) fills
            // Lookup, a dictionary raises.
            LookupStream = SwapablePtr<Stream>(document, e[3], true);
            if (!LookupStream.IsSet())
                GetString(document, e[3], Lookup, true);
        } else if (e[3]->IsString()) {
            Lookup = e[3]->Text;
        } else {
            Raise(ERR_PDF_SYNTAX, kConstructor, 248);
        }
        return;
    }
    case Pattern:
        if (count > 2)
            Raise(ERR_PDF_SYNTAX, kConstructor, 254);
        if (count == 2)
            Underlying = SwapablePtr<ColorSpace>(document, e[1], false);
        return;
    case Separation:
        if (count < 4 || !e[1]->IsName() || !IsNameArrayOrReference(e[2]))
            Raise(ERR_PDF_SYNTAX, kConstructor, 260);
        ColorantName = e[1]->Text;
        SeparationAlternate = SwapablePtr<ColorSpace>(document, e[2], false);
        SeparationTintTransform = SwapablePtr<Function>(document, e[3], false);
        return;
    default: { // DeviceN
        if (count < 4 || !e[1]->IsArray() || e[1]->Elements.Size() == 0)
            Raise(ERR_PDF_SYNTAX, kConstructor, 267);
        for (const COS::ObjectPtr& name : e[1]->Elements) {
            if (!name->IsName())
                Raise(ERR_PDF_SYNTAX, kConstructor, 270);
            ColorantNames.push_back(name->Text);
        }
        // The tint transform must be a reference here, whereas Separation also takes a function
        // dictionary written in place.
        if (!IsNameArrayOrReference(e[2]) || !e[3]->IsReference())
            Raise(ERR_PDF_SYNTAX, kConstructor, 274);
        DeviceNAlternate = SwapablePtr<ColorSpace>(document, e[2], false);
        DeviceNTintTransform = SwapablePtr<Function>(document, e[3], false);
        // A fifth element of another kind is ignored rather than refused: with 5 in that place
        // Attributes stays unset.
        if (count > 4 && (e[4]->IsReference() || e[4]->IsDictionary()))
            Attributes = SwapablePtr<Dictionary_CS_DeviceN_Attributes>(document, e[4]);
        return;
    }
    }
}

COS::ObjectPtr ColorSpace::SaveSerialize() const
{
    // Indexed by `family`, so the order has to follow the Family enum.
    static constexpr const char* kFamilyNames[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray",
                                                   "CalRGB",     "Lab",       "ICCBased",   "Indexed",
                                                   "Pattern",    "Separation", "DeviceN"};
    // `family` is a public member and may have been changed since construction; the check also
    // keeps the table index in range.
    if (family < 0 || family > DeviceN)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::ColorSpace::SaveSerialize", 290);
    // Device families are written as bare names whatever form was read, so [/RGB] comes back as
    // /DeviceRGB.
    if (family <= DeviceCMYK)
        return COS::MakeNameObject(kFamilyNames[family]);

    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    COS::Array& out = result->Elements;
    out.PushBack(COS::MakeNameObject(kFamilyNames[family]));
    // An unset handle adds no element, so a Pattern without an underlying space is written as
    // [/Pattern].
    auto push = [&out](const Memory::SwapablePtrBase& handle) {
        if (handle.IsSet())
            out.PushBack(MakeObject(handle));
    };
    switch (family) {
    case CalGray:
    case CalRGB:
    case Lab: {
        auto parameters = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
        COS::Dictionary& entries = parameters->Entries;
        // Always written, even as [1 1 1], because ReadArray refuses these families without it.
        entries.Set("WhitePoint", MakeFixedArrayOfNumber(WhitePoint, 3));
        // Defaults are left out by the value as written, so that a value
        // that writes as the default is left out on the first write too.
        const auto writtenAs = [](const double* values, std::size_t count, const double* defaults) {
            // WrittenValue gives the number as it will be written: a Gamma of 1.00000000001
            // compares equal to 1 and is left out.
            for (std::size_t i = 0; i < count; ++i)
                if (WrittenValue(values[i]) != defaults[i])
                    return false;
            return true;
        };
        static constexpr double kZeros[3] = {0, 0, 0};
        static constexpr double kOnes[3] = {1, 1, 1};
        if (!writtenAs(BlackPoint, 3, kZeros))
            entries.Set("BlackPoint", MakeFixedArrayOfNumber(BlackPoint, 3));
        if (family == CalGray) {
            if (!writtenAs(Gamma, 1, kOnes))
                entries.Set("Gamma", MakeNumber(Gamma[0]));
        } else if (family == CalRGB) {
            if (!writtenAs(Gamma, 3, kOnes))
                entries.Set("Gamma", MakeFixedArrayOfNumber(Gamma, 3));
            if (!writtenAs(Matrix, 9, kIdentity))
                entries.Set("Matrix", MakeFixedArrayOfNumber(Matrix, 9));
        } else if (!writtenAs(Range, 4, kLabRange)) {
            entries.Set("Range", MakeFixedArrayOfNumber(Range, 4));
        }
        // The dictionary goes directly into the array, also when it was read through a reference.
        out.PushBack(parameters);
        break;
    }
    case ICCBased:
        push(ICCProfile);
        break;
    case Indexed:
        push(Base);
        out.PushBack(MakeInteger(static_cast<std::int64_t>(HighValue)));
        if (LookupStream.IsSet())
            out.PushBack(MakeObject(LookupStream));
        else
            out.PushBack(MakeStringObject(Lookup));
        break;
    case Pattern:
        push(Underlying);
        break;
    case Separation:
        out.PushBack(MakeName(ColorantName));
        push(SeparationAlternate);
        push(SeparationTintTransform);
        break;
    default: // DeviceN
        out.PushBack(MakeArrayOfName(ColorantNames));
        push(DeviceNAlternate);
        push(DeviceNTintTransform);
        push(Attributes);
        break;
    }
    return result;
}

bool ColorSpace::Accepts(Document*, const COS::Object& object)
{
    // Only the kind is looked at: [/Foo] passes here and is refused by the constructor.
    return object.IsName() || object.IsArray();
}

} // namespace Zorvane::Folian::ADP
