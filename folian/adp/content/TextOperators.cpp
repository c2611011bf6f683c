/*
 * Turns parsed text operators into typed objects and writes them back. A constructor checks the
 * keyword first, then the operand count, then the kind of its operands, and raises with the number
 * of the check that failed; SaveSerialize refills the target with the keyword and the operands in
 * the order they were read. Operator_Tz and Operator_TJ scale their numbers on reading and reverse
 * that on writing, so the two halves of a class must change together.
 */
#include "folian/adp/content/TextOperators.h"

#include <initializer_list>

#include "folian/adp/content/ContentChecks.h"

namespace Zorvane::Folian::ADP::Content {

using namespace Detail;

PLOTMERE_BARE_OPERATOR_CTOR(Operator_BT, "BT", 1531, 1535)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_ET, "ET", 1553, 1557)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_T_star, "T*", 1887, 1891)

// The single-number classes.
#define PLOTMERE_NUMBER_OPERATOR(Class, keyword, field, keywordLine, countLine, kindLine, factorIn, factorOut) \
    Class::Class(const COS::Content::Operator& op, std::int32_t, bool)                                            \
        : Operator(kType),                                                                                        \
          field(ReadSingleNumber(op, keyword, PLOTMERE_FN(Class), keywordLine, countLine, kindLine) factorIn)     \
    {                                                                                                             \
    }                                                                                                             \
    void Class::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, keyword, {field factorOut}); }

PLOTMERE_NUMBER_OPERATOR(Operator_Tc, "Tc", charSpacing, 1575, 1579, 1585, , )
PLOTMERE_NUMBER_OPERATOR(Operator_Tw, "Tw", wordSpacing, 1606, 1610, 1616, , )
PLOTMERE_NUMBER_OPERATOR(Operator_Tz, "Tz", horizontalScaling, 1637, 1641, 1647, / 100, * 100)
PLOTMERE_NUMBER_OPERATOR(Operator_TL, "TL", leading, 1668, 1672, 1678, , )
PLOTMERE_NUMBER_OPERATOR(Operator_Ts, "Ts", rise, 1779, 1783, 1789, , )

#undef PLOTMERE_NUMBER_OPERATOR

Operator_Tf::Operator_Tf(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    CheckKeyword(op, "Tf", PLOTMERE_FN(Operator_Tf), 1699);
    // The count comes before any operand is looked up, so indexes 0 and 1 exist by the time the
    // next two lines use them.
    CheckCount(op, 2, PLOTMERE_FN(Operator_Tf), 1703);
    fontName = GetName(op, 0, PLOTMERE_FN(Operator_Tf), 1709);
    fontSize = GetNumber(op, 1, PLOTMERE_FN(Operator_Tf), 1715);
}
void Operator_Tf::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "Tf");
    PutName(target, fontName);
    PutNumber(target, fontSize);
}

Operator_Tr::Operator_Tr(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    CheckKeyword(op, "Tr", PLOTMERE_FN(Operator_Tr), 1737);
    CheckCount(op, 1, PLOTMERE_FN(Operator_Tr), 1741);
    if (!IsNumber(op, 0))
        Raise(ERR_PDF_SYNTAX, PLOTMERE_FN(Operator_Tr), 1747);
    // The kind check above must come first, as it guards this dereference. ToInt drops the
    // fraction, so 2.7 becomes 2 and is later written as 2.
    const std::int64_t value = op.Operands[0]->ToInt();
    // Only 0 to 7 have an enumerator. Testing the 64-bit value before the cast keeps a large
    // number from being narrowed into that range.
    if (value < 0 || value > 7)
        Raise(ERR_PDF_SYNTAX, PLOTMERE_FN(Operator_Tr), 1759);
    renderMode = static_cast<TextRenderMode>(value);
}
void Operator_Tr::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "Tr");
    PutInteger(target, renderMode);
}

Operator_Td::Operator_Td(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    CheckKeyword(op, "Td", PLOTMERE_FN(Operator_Td), 1810);
    CheckCount(op, 2, PLOTMERE_FN(Operator_Td), 1814);
    tx = GetNumber(op, 0, PLOTMERE_FN(Operator_Td), 1820);
    ty = GetNumber(op, 1, PLOTMERE_FN(Operator_Td), 1826);
}
void Operator_Td::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, "Td", {tx, ty}); }

Operator_Tm::Operator_Tm(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    CheckKeyword(op, "Tm", PLOTMERE_FN(Operator_Tm), 1848);
    CheckCount(op, 6, PLOTMERE_FN(Operator_Tm), 1852);
    // One loop checks all six operands before the matrix is built, and a bad one raises with 1860
    // whichever it is; Operator_d1 instead reports a separate number for each operand.
    for (std::size_t i = 0; i < 6; ++i)
        if (!IsNumber(op, i))
            Raise(ERR_PDF_SYNTAX, PLOTMERE_FN(Operator_Tm), 1860);
    matrix = ADP::Matrix(op.Operands[0]->ToDouble(), op.Operands[1]->ToDouble(), op.Operands[2]->ToDouble(),
                         op.Operands[3]->ToDouble(), op.Operands[4]->ToDouble(), op.Operands[5]->ToDouble());
}
void Operator_Tm::SaveSerialize(COS::Content::Operator& target) const
{
    WriteNumbers(target, "Tm", {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f});
}

const std::string& Operator_TJ::Item::AsStr() const
{
    if (isNumber)
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::ADP::Content::Operator_TJ::Item::AsStr", 1707);
    // The reference points into this item, so it lasts only as long as the item stays in place;
    // growing the items vector can end it.
    return bytes;
}

const double& Operator_TJ::Item::AsAdjTS() const
{
    if (!isNumber)
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::ADP::Content::Operator_TJ::Item::AsAdjTS", 1687);
    return adjustment;
}

Operator_TJ::Operator_TJ(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    CheckKeyword(op, "TJ", PLOTMERE_FN(Operator_TJ), 1910);
    CheckCount(op, 1, PLOTMERE_FN(Operator_TJ), 1914);
    const COS::ObjectPtr& array = op.Operands[0];
    if (!array || !array->IsArray())
        Raise(ERR_PDF_SYNTAX, PLOTMERE_FN(Operator_TJ), 1920);
    // Reserves for the largest case; stray words are skipped, so items can end up shorter than the
    // array.
    items.reserve(array->Elements.Size());
    for (const COS::ObjectPtr& element : array->Elements) {
        if (element && element->IsNumber()) {
            Item& item = items.emplace_back();
            item.isNumber = true;
            // An array value of 120 is held as -0.12; SaveSerialize multiplies by -1000 to get 120
            // back.
            item.adjustment = element->ToDouble() * -0.001;
        } else if (element && element->IsString()) {
            items.emplace_back(element->Text);
        } else if (element && element->IsKeyword()) {
            // A stray word inside the array carries nothing to show.
        } else {
            // Null elements, names, booleans and nested arrays end here. The whole operator is
            // refused, even when the elements before were good.
            Raise(ERR_PDF_SYNTAX, PLOTMERE_FN(Operator_TJ), 1940);
        }
    }
}

void Operator_TJ::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "TJ");
    auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    array->Elements.Reserve(items.size());
    // Skipped words were not kept, so "[(A) junk (B)] TJ" is written with the two strings alone.
    // An empty list still yields an empty array, which the constructor accepts.
    for (const Item& item : items)
        array->Elements.PushBack(item.isNumber ? std::make_shared<COS::Object>(item.adjustment * -1000)
                                               : COS::MakeStringObject(item.bytes));
    target.Operands.push_back(std::move(array));
}

Operator_d0::Operator_d0(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    CheckKeyword(op, "d0", PLOTMERE_FN(Operator_d0), 1973);
    CheckCount(op, 2, PLOTMERE_FN(Operator_d0), 1977);
    wx = GetNumber(op, 0, PLOTMERE_FN(Operator_d0), 1983);
    wy = GetNumber(op, 1, PLOTMERE_FN(Operator_d0), 1989);
}
void Operator_d0::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, "d0", {wx, wy}); }

Operator_d1::Operator_d1(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    CheckKeyword(op, "d1", PLOTMERE_FN(Operator_d1), 2011);
    CheckCount(op, 6, PLOTMERE_FN(Operator_d1), 2015);
    static const int kLines[] = {2021, 2027, 2033, 2039, 2045, 2051};
    // Both tables run in operand order and share the index: operand 2 goes to llx and, if it is
    // not a number, raises with 2033. The list in SaveSerialize must keep the same order.
    double* const fields[] = {&wx, &wy, &llx, &lly, &urx, &ury};
    for (std::size_t i = 0; i < 6; ++i)
        *fields[i] = GetNumber(op, i, PLOTMERE_FN(Operator_d1), kLines[i]);
}
void Operator_d1::SaveSerialize(COS::Content::Operator& target) const
{
    WriteNumbers(target, "d1", {wx, wy, llx, lly, urx, ury});
}
} // namespace Zorvane::Folian::ADP::Content
