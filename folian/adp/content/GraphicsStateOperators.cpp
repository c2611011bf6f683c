/*
 * Turns tokenized content stream operators into typed graphics state operators and back again.
 * Each constructor here tests the keyword and the operand count before it relies on an operand,
 * and raises instead of keeping a value it refuses. SaveSerialize goes the other way, naming the
 * keyword first and then adding operands in the order the constructor reads them, so the two must
 * change together. The function name and number handed to each check identify it in the raised
 * error. The objects hold just their own operands; combining matrices and tracking nesting happen
 * elsewhere.
 */
#include "folian/adp/content/GraphicsStateOperators.h"

#include "folian/adp/content/ContentChecks.h"

namespace Zorvane::Folian::ADP::Content {

using namespace Detail;

PLOTMERE_BARE_OPERATOR_CTOR(Operator_q, "q", 570, 574)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_Q, "Q", 592, 596)

Operator_cm::Operator_cm(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    static const char* const kFn = "Zorvane::Folian::ADP::Content::Operator_cm::Operator_cm";
    CheckKeyword(op, "cm", kFn, 614);
    CheckCount(op, 6, kFn, 618);
    for (std::size_t i = 0; i < 6; ++i)
        if (!IsNumber(op, i))
            Raise(ERR_PDF_SYNTAX, kFn, 626);
    // Operand order is a, b, c, d, e, f: "2 0 0 2 10 10 cm" gives a = d = 2, b = c = 0 and e = f =
    // 10. This is the operator's own matrix, not yet multiplied with the current one.
    matrix = ADP::Matrix(op.Operands[0]->ToDouble(), op.Operands[1]->ToDouble(), op.Operands[2]->ToDouble(),
                         op.Operands[3]->ToDouble(), op.Operands[4]->ToDouble(), op.Operands[5]->ToDouble());
}

void Operator_cm::SaveSerialize(COS::Content::Operator& target) const
{
    WriteNumbers(target, "cm", {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f});
}

namespace {

// Line cap and join: the integer value must be 0, 1 or 2.
std::int32_t ReadStyle(const COS::Content::Operator& op, const char* keyword, const char* function, int keywordLine,
                       int countLine, int kindLine, int valueLine)
{
    CheckKeyword(op, keyword, function, keywordLine);
    CheckCount(op, 1, function, countLine);
    if (!IsNumber(op, 0))
        Raise(ERR_PDF_SYNTAX, function, kindLine);
    const std::int64_t value = op.Operands[0]->ToInt();
    // The range is tested on the 64-bit value, before narrowing. A value of 4294967296 is refused
    // here, where the cast alone would cut it down to 0, a valid style.
    if (value < 0 || value > 2)
        Raise(ERR_PDF_SYNTAX, function, valueLine);
    return static_cast<std::int32_t>(value);
}

// Indexed by the numeric value of RenderingIntent, for reading and writing alike, so the order
// must match that enum.
const char* const kIntentNames[] = {"AbsoluteColorimetric", "RelativeColorimetric", "Saturation", "Perceptual"};

} // namespace

Operator_w::Operator_w(const COS::Content::Operator& op, std::int32_t, bool)
    : Operator(kType),
      lineWidth(ReadSingleNumber(op, "w", "Zorvane::Folian::ADP::Content::Operator_w::Operator_w", 653, 657, 667))
{
}
void Operator_w::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "w");
    PutNumber(target, lineWidth);
}

// Shares ReadStyle with the j operator; the separate function name and numbers let an error tell a
// bad cap from a bad join.
Operator_J::Operator_J(const COS::Content::Operator& op, std::int32_t, bool)
    : Operator(kType),
      lineCap(ReadStyle(op, "J", "Zorvane::Folian::ADP::Content::Operator_J::Operator_J", 688, 692, 698, 705))
{
}
void Operator_J::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "J");
    PutInteger(target, lineCap);
}

Operator_j::Operator_j(const COS::Content::Operator& op, std::int32_t, bool)
    : Operator(kType),
      lineJoin(ReadStyle(op, "j", "Zorvane::Folian::ADP::Content::Operator_j::Operator_j", 725, 729, 735, 742))
{
}
void Operator_j::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "j");
    PutInteger(target, lineJoin);
}

Operator_M::Operator_M(const COS::Content::Operator& op, std::int32_t, bool)
    : Operator(kType),
      miterLimit(ReadSingleNumber(op, "M", "Zorvane::Folian::ADP::Content::Operator_M::Operator_M", 762, 766, 772))
{
}
void Operator_M::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "M");
    PutNumber(target, miterLimit);
}

Operator_d::Operator_d(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    static const char* const kFn = "Zorvane::Folian::ADP::Content::Operator_d::Operator_d";
    CheckKeyword(op, "d", kFn, 793);
    CheckCount(op, 2, kFn, 797);
    const COS::ObjectPtr& array = op.Operands[0];
    if (!array || !array->IsArray())
        Raise(ERR_PDF_SYNTAX, kFn, 803);
    dashArray.reserve(array->Elements.Size());
    // An empty array passes and leaves dashArray empty, as in "[] 0 d". One null or non-numeric
    // element refuses the whole operator, including the lengths already read.
    for (const COS::ObjectPtr& element : array->Elements) {
        if (!element || !element->IsNumber())
            Raise(ERR_PDF_SYNTAX, kFn, 811);
        dashArray.push_back(element->ToDouble());
    }
    dashPhase = GetNumber(op, 1, kFn, 818);
}

void Operator_d::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "d");
    // Builds a new array object on every call, so the written operator shares no storage with
    // dashArray.
    auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    array->Elements.Reserve(dashArray.size());
    for (double length : dashArray)
        array->Elements.PushBack(std::make_shared<COS::Object>(length));
    target.Operands.push_back(std::move(array));
    PutNumber(target, dashPhase);
}

Operator_ri::Operator_ri(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    static const char* const kFn = "Zorvane::Folian::ADP::Content::Operator_ri::Operator_ri";
    CheckKeyword(op, "ri", kFn, 845);
    CheckCount(op, 1, kFn, 849);
    const std::string& name = GetName(op, 0, kFn, 855);
    // Names must match exactly, case included: /Perceptual matches at index 3. Falling out of the
    // loop means that no name matched.
    for (std::int32_t value = 0; value < 4; ++value) {
        if (name == kIntentNames[value]) {
            intent = static_cast<RenderingIntent>(value);
            return;
        }
    }
    Raise(ERR_PDF_SYNTAX, kFn, 876);
}

void Operator_ri::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "ri");
    // The bounds test keeps an intent outside 0 to 3 from indexing past the four names.
    PutName(target, intent >= 0 && intent < 4 ? kIntentNames[intent] : "");
}

Operator_i::Operator_i(const COS::Content::Operator& op, std::int32_t, bool)
    : Operator(kType),
      flatness(ReadSingleNumber(op, "i", "Zorvane::Folian::ADP::Content::Operator_i::Operator_i", 903, 907, 913))
{
}
void Operator_i::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "i");
    PutNumber(target, flatness);
}

Operator_gs::Operator_gs(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict) : Operator(kType)
{
    static const char* const kFn = "Zorvane::Folian::ADP::Content::Operator_gs::Operator_gs";
    CheckKeyword(op, "gs", kFn, 934);
    CheckCount(op, 1, kFn, 938);
    // Only strict reading enforces the version: minor version 1 raises when strict and passes
    // otherwise. The test precedes the name check, so a strict read reports the unsupported
    // feature even if the operand is also not a name.
    if (strict && minorVersion < 2)
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, kFn, 942);
    name = GetName(op, 0, kFn, 948);
}

void Operator_gs::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "gs");
    PutName(target, name);
}
} // namespace Zorvane::Folian::ADP::Content
