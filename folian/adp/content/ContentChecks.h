/*
 * Moves operands between a low-level content operator and the fields of the typed operator
 * classes. Reading passes a series of checks that raise on a mismatch, then fetches operands by
 * index; writing empties the target and appends operands in the order they are to appear. No state
 * is kept here, but the indexed reads depend on the count check having run before them.
 */
#pragma once

// The checks every operator constructor runs, in the order keyword, count,
// operand kinds; each caller names its own function and line.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "folian/ErrorCodes.h"
#include "folian/cos/ContentOperator.h"

namespace Zorvane::Folian::ADP::Content::Detail {

using COSOperator = COS::Content::Operator;

inline void CheckKeyword(const COSOperator& op, std::string_view keyword, const char* function, int line)
{
    // A wrong keyword raises a different code from a wrong count or operand kind, which both count
    // as syntax errors.
    if (op.Keyword != keyword)
        Raise(ERR_WRONG_PARAM, function, line);
}

inline void CheckCount(const COSOperator& op, std::size_t count, const char* function, int line)
{
    if (op.Operands.size() != count)
        Raise(ERR_PDF_SYNTAX, function, line);
}

// The index is not checked against the list, so CheckCount, or an equivalent test, must come
// first.
inline bool IsNumber(const COSOperator& op, std::size_t index)
{
    const COS::ObjectPtr& operand = op.Operands[index];
    // A null operand gives false instead of being dereferenced, so GetNumber reports it like an
    // operand of the wrong kind.
    return operand && operand->IsNumber();
}

inline bool IsName(const COSOperator& op, std::size_t index)
{
    const COS::ObjectPtr& operand = op.Operands[index];
    return operand && operand->IsName();
}

inline double GetNumber(const COSOperator& op, std::size_t index, const char* function, int line)
{
    if (!IsNumber(op, index))
        Raise(ERR_PDF_SYNTAX, function, line);
    // Relies on Raise not returning, since the operand may be null when the test above fails.
    return op.Operands[index]->ToDouble();
}

// The result refers to the operand's own text, so copy it if it must outlive op or a change to its
// operands.
inline const std::string& GetName(const COSOperator& op, std::size_t index, const char* function, int line)
{
    if (!IsName(op, index))
        Raise(ERR_PDF_SYNTAX, function, line);
    return op.Operands[index]->Text;
}

// Number operands are written through the real constructor (fixed notation,
// at most ten decimals).
inline void PutNumber(COSOperator& target, double value) { target.Operands.push_back(std::make_shared<COS::Object>(value)); }
inline void PutInteger(COSOperator& target, long long value)
{
    target.Operands.push_back(std::make_shared<COS::Object>(value));
}
inline void PutName(COSOperator& target, const std::string& bytes) { target.Operands.push_back(COS::MakeNameObject(bytes)); }

// Clearing first matters because the Put helpers only append; operands left in a reused target
// would otherwise precede the new ones.
inline void Reset(COSOperator& target, const char* keyword)
{
    target.Keyword.assign(keyword);
    target.Operands.clear();
}

// One number operand, read into a real field.
inline double ReadSingleNumber(const COSOperator& op, const char* keyword, const char* function, int keywordLine,
                               int countLine, int kindLine)
{
    // Each check gets its own line number, so a raised error tells which of the three failed.
    CheckKeyword(op, keyword, function, keywordLine);
    CheckCount(op, 1, function, countLine);
    return GetNumber(op, 0, function, kindLine);
}

inline void WriteNumbers(COSOperator& target, const char* keyword, std::initializer_list<double> values)
{
    Reset(target, keyword);
    target.Operands.reserve(values.size());
    for (double value : values)
        PutNumber(target, value);
}

} // namespace Zorvane::Folian::ADP::Content::Detail

// The constructor's name of an operator class, for its frames.
#define PLOTMERE_FN(Class) "Zorvane::Folian::ADP::Content::" #Class "::" #Class

// A class whose only checks are the keyword and "no operands".
#define PLOTMERE_BARE_OPERATOR_CTOR(Class, keyword, keywordLine, countLine)                                 \
    Class::Class(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)            \
    {                                                                                                        \
        Detail::CheckKeyword(op, keyword, PLOTMERE_FN(Class), keywordLine);                                  \
        Detail::CheckCount(op, 0, PLOTMERE_FN(Class), countLine);                                            \
    }                                                                                                        \
    void Class::SaveSerialize(COS::Content::Operator& target) const { Detail::Reset(target, keyword); }
