/*
 * Converts the path construction, painting and clipping operators between low-level form and typed
 * fields. A constructor with coordinates passes its keyword and field addresses to
 * ReadCoordinates, which validates the input and fills the fields. The matching SaveSerialize
 * writes the fields back in the same order, so the two lists must stay in step. Operators without
 * operands get their constructors from a macro, except f, which accepts two spellings.
 */
#include "folian/adp/content/PathOperators.h"

#include <initializer_list>

#include "folian/adp/content/ContentChecks.h"

namespace Zorvane::Folian::ADP::Content {

using namespace Detail;

namespace {

// Each operand in turn must be a number and is converted before the next
// one is looked at; lines[i] is the line of operand i.
void ReadCoordinates(const COS::Content::Operator& op, const char* keyword, const char* function, int keywordLine,
                     int countLine, std::initializer_list<int> lines, std::initializer_list<double*> fields)
{
    // The order of the checks decides which error is raised: first a wrong keyword, then a wrong
    // count, then the first bad operand. The count must precede the loop, which reads operands by
    // index.
    CheckKeyword(op, keyword, function, keywordLine);
    CheckCount(op, fields.size(), function, countLine);
    std::size_t i = 0;
    // Advances together with fields and is not checked against its end, so lines needs an entry
    // for every field.
    const int* line = lines.begin();
    for (double* field : fields) {
        *field = GetNumber(op, i, function, *line);
        ++i;
        ++line;
    }
}

} // namespace

// The version and strict parameters are unused here, but Construct calls every class with the same
// three arguments. If an operand is bad the error leaves the constructor, so no operator with half
// its fields set can exist.
Operator_m::Operator_m(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    ReadCoordinates(op, "m", PLOTMERE_FN(Operator_m), 969, 973, {979, 985}, {&x, &y});
}
void Operator_m::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, "m", {x, y}); }

Operator_l::Operator_l(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    ReadCoordinates(op, "l", PLOTMERE_FN(Operator_l), 1007, 1011, {1017, 1023}, {&x, &y});
}
void Operator_l::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, "l", {x, y}); }

Operator_c::Operator_c(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    ReadCoordinates(op, "c", PLOTMERE_FN(Operator_c), 1045, 1049, {1055, 1061, 1067, 1073, 1079, 1085},
                    {&x1, &y1, &x2, &y2, &x3, &y3});
}
void Operator_c::SaveSerialize(COS::Content::Operator& target) const
{
    WriteNumbers(target, "c", {x1, y1, x2, y2, x3, y3});
}

Operator_v::Operator_v(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    // Four operands that begin at x2: the first control point is the current point and is not
    // written.
    ReadCoordinates(op, "v", PLOTMERE_FN(Operator_v), 1111, 1115, {1121, 1127, 1133, 1139}, {&x2, &y2, &x3, &y3});
}
void Operator_v::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, "v", {x2, y2, x3, y3}); }

Operator_y::Operator_y(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    // The fields skip from y1 to x3, because the end point also serves as the second control
    // point.
    ReadCoordinates(op, "y", PLOTMERE_FN(Operator_y), 1163, 1167, {1173, 1179, 1185, 1191}, {&x1, &y1, &x3, &y3});
}
void Operator_y::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, "y", {x1, y1, x3, y3}); }

Operator_re::Operator_re(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    ReadCoordinates(op, "re", PLOTMERE_FN(Operator_re), 1237, 1241, {1247, 1253, 1259, 1265},
                    {&x, &y, &width, &height});
}
void Operator_re::SaveSerialize(COS::Content::Operator& target) const
{
    WriteNumbers(target, "re", {x, y, width, height});
}

PLOTMERE_BARE_OPERATOR_CTOR(Operator_h, "h", 1215, 1219)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_S, "S", 1289, 1293)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_s, "s", 1311, 1315)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_f_star, "f*", 1355, 1359)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_B, "B", 1377, 1381)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_B_star, "B*", 1399, 1403)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_b, "b", 1421, 1425)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_b_star, "b*", 1443, 1447)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_n, "n", 1465, 1469)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_W, "W", 1487, 1491)
PLOTMERE_BARE_OPERATOR_CTOR(Operator_W_star, "W*", 1509, 1513)

// "F" is the old spelling of "f".
Operator_f::Operator_f(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    // The keyword is compared here directly, as a check against a single keyword would refuse one
    // of the two spellings.
    if (op.Keyword != "f" && op.Keyword != "F")
        Raise(ERR_WRONG_PARAM, PLOTMERE_FN(Operator_f), 1333);
    CheckCount(op, 0, PLOTMERE_FN(Operator_f), 1337);
}
// Written as "f" whichever spelling was read, so "F" does not survive a round trip.
void Operator_f::SaveSerialize(COS::Content::Operator& target) const { Reset(target, "f"); }
} // namespace Zorvane::Folian::ADP::Content
