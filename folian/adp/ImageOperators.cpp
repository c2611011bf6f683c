/*
 * Reads and writes the operator that paints a named XObject. The constructor checks keyword,
 * operand count and operand kind in that order, and ignores version and strictness; SaveSerialize
 * puts the name back.
 */
#include "folian/adp/ImageOperators.h"

#include "folian/adp/ContentChecks.h"

namespace Zorvane::Folian::ADP::Content {

using namespace Detail;

Operator_Do::Operator_Do(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    static const char* const kFn = "Zorvane::Folian::ADP::Content::Operator_Do::Operator_Do";
    CheckKeyword(op, "Do", kFn, 2896);
    CheckCount(op, 1, kFn, 2900);
    xobjectName = GetName(op, 0, kFn, 2906);
}

void Operator_Do::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "Do");
    PutName(target, xobjectName);
}

} // namespace Zorvane::Folian::ADP::Content
