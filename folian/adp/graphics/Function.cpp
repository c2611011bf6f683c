/*
 * Reads, checks and writes functions of types 0, 2, 3 and 4. The constructor first walks the whole
 * tree of nested functions for cycles and excess depth, then reads "Domain" and "Range", whose
 * pair counts set the array lengths that the type-specific part expects. Required entries raise an
 * error when missing, while several optional arrays of the wrong length are emptied instead.
 * SaveSerialize keeps these emptied arrays apart from defaults, and SampleTableBytes repeats the
 * size calculation that the constructor checked for overflow.
 */
#include "folian/adp/graphics/Function.h"

#include <algorithm>
#include <map>

#include "folian/adp/core/Document.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::ADP::Function::Function";

// Stitching functions are built lazily, one level per load, so a function
// that contains itself would only show as a stack overflow when evaluated.
// The whole tree is walked once at build time instead: a reference met again
// on its own path is a cycle, and no path may be longer than the limit.
// Heights of subtrees already walked are kept, so shared functions are not
// walked twice.
class FunctionTreeCheck {
public:
    explicit FunctionTreeCheck(Document* document)
        : document_(document), limit_(Quelm::GetLimits().functionDepth)
    {
    }

    // Height of the tree below `object` (1 for a leaf); `depth` functions are
    // above it on the path.
    std::uint32_t Height(const COS::ObjectPtr& object, std::uint32_t depth)
    {
        if (!object)
            return 0;
        if (!object->IsReference())
            return Walk(*object, depth);
        const COS::ObjID id = object->ID;
        // Must come before the lookup in heights_ and before the walk, or a cycle would recurse
        // until the depth limit. The root is passed in already resolved, so its own ID is not on
        // the path: if object 7 lists itself, the walk enters 7 once by reference and is stopped
        // at the second reference.
        if (std::find(path_.begin(), path_.end(), id) != path_.end())
            Raise(ERR_PDF_RESOURCE_DAMAGED, kConstructor, 61);
        if (auto known = heights_.find(id); known != heights_.end()) {
            // A known height still has to fit at this new place. With a limit of 3, a subtree of
            // height 2 fits at depth 1 (1 + 2 = 3) but not at depth 2 (2 + 2 = 4).
            if (depth + known->second > limit_)
                Raise(ERR_PDF_RESOURCE_DAMAGED, kConstructor, 64);
            return known->second;
        }
        COS::ObjectPtr target;
        if (!document_ || document_->PeekCOSObject(*object, target).HasErrors() || !target)
            return 0; // its own load reports what is wrong with it
        // The ID stays on the path only while its subtree is walked. Without the pop, a function
        // shared by two siblings would look like a cycle.
        path_.push_back(id);
        const std::uint32_t height = Walk(*target, depth);
        path_.pop_back();
        heights_[id] = height;
        return height;
    }

private:
    std::uint32_t Walk(const COS::Object& function, std::uint32_t depth)
    {
        // The function itself counts as one level: with a limit of 3, depths 0, 1 and 2 pass and
        // depth 3 is refused.
        if (depth + 1 > limit_)
            Raise(ERR_PDF_RESOURCE_DAMAGED, kConstructor, 77);
        if (!function.IsDictionary() && !function.IsStream())
            return 0;
        COS::ObjectPtr type = ResolveObject(document_, function.Entries.Get("FunctionType"), false);
        std::int64_t value = 0;
        // Anything not plainly a stitching function counts as a leaf, even with a broken
        // "FunctionType"; judging that is left to the constructor that reads it.
        if (!type || !type->IsNumber() || !type->TryToInt(value) || value != 3)
            return 1;
        COS::ObjectPtr functions = ResolveObject(document_, function.Entries.Get("Functions"), false);
        if (!functions || !functions->IsArray())
            return 1;
        // The tallest child decides: children of heights 1 and 2 give this function height 3. With
        // no children the result is 1, the same as a leaf.
        std::uint32_t below = 0;
        for (const COS::ObjectPtr& element : functions->Elements)
            below = std::max(below, Height(element, depth + 1));
        return below + 1;
    }

    Document* document_;
    std::uint32_t limit_;
    std::vector<COS::ObjID> path_;
    std::map<COS::ObjID, std::uint32_t> heights_;
};

// The constructor tests this after the value has been read into eight bits; the widths listed are
// the only ones a type 0 function may use.
bool IsAllowedBitsPerSample(std::uint8_t bits)
{
    switch (bits) {
    case 1: case 2: case 4: case 8: case 12: case 16: case 24: case 32:
        return true;
    default:
        return false;
    }
}

// Sample tables are packed bit by bit over the whole table.
bool SampleTableBits(const std::vector<std::uint32_t>& size, std::size_t outputs, std::uint8_t bits,
                     std::uint64_t& total)
{
    // Multiplies the bits of one sample by the outputs and by every dimension, checking each step.
    // Sizes 4 and 4 with 3 outputs at 8 bits give 8 * 3 * 4 * 4 = 384 bits. On false, `total`
    // holds no usable value.
    total = bits;
    if (__builtin_mul_overflow(total, static_cast<std::uint64_t>(outputs), &total))
        return false;
    for (std::uint32_t s : size) {
        if (__builtin_mul_overflow(total, static_cast<std::uint64_t>(s), &total))
            return false;
    }
    return true;
}

// Puts an empty array where MakeArrayOfNumber returns none, so that the key is still written and
// does not read back as absent.
COS::ObjectPtr NumbersOrEmpty(const std::vector<double>& values)
{
    COS::ObjectPtr array = MakeArrayOfNumber(values);
    return array ? array : std::make_shared<COS::Object>(COS::ObjectKind::Array);
}

} // namespace

Function::Function(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Bulky, document, object)
{
    if (!object->IsDictionary() && !object->IsStream())
        Raise(ERR_PDF_SYNTAX, kConstructor, 101);
    // Has to run before "Functions" is filled below. Only the raising of errors matters here, so
    // the returned height is dropped.
    FunctionTreeCheck(document).Height(object, 0);

    const COS::Dictionary& entries = object->Entries;
    COS::ObjectPtr value = entries.Get("FunctionType");
    if (!value)
        Raise(ERR_PDF_SYNTAX, kConstructor, 107);
    std::int64_t type = -1;
    GetInteger(document, value, type, true);
    // Tested at 64 bits before the cast: 4294967298 would otherwise be cut down to 2 and pass as
    // an exponential function.
    if (type != 0 && type != 2 && type != 3 && type != 4)
        Raise(ERR_PDF_SYNTAX, kConstructor, 111);
    FunctionType = static_cast<std::int32_t>(type);

    value = entries.Get("Domain");
    if (!value)
        Raise(ERR_PDF_SYNTAX, kConstructor, 116);
    GetArrayOfDouble(document, value, Domain, true);
    if (Domain.empty() || Domain.size() % 2 != 0)
        Raise(ERR_PDF_SYNTAX, kConstructor, 119);
    // The number of inputs, one pair of limits for each: a Domain of 4 numbers gives m = 2.
    const std::size_t m = Domain.size() / 2;

    if ((value = entries.Get("Range"))) {
        GetArrayOfDouble(document, value, Range, true);
        if (Range.empty() || Range.size() % 2 != 0)
            Raise(ERR_PDF_SYNTAX, kConstructor, 125);
    } else if (FunctionType == 0 || FunctionType == 4) {
        Raise(ERR_PDF_SYNTAX, kConstructor, 127);
    }
    // The number of outputs. It is 0 only for types 2 and 3 without a "Range", where the output
    // count is not yet known.
    const std::size_t n = Range.size() / 2;

    switch (FunctionType) {
    case 0: {
        if (!object->IsStream())
            Raise(ERR_PDF_SYNTAX, kConstructor, 134);
        value = entries.Get("Size");
        if (!value)
            Raise(ERR_PDF_SYNTAX, kConstructor, 137);
        GetArrayOfIntegerT1(document, value, Size, true);
        if (Size.size() != m)
            Raise(ERR_PDF_SYNTAX, kConstructor, 140);
        value = entries.Get("BitsPerSample");
        if (!value)
            Raise(ERR_PDF_SYNTAX, kConstructor, 143);
        BitsPerSample = 0;
        GetUInt8(document, value, BitsPerSample, true);
        if (!IsAllowedBitsPerSample(BitsPerSample))
            Raise(ERR_PDF_SYNTAX, kConstructor, 147);
        if ((value = entries.Get("Order")))
            GetUInt8(document, value, Order, false);
        // A wrong interpolation order is no error; anything but 1 or 3 falls back to 1.
        if (Order != 1 && Order != 3)
            Order = 1;
        if ((value = entries.Get("Encode"))) {
            GetArrayOfDouble(document, value, Encode, false);
            // A present array of the wrong length is emptied and not replaced by the default, so
            // that "refused" stays distinct from "absent".
            if (Encode.size() != 2 * m)
                Encode.clear();
        } else {
            // The default maps each input onto its full row of samples: a size of 4 gives the pair
            // 0, 3. The subtraction is done in double, so a size of 0 gives -1 and does not wrap
            // around.
            for (std::uint32_t s : Size) {
                Encode.push_back(0.0);
                Encode.push_back(static_cast<double>(s) - 1.0);
            }
        }
        if ((value = entries.Get("Decode"))) {
            GetArrayOfDouble(document, value, Decode, false);
            if (Decode.size() != 2 * n)
                Decode.clear();
        } else {
            Decode = Range;
        }
        // The evaluator sizes its table from these; a product beyond 64 bits
        // is a damaged function, not a table to allocate.
        std::uint64_t bits = 0;
        if (!SampleTableBits(Size, n, BitsPerSample, bits))
            Raise(ERR_PDF_RESOURCE_DAMAGED, kConstructor, 172);
        data = Memory::TakeData(object);
        break;
    }
    case 2: {
        if (!object->IsDictionary())
            Raise(ERR_PDF_SYNTAX, kConstructor, 178);
        if ((value = entries.Get("C0"))) {
            GetArrayOfDouble(document, value, C0, false);
            // The length can only be checked when "Range" gave an output count: with three pairs
            // in Range, a C0 of two numbers is emptied.
            if (n != 0 && C0.size() != n)
                C0.clear();
        } else {
            C0 = {0.0};
        }
        // C1 is measured against C0, not against Range; an emptied C0 makes c 0 and switches the
        // check off.
        const std::size_t c = C0.size();
        if ((value = entries.Get("C1"))) {
            GetArrayOfDouble(document, value, C1, false);
            if (c != 0 && C1.size() != c)
                C1.clear();
        } else {
            C1 = {1.0};
        }
        value = entries.Get("N");
        if (!value)
            Raise(ERR_PDF_SYNTAX, kConstructor, 195);
        GetDouble(document, value, N, true);
        break;
    }
    case 3: {
        if (!object->IsDictionary())
            Raise(ERR_PDF_SYNTAX, kConstructor, 201);
        value = entries.Get("Functions");
        if (!value)
            Raise(ERR_PDF_SYNTAX, kConstructor, 204);
        Functions.Fill(document, value);
        const std::size_t k = Functions.items.size();
        value = entries.Get("Bounds");
        if (!value)
            Raise(ERR_PDF_SYNTAX, kConstructor, 209);
        GetArrayOfDouble(document, value, Bounds, true);
        // Three functions need two bounds and, below, six encode numbers. An empty list is refused
        // by its own test, since k - 1 would wrap around for k = 0.
        if (k == 0 || Bounds.size() != k - 1)
            Raise(ERR_PDF_SYNTAX, kConstructor, 212);
        value = entries.Get("Encode");
        if (!value)
            Raise(ERR_PDF_SYNTAX, kConstructor, 215);
        GetArrayOfDouble(document, value, StitchingEncode, true);
        if (StitchingEncode.size() != 2 * k)
            Raise(ERR_PDF_SYNTAX, kConstructor, 218);
        break;
    }
    default: // 4
        if (!object->IsStream())
            Raise(ERR_PDF_SYNTAX, kConstructor, 223);
        data = Memory::TakeData(object);
        break;
    }
}

COS::ObjectPtr Function::SaveSerialize() const
{
    // Mirrors the constructor, which demands a stream for types 0 and 4 and a dictionary for 2 and
    // 3; the wrong kind here would make the saved function unreadable.
    const bool stream = FunctionType == 0 || FunctionType == 4;
    auto result = std::make_shared<COS::Object>(stream ? COS::ObjectKind::Stream : COS::ObjectKind::Dictionary);
    COS::Dictionary& out = result->Entries;
    out.Set("FunctionType", MakeInteger(static_cast<std::int64_t>(FunctionType)));
    out.Set("Domain", MakeArrayOfNumber(Domain));
    // Needs no empty-array substitute as Encode does: the reader refuses an empty "Range", so an
    // empty member means the key was absent.
    out.Set("Range", MakeArrayOfNumber(Range));
    if (FunctionType == 0) {
        out.Set("Size", MakeArrayOfInteger(Size));
        out.Set("BitsPerSample", MakeInteger(static_cast<std::int64_t>(BitsPerSample)));
        if (Order != 1)
            out.Set("Order", MakeInteger(static_cast<std::int64_t>(Order)));
        // An absent Encode, Decode, C0 or C1 reads as its default; one that
        // was refused is written as an empty array, which reads back refused.
        out.Set("Encode", NumbersOrEmpty(Encode));
        out.Set("Decode", NumbersOrEmpty(Decode));
    } else if (FunctionType == 2) {
        // Left out only when it is the single number the reader assumes by default. The value is
        // compared as it would be written, so one that rounds to 0 on output is left out too.
        if (!(C0.size() == 1 && WrittenValue(C0[0]) == 0.0))
            out.Set("C0", NumbersOrEmpty(C0));
        if (!(C1.size() == 1 && WrittenValue(C1[0]) == 1.0))
            out.Set("C1", NumbersOrEmpty(C1));
        out.Set("N", MakeNumber(N));
    } else if (FunctionType == 3) {
        out.Set("Functions", Functions.SaveSerialize());
        // The reader requires Bounds, so one function writes an empty array.
        out.Set("Bounds", NumbersOrEmpty(Bounds));
        // Types 0 and 3 share the key "Encode" but not the member: the pairs here belong to the
        // child functions, not to the inputs.
        out.Set("Encode", MakeArrayOfNumber(StitchingEncode));
    }
    if (stream)
        result->Text = data;
    return result;
}

// Size of the packed sample table in bytes, and 0 for the types that have none. Overflow is
// reported as UINT64_MAX, so a caller comparing against a limit sees it as too large.
std::uint64_t Function::SampleTableBytes() const
{
    if (FunctionType != 0)
        return 0;
    std::uint64_t bits = 0;
    if (!SampleTableBits(Size, Range.size() / 2, BitsPerSample, bits))
        return UINT64_MAX;
    // Rounds up to whole bytes: 27 bits give 3 + 1 = 4. Adding 7 before dividing could overflow
    // for totals close to 64 bits.
    return bits / 8 + (bits % 8 != 0 ? 1 : 0);
}

// Tests only the kind of object; whether a stream or a dictionary suits the function's type is
// checked in the constructor.
bool Function::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary() || object.IsStream();
}

} // namespace Zorvane::Folian::ADP
