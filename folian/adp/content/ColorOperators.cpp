/*
 * Turns parsed colour and shading operators into typed objects and back. Reading checks the
 * keyword, then the operand count, then the version for the colour-space and general colour
 * operators, and last the operands, so the first failure decides which error is raised. Writing
 * resets the target and appends the operands in the order in which they are read. The upper- and
 * lower-case forms of an operator share their helpers and differ in keyword and reported line
 * numbers.
 */
#include "folian/adp/content/ColorOperators.h"

#include <initializer_list>

#include "folian/adp/content/ContentChecks.h"

namespace Zorvane::Folian::ADP::Content {

using namespace Detail;

namespace {

// Line numbers reported with the errors of one constructor, one for each check. They are filled by
// position, so {2077, 2081, 2085, 2091} for CS means that a wrong operand count is reported at
// 2081 and an operand that is not a name at 2091.
struct Lines {
    int keyword, count, version, operand;
};

std::string ReadSpaceName(const COS::Content::Operator& op, const char* keyword, const char* function, Lines lines,
                          std::int32_t minorVersion, bool strict)
{
    CheckKeyword(op, keyword, function, lines.keyword);
    CheckCount(op, 1, function, lines.count);
    // The version matters only in strict mode: minor version 0 raises there and 1 passes, while a
    // lenient read takes either. As the count is tested first, a CS without operands gives a
    // syntax error even in strict mode at version 0.
    if (strict && minorVersion < 1)
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, function, lines.version);
    return GetName(op, 0, function, lines.operand);
}

template <class T>
void ReadComponents(T& self, const COS::Content::Operator& op, const char* keyword, const char* function,
                    Lines lines, std::int32_t minorVersion, bool strict)
{
    CheckKeyword(op, keyword, function, lines.keyword);
    const std::size_t count = op.Operands.size();
    // The array has four places, so this test also keeps the loop below inside it. "1 2 SC" has a
    // count of 2 and raises a syntax error; "0 0 0 1 SC" fills all four.
    if (count != 1 && count != 3 && count != 4)
        Raise(ERR_PDF_SYNTAX, function, lines.count);
    if (strict && minorVersion < 1)
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, function, lines.version);
    for (std::size_t i = 0; i < count; ++i)
        self.components[i] = GetNumber(op, i, function, lines.operand);
    // Set last, once the operands have been converted; the places past it keep their initial zero.
    self.count = static_cast<std::uint8_t>(count);
}

// A name is allowed in the last place only; a name alone is valid.
template <class T>
void ReadPatternComponents(T& self, const COS::Content::Operator& op, const char* keyword, const char* function,
                           Lines lines, int otherKindLine, std::int32_t minorVersion, bool strict)
{
    CheckKeyword(op, keyword, function, lines.keyword);
    const std::size_t count = op.Operands.size();
    if (count == 0)
        Raise(ERR_PDF_SYNTAX, function, lines.count);
    // Strict mode needs minor version 2 here, one more than for the plain component operators.
    if (strict && minorVersion < 2)
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, function, lines.version);
    self.components.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (IsName(op, i)) {
            // In "0.2 /P1 0.3 SCN" the name is at index 1 of 3 operands, so 2 is compared with 3
            // and a syntax error follows. In "0.2 /P1 SCN" 2 equals 2, and 0.2 stays the only
            // component.
            if (i + 1 != count)
                Raise(ERR_PDF_SYNTAX, function, lines.operand);
            self.patternName = op.Operands[i]->Text;
        } else if (IsNumber(op, i)) {
            self.components.push_back(op.Operands[i]->ToDouble());
        } else {
            Raise(ERR_PDF_SYNTAX, function, otherKindLine);
        }
    }
}

// Every operand is tested first, then all are converted.
void ReadDeviceColor(const COS::Content::Operator& op, const char* keyword, const char* function, int keywordLine,
                     int countLine, int operandLine, std::initializer_list<double*> fields)
{
    CheckKeyword(op, keyword, function, keywordLine);
    // The number of field pointers sets the required operand count: one for G, three for RG, four
    // for K. Their order is the operand order.
    CheckCount(op, fields.size(), function, countLine);
    // With "1 /a 0 RG" this pass raises at index 1 before red is written, so a failing read
    // changes no field. Values are not limited to a range: 2 and -1 are taken as they are.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!IsNumber(op, i))
            Raise(ERR_PDF_SYNTAX, function, operandLine);
    std::size_t i = 0;
    for (double* field : fields)
        *field = op.Operands[i++]->ToDouble();
}

template <class T>
void WriteComponents(const T& self, COS::Content::Operator& target, const char* keyword)
{
    Reset(target, keyword);
    // count is a public field that callers can change, so the second bound keeps the read inside
    // the four-place array.
    for (std::size_t i = 0; i < self.count && i < 4; ++i)
        PutNumber(target, self.components[i]);
}

template <class T>
void WritePatternComponents(const T& self, COS::Content::Operator& target, const char* keyword)
{
    Reset(target, keyword);
    target.Operands.reserve(self.components.size() + 1);
    for (double value : self.components)
        PutNumber(target, value);
    // An empty name means that there is none. The name goes last because the reader takes it in no
    // other place.
    if (!self.patternName.empty())
        PutName(target, self.patternName);
}

} // namespace

Operator_CS::Operator_CS(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict)
    : Operator(kType), name(ReadSpaceName(op, "CS", PLOTMERE_FN(Operator_CS), {2077, 2081, 2085, 2091}, minorVersion, strict))
{
}
void Operator_CS::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "CS");
    PutName(target, name);
}

Operator_cs::Operator_cs(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict)
    : Operator(kType), name(ReadSpaceName(op, "cs", PLOTMERE_FN(Operator_cs), {2112, 2116, 2120, 2126}, minorVersion, strict))
{
}
void Operator_cs::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "cs");
    PutName(target, name);
}

Operator_SC::Operator_SC(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict) : Operator(kType)
{
    ReadComponents(*this, op, "SC", PLOTMERE_FN(Operator_SC), {2147, 2152, 2156, 2165}, minorVersion, strict);
}
void Operator_SC::SaveSerialize(COS::Content::Operator& target) const { WriteComponents(*this, target, "SC"); }

Operator_sc::Operator_sc(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict) : Operator(kType)
{
    ReadComponents(*this, op, "sc", PLOTMERE_FN(Operator_sc), {2247, 2252, 2256, 2265}, minorVersion, strict);
}
void Operator_sc::SaveSerialize(COS::Content::Operator& target) const { WriteComponents(*this, target, "sc"); }

Operator_SCN::Operator_SCN(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict) : Operator(kType)
{
    ReadPatternComponents(*this, op, "SCN", PLOTMERE_FN(Operator_SCN), {2190, 2194, 2198, 2209}, 2219, minorVersion,
                          strict);
}
void Operator_SCN::SaveSerialize(COS::Content::Operator& target) const { WritePatternComponents(*this, target, "SCN"); }

Operator_scn::Operator_scn(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict) : Operator(kType)
{
    ReadPatternComponents(*this, op, "scn", PLOTMERE_FN(Operator_scn), {2290, 2294, 2298, 2309}, 2319, minorVersion,
                          strict);
}
void Operator_scn::SaveSerialize(COS::Content::Operator& target) const { WritePatternComponents(*this, target, "scn"); }

// The version and the strict flag are left unnamed and unused, as in the other device colour
// operators, so no version is refused.
Operator_G::Operator_G(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    ReadDeviceColor(op, "G", PLOTMERE_FN(Operator_G), 2347, 2351, 2357, {&gray});
}
void Operator_G::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, "G", {gray}); }

Operator_g::Operator_g(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    ReadDeviceColor(op, "g", PLOTMERE_FN(Operator_g), 2378, 2382, 2388, {&gray});
}
void Operator_g::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, "g", {gray}); }

Operator_RG::Operator_RG(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    ReadDeviceColor(op, "RG", PLOTMERE_FN(Operator_RG), 2409, 2413, 2421, {&red, &green, &blue});
}
void Operator_RG::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, "RG", {red, green, blue}); }

Operator_rg::Operator_rg(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    ReadDeviceColor(op, "rg", PLOTMERE_FN(Operator_rg), 2447, 2451, 2459, {&red, &green, &blue});
}
void Operator_rg::SaveSerialize(COS::Content::Operator& target) const { WriteNumbers(target, "rg", {red, green, blue}); }

Operator_K::Operator_K(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    ReadDeviceColor(op, "K", PLOTMERE_FN(Operator_K), 2485, 2489, 2497, {&cyan, &magenta, &yellow, &black});
}
void Operator_K::SaveSerialize(COS::Content::Operator& target) const
{
    WriteNumbers(target, "K", {cyan, magenta, yellow, black});
}

Operator_k::Operator_k(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    ReadDeviceColor(op, "k", PLOTMERE_FN(Operator_k), 2525, 2529, 2537, {&cyan, &magenta, &yellow, &black});
}
void Operator_k::SaveSerialize(COS::Content::Operator& target) const
{
    WriteNumbers(target, "k", {cyan, magenta, yellow, black});
}

Operator_sh::Operator_sh(const COS::Content::Operator& op, std::int32_t, bool) : Operator(kType)
{
    // The checks are made directly here, with no version test: strict mode at minor version 0
    // still reads a shading name.
    CheckKeyword(op, "sh", PLOTMERE_FN(Operator_sh), 2565);
    CheckCount(op, 1, PLOTMERE_FN(Operator_sh), 2569);
    shadingName = GetName(op, 0, PLOTMERE_FN(Operator_sh), 2575);
}
void Operator_sh::SaveSerialize(COS::Content::Operator& target) const
{
    Reset(target, "sh");
    PutName(target, shadingName);
}
} // namespace Zorvane::Folian::ADP::Content
