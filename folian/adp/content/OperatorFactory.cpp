// Operator::Create and Operator::Clone: the two operations that build every
// operator class, both from the list in ContentOperator.h.

#include <string>
#include <string_view>

#include "folian/adp/content/ColorOperators.h"
#include "folian/adp/content/ContentChecks.h"
#include "folian/adp/content/ContentOperator.h"
#include "folian/adp/content/GraphicsStateOperators.h"
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/content/MarkedContentOperators.h"
#include "folian/adp/content/PathOperators.h"
#include "folian/adp/content/TextOperators.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::ADP::Content {

using namespace Detail;

namespace {

// Keywords that are rewritten instead of typed one to one.
enum Shorthand : std::int32_t {
    kTD = -2,
    kTj = -3,
    kQuote = -4,
    kDoubleQuote = -5,
};

// Each class's code is the one its row of the list gives.
#define PLOTMERE_CHECK_CODE(name, code, keyword) static_assert(Operator_##name::kType == k##name);
PLOTMERE_CONTENT_OPERATORS(PLOTMERE_CHECK_CODE)
#undef PLOTMERE_CHECK_CODE

// A keyword of up to eight bytes as one number, its first byte the highest:
// distinct for distinct keywords that do not start with a NUL byte.
constexpr std::uint64_t KeywordKey(std::string_view keyword)
{
    std::uint64_t key = 0;
    for (const char c : keyword)
        key = key << 8 | static_cast<unsigned char>(c);
    return key;
}

// The class code of a keyword (exact, case-sensitive), a shorthand code, or
// kUndocumented. Content has millions of operators, so one switch on the
// keyword's bytes, no string compares against a list.
std::int32_t Classify(const std::string& keyword)
{
    if (keyword.empty() || keyword.size() > 8 || keyword[0] == '\0')
        return kUndocumented;
    switch (KeywordKey(keyword)) {
#define PLOTMERE_CLASSIFY(name, code, keyword) \
    case KeywordKey(keyword):                  \
        return k##name;
        PLOTMERE_CONTENT_OPERATORS(PLOTMERE_CLASSIFY)
#undef PLOTMERE_CLASSIFY
    case KeywordKey("F"): return kf;
    case KeywordKey("TD"): return kTD;
    case KeywordKey("Tj"): return kTj;
    case KeywordKey("'"): return kQuote;
    case KeywordKey("\""): return kDoubleQuote;
    default: return kUndocumented;
    }
}

// On the heap, or in arena when there is one.
template <class T, class... Args>
std::unique_ptr<Operator> Make(OperatorArena* arena, Args&&... args)
{
    if (arena)
        return arena->New<T>(std::forward<Args>(args)...);
    return std::make_unique<T>(std::forward<Args>(args)...);
}

std::unique_ptr<Operator> Construct(std::int32_t code, const COS::Content::Operator& op, std::int32_t minorVersion,
                                    bool strict, OperatorArena* arena)
{
    switch (code) {
#define PLOTMERE_MAKE(name, code, keyword) \
    case k##name:                          \
        return Make<Operator_##name>(arena, op, minorVersion, strict);
        PLOTMERE_CONTENT_OPERATORS(PLOTMERE_MAKE)
#undef PLOTMERE_MAKE
    default:
        return Make<Operator_Undocumented>(arena, op, minorVersion, strict);
    }
}

const char* const kCreate = "Zorvane::Folian::ADP::Content::Operator::Create";

double ShorthandNumber(const COS::Content::Operator& op, std::size_t index, int line)
{
    return GetNumber(op, index, kCreate, line);
}

const std::string& ShorthandString(const COS::Content::Operator& op, std::size_t index, int line)
{
    const COS::ObjectPtr& operand = op.Operands[index];
    if (!operand || !operand->IsString())
        Raise(ERR_PDF_SYNTAX, kCreate, line);
    return operand->Text;
}

} // namespace

namespace {

void CreateOperators(const COS::Content::Operator& source, std::int32_t minorVersion, bool strict,
                     OperatorList& result, OperatorArena* arena)
{
    if (!result.empty())
        Raise(ERR_WRONG_PARAM, kCreate, 207, ToWString(result.size()));
    const std::int32_t code = Classify(source.Keyword);
    switch (code) {
    case kTD: {
        CheckCount(source, 2, kCreate, 372);
        const double tx = ShorthandNumber(source, 0, 376);
        const double ty = ShorthandNumber(source, 1, 380);
        result.reserve(2);
        result.push_back(Make<Operator_TL>(arena, -ty));
        result.push_back(Make<Operator_Td>(arena, tx, ty));
        return;
    }
    case kTj: {
        CheckCount(source, 1, kCreate, 399);
        const std::string& text = ShorthandString(source, 0, 403);
        result.push_back(Make<Operator_TJ>(arena, Operator_TJ::Item(text)));
        return;
    }
    case kQuote: {
        CheckCount(source, 1, kCreate, 413);
        const std::string& text = ShorthandString(source, 0, 417);
        result.reserve(2);
        result.push_back(Make<Operator_T_star>(arena));
        result.push_back(Make<Operator_TJ>(arena, Operator_TJ::Item(text)));
        return;
    }
    case kDoubleQuote: {
        CheckCount(source, 3, kCreate, 429);
        const double wordSpacing = ShorthandNumber(source, 0, 433);
        const double charSpacing = ShorthandNumber(source, 1, 437);
        const std::string& text = ShorthandString(source, 2, 441);
        result.reserve(4);
        result.push_back(Make<Operator_Tw>(arena, wordSpacing));
        result.push_back(Make<Operator_Tc>(arena, charSpacing));
        result.push_back(Make<Operator_T_star>(arena));
        result.push_back(Make<Operator_TJ>(arena, Operator_TJ::Item(text)));
        return;
    }
    default:
        result.push_back(Construct(code, source, minorVersion, strict, arena));
        return;
    }
}

} // namespace

void Operator::Create(const COS::Content::Operator& source, std::int32_t minorVersion, bool strict,
                      OperatorList& result)
{
    CreateOperators(source, minorVersion, strict, result, nullptr);
}

void Detail::CreateInArena(const COS::Content::Operator& source, std::int32_t minorVersion, bool strict,
                           OperatorList& result, OperatorArena& arena)
{
    CreateOperators(source, minorVersion, strict, result, &arena);
}

namespace {

std::unique_ptr<Operator> CloneOperator(const Operator& source, OperatorArena* arena)
{
    switch (source.type) {
    case kNull:
        return Make<Operator_Null>(arena);
    case kUndocumented:
        return Make<Operator_Undocumented>(arena, static_cast<const Operator_Undocumented&>(source));
#define PLOTMERE_CLONE(name, code, keyword) \
    case k##name:                           \
        return Make<Operator_##name>(arena, static_cast<const Operator_##name&>(source));
        PLOTMERE_CONTENT_OPERATORS(PLOTMERE_CLONE)
#undef PLOTMERE_CLONE
    default:
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Content::Operator::Clone", 199,
              ToWString(source.type));
    }
}

} // namespace

std::unique_ptr<Operator> Operator::Clone() const { return CloneOperator(*this, nullptr); }

std::unique_ptr<Operator> Detail::CloneInArena(const Operator& source, OperatorArena& arena)
{
    return CloneOperator(source, &arena);
}

} // namespace Zorvane::Folian::ADP::Content
