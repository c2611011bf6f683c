/*
 * Converts inline images and Do operators between the generic COS form, a keyword with operands,
 * and typed fields. For an image the constructor takes a dictionary and a sample string, checks
 * the kind of each entry it reads and narrows the numbers; SaveSerialize builds the same two
 * operands again. Reading does not compare the fields with each other, so GetExpectedDataSize does
 * that before samples are used. The helpers at the top keep the colour-space names and component
 * counts the same for all three steps.
 */
#include "folian/adp/content/ImageOperators.h"

#include <limits>

#include "folian/adp/content/ContentChecks.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::ADP::Content {

using namespace Detail;

namespace {

// These names are reported with every failure of the image class, and the number beside them tells
// the checks apart. The tests match constructor and save failures on both.
const char* const kImageCtor = "Zorvane::Folian::ADP::Content::Operator_BI_ID_EI::Operator_BI_ID_EI";
const char* const kImageSave = "Zorvane::Folian::ADP::Content::Operator_BI_ID_EI::SaveSerialize";
const char* const kImageSize = "Zorvane::Folian::ADP::Content::Operator_BI_ID_EI::GetExpectedDataSize";

// The device family of an inline-image colour-space name, or -1.
std::int32_t DeviceFamily(const std::string& name)
{
    // Full and abbreviated names give the same family, and CalCMYK is folded into DeviceCMYK, so
    // it is written back as CMYK.
    if (name == "DeviceGray" || name == "G")
        return ColorSpace::DeviceGray;
    if (name == "DeviceRGB" || name == "RGB")
        return ColorSpace::DeviceRGB;
    if (name == "DeviceCMYK" || name == "CalCMYK" || name == "CMYK")
        return ColorSpace::DeviceCMYK;
    // Callers differ on -1: a bare name is then kept as a resource name, while a name inside an
    // array is an error.
    return -1;
}

bool IsIndexedName(const std::string& name) { return name == "Indexed" || name == "I"; }

Quelm::WString KindText(const COS::ObjectPtr& object)
{
    // An absent object is reported as kind Keyword, so the error text can be built without
    // dereferencing null.
    return ToWString(static_cast<int>(object ? object->Kind : COS::ObjectKind::Keyword));
}

Memory::SwapablePtr<ColorSpace> NewSpace(std::int32_t family)
{
    return Memory::SwapablePtr<ColorSpace>(new ColorSpace(family));
}

std::int32_t DeviceComponents(std::int32_t family)
{
    // Zero means the family is not one of the three device families. Indexed gives 0 as well,
    // which is how an Indexed space whose base is also Indexed gets refused.
    return family == ColorSpace::DeviceGray ? 1 : family == ColorSpace::DeviceRGB ? 3 : family == ColorSpace::DeviceCMYK ? 4 : 0;
}

} // namespace

Operator_BI_ID_EI::Operator_BI_ID_EI(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    // The keyword is checked before the operand count, and both before any operand is touched,
    // since the code below indexes operands 0 and 1.
    CheckKeyword(op, COS::Content::Operator::kInlineImage, kImageCtor, 2601);
    CheckCount(op, 2, kImageCtor, 2605);
    const COS::ObjectPtr& dictionary = op.Operands[0];
    if (!dictionary || !dictionary->IsDictionary())
        Raise(ERR_PDF_SYNTAX, kImageCtor, 2611);
    const COS::Dictionary& entries = dictionary->Entries;

    // Every entry is optional and a missing one leaves the field's default. When both the full and
    // the short key are present, the one that comes first in the dictionary wins.
    if (COS::ObjectPtr value = entries.GetAny("BitsPerComponent", "BPC")) {
        if (!value->IsNumber())
            Raise(ERR_PDF_SYNTAX, kImageCtor, 2618);
        // Only the low eight bits are kept, so 264 is stored as 8.
        bitsPerComponent = static_cast<std::uint8_t>(value->ToInt());
    }
    if (COS::ObjectPtr value = entries.GetAny("ColorSpace", "CS")) {
        if (value->IsName()) {
            // A bare name outside the device families goes to colorSpaceName untouched. That
            // includes /I, which means Indexed only as the first element of a four-element array.
            const std::int32_t family = DeviceFamily(value->Text);
            if (family >= 0)
                colorSpace = NewSpace(family);
            else
                colorSpaceName = value->Text;
        } else if (value->IsArray()) {
            const COS::Array& array = value->Elements;
            // Two array forms are accepted: one element naming a device family, or four elements
            // giving Indexed, base, highest index and lookup string. Any other length raises with
            // the length in the message.
            if (array.Size() == 1) {
                if (!array[0] || !array[0]->IsName())
                    Raise(ERR_PDF_SYNTAX, kImageCtor, 2652, KindText(array[0]));
                const std::int32_t family = DeviceFamily(array[0]->Text);
                if (family < 0)
                    Raise(ERR_PDF_SYNTAX, kImageCtor, 2671, ToWString(array[0]->Text));
                colorSpace = NewSpace(family);
            } else if (array.Size() == 4) {
                if (!array[0] || !array[0]->IsName())
                    Raise(ERR_PDF_SYNTAX, kImageCtor, 2678, KindText(array[0]));
                if (!IsIndexedName(array[0]->Text))
                    Raise(ERR_PDF_SYNTAX, kImageCtor, 2686, ToWString(array[0]->Text));
                // The space is built in a local and moved into the field only after all four
                // elements pass their checks.
                Memory::SwapablePtr<ColorSpace> indexed = NewSpace(ColorSpace::Indexed);
                if (!array[1] || !array[1]->IsName())
                    Raise(ERR_PDF_SYNTAX, kImageCtor, 2695, KindText(array[1]));
                // The base must be a device family given by name; a nested array such as [/RGB] or
                // a resource name raises.
                const std::int32_t base = DeviceFamily(array[1]->Text);
                if (base < 0)
                    Raise(ERR_PDF_SYNTAX, kImageCtor, 2714, ToWString(array[1]->Text));
                indexed->Base = NewSpace(base);
                if (!array[2] || !array[2]->IsNumber())
                    Raise(ERR_PDF_SYNTAX, kImageCtor, 2721, KindText(array[2]));
                // Narrowed to a byte like the bit depth: 1 stays 1, but 256 becomes 0.
                indexed->HighValue = static_cast<std::uint8_t>(array[2]->ToInt());
                if (!array[3] || !array[3]->IsString())
                    Raise(ERR_PDF_SYNTAX, kImageCtor, 2737, KindText(array[3]));
                indexed->Lookup = array[3]->Text;
                colorSpace = std::move(indexed);
            } else {
                Raise(ERR_PDF_SYNTAX, kImageCtor, 2745, ToWString(array.Size()));
            }
        } else {
            Raise(ERR_PDF_SYNTAX, kImageCtor, 2750, KindText(value));
        }
    }
    if (COS::ObjectPtr value = entries.GetAny("Height", "H")) {
        if (!value->IsNumber())
            Raise(ERR_PDF_SYNTAX, kImageCtor, 2757);
        // Keeps the low 32 bits and reads them as signed, so a large value can end up negative;
        // GetExpectedDataSize rejects sizes that are not positive. For the width below, 4294967297
        // becomes 1.
        height = static_cast<std::int32_t>(static_cast<std::uint32_t>(value->ToInt()));
    }
    if (COS::ObjectPtr value = entries.GetAny("Width", "W")) {
        if (!value->IsNumber())
            Raise(ERR_PDF_SYNTAX, kImageCtor, 2765);
        width = static_cast<std::int32_t>(static_cast<std::uint32_t>(value->ToInt()));
    }
    if (COS::ObjectPtr value = entries.GetAny("Decode", "D")) {
        if (!value->IsArray())
            Raise(ERR_PDF_SYNTAX, kImageCtor, 2773);
        decode.reserve(value->Elements.Size());
        for (const COS::ObjectPtr& element : value->Elements)
            decode.push_back(element->ToDouble());
    }
    if (COS::ObjectPtr value = entries.GetAny("ImageMask", "IM")) {
        if (!value->IsBoolean())
            Raise(ERR_PDF_SYNTAX, kImageCtor, 2784);
        imageMask = value->ToBoolean();
    }
    // Unlike its neighbours, this entry is looked up under a single key, with no short form.
    if (COS::ObjectPtr value = entries.Get("Intent")) {
        if (!value->IsName())
            Raise(ERR_PDF_SYNTAX, kImageCtor, 2792);
        intent = value->Text;
    }
    if (COS::ObjectPtr value = entries.GetAny("Interpolate", "I")) {
        if (!value->IsBoolean())
            Raise(ERR_PDF_SYNTAX, kImageCtor, 2800);
        interpolate = value->ToBoolean();
    }
    // The samples are checked last, so a faulty dictionary entry is reported first when both are
    // wrong.
    const COS::ObjectPtr& samples = op.Operands[1];
    if (!samples || !samples->IsString())
        Raise(ERR_PDF_SYNTAX, kImageCtor, 2807);
    data = samples->Text;
}

void Operator_BI_ID_EI::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, COS::Content::Operator::kInlineImage);
    // The dictionary joins the operands before it is filled; the shared pointer makes the later
    // entries visible there. Entries go in a fixed order, whatever order the source had.
    auto dictionary = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    target.Operands.push_back(dictionary);
    COS::Dictionary& entries = dictionary->Entries;
    entries.Set("BPC", std::make_shared<COS::Object>(static_cast<int>(bitsPerComponent)));
    // A resource name takes precedence over colorSpace. Code that sets colorSpace must therefore
    // clear colorSpaceName, or the new space is not written.
    if (!colorSpaceName.empty()) {
        entries.Set("CS", COS::MakeNameObject(colorSpaceName));
    } else if (colorSpace.IsSet()) {
        // Content streams cannot hold indirect references, so a space stored that way has no
        // inline form.
        if (colorSpace.IsIndirect())
            Raise(ERR_INCONSISTENCY, kImageSave, 2830);
        switch (colorSpace->family) {
        case ColorSpace::DeviceGray:
            entries.Set("CS", COS::MakeNameObject("G"));
            break;
        case ColorSpace::DeviceRGB:
            entries.Set("CS", COS::MakeNameObject("RGB"));
            break;
        case ColorSpace::DeviceCMYK:
            entries.Set("CS", COS::MakeNameObject("CMYK"));
            break;
        case ColorSpace::Indexed: {
            const Memory::SwapablePtr<ColorSpace>& base = colorSpace->Base;
            // The same limits as on reading: a direct device base and a lookup held as a string. A
            // lookup stream would need an indirect object.
            if (!base.IsSet() || base.IsIndirect() || DeviceComponents(base->family) == 0 ||
                colorSpace->LookupStream.IsSet())
                Raise(ERR_INCONSISTENCY, kImageSave, 2853);
            entries.Set("CS", colorSpace->SaveSerialize());
            break;
        }
        default:
            Raise(ERR_INCONSISTENCY, kImageSave, 2860);
        }
    }
    entries.Set("H", std::make_shared<COS::Object>(static_cast<long long>(height)));
    entries.Set("W", std::make_shared<COS::Object>(static_cast<long long>(width)));
    // Decode, the two flags and the intent are written only when they differ from their defaults,
    // so an entry given as false disappears on a round trip.
    if (!decode.empty()) {
        auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
        array->Elements.Reserve(decode.size());
        for (double value : decode)
            array->Elements.PushBack(std::make_shared<COS::Object>(value));
        entries.Set("D", std::move(array));
    }
    if (imageMask)
        entries.Set("IM", std::make_shared<COS::Object>(true));
    if (!intent.empty())
        entries.Set("Intent", COS::MakeNameObject(intent));
    if (interpolate)
        entries.Set("I", std::make_shared<COS::Object>(true));
    // The samples must follow the dictionary, because the constructor expects them as operand 1.
    target.Operands.push_back(COS::MakeStringObject(data));
}

std::int64_t Operator_BI_ID_EI::GetExpectedDataSize(std::int32_t components) const
{
    const int bits = bitsPerComponent;
    // Height must be at least 1 here, since it is a divisor further down.
    if (width <= 0 || height <= 0 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        Raise(ERR_PDF_OBJECT_DAMAGED, kImageSize, 1);
    // A mask has one bit and one component per sample, so this replaces whatever count the caller
    // passed.
    if (imageMask) {
        if (bits != 1)
            Raise(ERR_PDF_OBJECT_DAMAGED, kImageSize, 2);
        components = 1;
    } else if (components <= 0) {
        if (!colorSpace.IsSet())
            Raise(ERR_PDF_OBJECT_DAMAGED, kImageSize, 3);
        const ColorSpace& space = *colorSpace.operator->();
        // An indexed sample is a single index, hence one component. The lookup holds HighValue + 1
        // entries: with 1 and an RGB base it needs 2 × 3 = 6 bytes. That length is tested only for
        // a lookup held as a string.
        if (space.family == ColorSpace::Indexed) {
            const std::int32_t baseComponents = space.Base.IsSet() ? DeviceComponents(space.Base->family) : 0;
            if (baseComponents == 0 || bits == 16)
                Raise(ERR_PDF_OBJECT_DAMAGED, kImageSize, 4);
            const std::uint64_t lookup = (std::uint64_t(space.HighValue) + 1) * std::uint64_t(baseComponents);
            if (!space.LookupStream.IsSet() && space.Lookup.size() < lookup)
                Raise(ERR_PDF_OBJECT_DAMAGED, kImageSize, 5);
            components = 1;
        } else {
            components = DeviceComponents(space.family);
            if (components == 0)
                Raise(ERR_PDF_OBJECT_DAMAGED, kImageSize, 6);
        }
    }
    // At most 2^31 × 16 × 2^31 bits per row before the height: the row fits
    // in 64 bits, the product is checked.
    const std::uint64_t rowBits = std::uint64_t(width) * std::uint64_t(bits) * std::uint64_t(components);
    // Each row is rounded up to whole bytes by itself. Three 4-bit samples take 12 bits, so 2
    // bytes, and two such rows take 4.
    const std::uint64_t rowBytes = (rowBits + 7) / 8;
    if (rowBytes > std::uint64_t(std::numeric_limits<std::int64_t>::max()) / std::uint64_t(height))
        Raise(ERR_PDF_OBJECT_DAMAGED, kImageSize, 7);
    const std::uint64_t size = rowBytes * std::uint64_t(height);
    // Longer data is accepted, so readers should use the returned size and not data.size().
    if (data.size() < size)
        Raise(ERR_PDF_OBJECT_DAMAGED, kImageSize, 8);
    return static_cast<std::int64_t>(size);
}

Operator_Do::Operator_Do(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    static const char* const kFn = "Zorvane::Folian::ADP::Content::Operator_Do::Operator_Do";
    CheckKeyword(op, "Do", kFn, 2896);
    CheckCount(op, 1, kFn, 2900);
    // The operand must be a name; a string such as (X) raises a syntax error. Whether the
    // resources hold that name is not checked here.
    xobjectName = GetName(op, 0, kFn, 2906);
}

void Operator_Do::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "Do");
    PutName(target, xobjectName);
}

} // namespace Zorvane::Folian::ADP::Content
