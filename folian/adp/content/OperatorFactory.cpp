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
#include "folian/cos/ShortNumber.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::ADP::Content {

using namespace Detail;

namespace {

// Keywords that are rewritten instead of typed one to one.
enum Shorthand : std::int32_t {
    // Negative, so they cannot meet a class code such as 73 for TL. No class belongs to them:
    // CreateOperators and CreatePlain must handle them before any switch over the class list.
    kTD = -2,
    kTj = -3,
    kQuote = -4,
    kDoubleQuote = -5,
};

// Each class's code is the one its row of the list gives.
#define PLOTMERE_CHECK_CODE(name, code, keyword) static_assert(Operator_##name::kType == k##name);
// The shown constructors store kType as the operator's type, and CloneOperator picks its
// static_cast by that type. A class whose kType differed from its row would be cast to the wrong
// class, so a mismatch fails the build.
PLOTMERE_CONTENT_OPERATORS(PLOTMERE_CHECK_CODE)
#undef PLOTMERE_CHECK_CODE

// A keyword of up to eight bytes as one number, its first byte the highest:
// distinct for distinct keywords that do not start with a NUL byte.
constexpr std::uint64_t KeywordKey(std::string_view keyword)
{
    // For example "re" is the bytes 0x72 and 0x65, which gives 0x7265.
    std::uint64_t key = 0;
    // The cast to unsigned char matters where char is signed: a byte above 0x7F would otherwise be
    // sign-extended and overwrite the bytes already shifted up.
    for (const char c : keyword)
        key = key << 8 | static_cast<unsigned char>(c);
    return key;
}

// The keywords Classify knows by their keys, in open addressing by a
// multiplicative hash: one or two probes where a switch on the key took a
// chain of compares. Built at compile time; a keyword listed twice stops
// the build.
struct KeywordSlot {
    // A key of 0 marks a free slot. No stored keyword may have that key, which is why Classify
    // turns away empty keywords and those that start with NUL.
    std::uint64_t key = 0;
    std::int32_t code = kUndocumented;
};

// Tied to KeywordSlotOf, whose result has eight bits and so runs from 0 to 255. Changing one
// without the other leaves slots unused as starting points or indexes past the end.
constexpr std::size_t kKeywordSlots = 256;

// The product wraps modulo 2^64 and the shift keeps its top eight bits. "q" has the key 0x71, or
// 113, and starts at slot 214.
constexpr std::size_t KeywordSlotOf(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 56; }

struct KeywordTable {
    KeywordSlot slots[kKeywordSlots];
};

constexpr KeywordTable MakeKeywordTable()
{
    KeywordTable t{};
    // Linear probing: from the hashed slot, step forward with wrap-around to the first free one.
    // Classify has to walk in the same way or it would miss keywords that were moved on by a
    // collision. Reaching the throw during constant evaluation is a compile error, which is how a
    // duplicate stops the build.
    const auto add = [&t](std::string_view keyword, std::int32_t code) {
        const std::uint64_t key = KeywordKey(keyword);
        std::size_t i = KeywordSlotOf(key);
        for (; t.slots[i].key != 0; i = (i + 1) % kKeywordSlots)
            if (t.slots[i].key == key)
                throw "keyword listed twice";
        t.slots[i] = {key, code};
    };
#define PLOTMERE_KEYWORD_SLOT(name, code, keyword) add(keyword, k##name);
    PLOTMERE_CONTENT_OPERATORS(PLOTMERE_KEYWORD_SLOT)
#undef PLOTMERE_KEYWORD_SLOT
    add("F", kf);
    // These four get shorthand codes, since each is replaced by operators of other classes. "F"
    // above needs no code of its own and shares that of "f".
    add("TD", kTD);
    add("Tj", kTj);
    add("'", kQuote);
    add("\"", kDoubleQuote);
    return t;
}

// Being constexpr, the table must be computed by the compiler, so the duplicate check cannot slip
// through to run time.
constexpr KeywordTable kKeywords = MakeKeywordTable();

// The class code of a keyword (exact, case-sensitive), a shorthand code, or
// kUndocumented. Content has millions of operators, so one look-up by the
// keyword's bytes, no string compares against a list.
std::int32_t Classify(std::string_view keyword)
{
    // A ninth byte would shift the first one out of the key, so a long keyword could pass for a
    // short one. A leading NUL adds nothing to the key, so NUL followed by "q" would be taken for
    // "q".
    if (keyword.empty() || keyword.size() > 8 || keyword[0] == '\0')
        return kUndocumented;
    const std::uint64_t key = KeywordKey(keyword);
    // The table has empty slots, which end every search.
    for (std::size_t i = KeywordSlotOf(key);; i = (i + 1) % kKeywordSlots) {
        const KeywordSlot& slot = kKeywords.slots[i];
        if (slot.key == key)
            return slot.code;
        // Slots are filled once and never cleared, so a free slot on the probe path proves that
        // the keyword is not in the table.
        if (slot.key == 0)
            return kUndocumented;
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

// Every class in the list must have a constructor taking the low-level operator, the minor version
// and the strict flag, even if it ignores the last two. The constructors do the operand checks and
// raise on bad input.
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
        // An unknown keyword is not an error in itself: it becomes an Operator_Undocumented that
        // keeps the keyword and operands.
        return Make<Operator_Undocumented>(arena, op, minorVersion, strict);
    }
}

// The function name carried by errors raised here. The line values passed along with it are part
// of the reported error and are compared by the tests, so they stay as they are when code moves.
const char* const kCreate = "Zorvane::Folian::ADP::Content::Operator::Create";

double ShorthandNumber(const COS::Content::Operator& op, std::size_t index, int line)
{
    return GetNumber(op, index, kCreate, line);
}

// Returns a reference into op's own operand, valid only while op keeps that operand. The index is
// not checked, so CheckCount must come first. A null operand and one of another type raise the
// same syntax error.
const std::string& ShorthandString(const COS::Content::Operator& op, std::size_t index, int line)
{
    const COS::ObjectPtr& operand = op.Operands[index];
    if (!operand || !operand->IsString())
        Raise(ERR_PDF_SYNTAX, kCreate, line);
    return operand->Text;
}

} // namespace

namespace {

// Shared by Operator::Create and CreateInArena, which differ only in the arena pointer. Shorthands
// are expanded here and everything else goes to Construct. Operands are fully checked before the
// first push_back, so a syntax error leaves result empty rather than holding half an expansion.
void CreateOperators(const COS::Content::Operator& source, std::int32_t minorVersion, bool strict,
                     OperatorList& result, OperatorArena* arena)
{
    // Callers must pass an empty list; the size found is reported as the error's data.
    if (!result.empty())
        Raise(ERR_WRONG_PARAM, kCreate, 207, ToWString(result.size()));
    const std::int32_t code = Classify(source.Keyword);
    switch (code) {
    // TD sets the leading to the negated vertical offset and then moves. "10 20 TD" becomes TL
    // with -20 followed by Td with 10 and 20.
    case kTD: {
        CheckCount(source, 2, kCreate, 372);
        const double tx = ShorthandNumber(source, 0, 376);
        const double ty = ShorthandNumber(source, 1, 380);
        result.reserve(2);
        result.push_back(Make<Operator_TL>(arena, -ty));
        result.push_back(Make<Operator_Td>(arena, tx, ty));
        return;
    }
    // A single string is shown through a TJ whose array has one item, so consumers meet only one
    // text-showing class.
    case kTj: {
        CheckCount(source, 1, kCreate, 399);
        const std::string& text = ShorthandString(source, 0, 403);
        result.push_back(Make<Operator_TJ>(arena, Operator_TJ::Item(text)));
        return;
    }
    // Moves to the next line and then shows the string, so T* has to come before TJ.
    case kQuote: {
        CheckCount(source, 1, kCreate, 413);
        const std::string& text = ShorthandString(source, 0, 417);
        result.reserve(2);
        result.push_back(Make<Operator_T_star>(arena));
        result.push_back(Make<Operator_TJ>(arena, Operator_TJ::Item(text)));
        return;
    }
    // The operands are word spacing, character spacing and text, in that order. "1 2 (ab)" gives
    // Tw 1, Tc 2, T* and TJ; both spacings must be set before the text is shown.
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
    // Takes class codes and kUndocumented alike, and adds exactly one operator.
    default:
        result.push_back(Construct(code, source, minorVersion, strict, arena));
        return;
    }
}

} // namespace

// The null arena makes every operator a separate heap object.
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

using COS::Content::PlainOperand;

// The value of a number in a short form (ToDouble's); the tokenizer read
// most of them already.
inline bool PlainNumber(const PlainOperand& operand, double& value)
{
    if (operand.kind != PlainOperand::kNumber)
        return false;
    if (operand.valued) {
        value = operand.value;
        return true;
    }
    // Fails for a number that is not in a short form. The caller then declines the operator
    // instead of raising an error.
    return COS::ReadShortNumber(operand.bytes, value);
}

// The values of operands, when there are exactly n and each is a number in
// a short form.
bool PlainNumbers(const PlainOperand* operands, std::size_t count, std::size_t n, double* values)
{
    // A mismatch only returns false. After a failure values may be partly filled, so callers must
    // not use it.
    if (count != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!PlainNumber(operands[i], values[i]))
            return false;
    return true;
}

// Builds the operator through its Blank constructor, so no operands are checked and the caller
// sets the fields afterwards. The returned reference is to the operator itself, not to the list's
// slot, so growth of the list does not invalidate it.
template <class T>
T& Add(OperatorList& result, OperatorArena* arena)
{
    result.push_back(Make<T>(arena, Blank{}));
    return static_cast<T&>(*result.back());
}

// The classes whose whole content is numbers, set from values in order.
template <class T, std::size_t N>
bool AddNumbers(const PlainOperand* operands, std::size_t count, OperatorList& result, OperatorArena* arena,
                double T::*const (&fields)[N])
{
    // All numbers are read into a local array first, so an operator is added only once its whole
    // content is known to be good. N, taken from the field table, is also the exact operand count
    // required.
    double values[N];
    if (!PlainNumbers(operands, count, N, values))
        return false;
    T& op = Add<T>(result, arena);
    for (std::size_t i = 0; i < N; ++i)
        op.*fields[i] = values[i];
    return true;
}

template <class T>
bool AddMatrix(const PlainOperand* operands, std::size_t count, OperatorList& result, OperatorArena* arena)
{
    double v[6];
    if (!PlainNumbers(operands, count, 6, v))
        return false;
    // The six operands go to the matrix in the order they were written.
    Add<T>(result, arena).matrix = ADP::Matrix(v[0], v[1], v[2], v[3], v[4], v[5]);
    return true;
}

// The classes without operands, whose constructors check only the count.
template <class T>
bool AddBare(std::size_t count, OperatorList& result, OperatorArena* arena)
{
    // Surplus operands are left for the full constructor to report.
    if (count != 0)
        return false;
    Add<T>(result, arena);
    return true;
}

// One array of numbers and strings, as the TJ constructor reads it.
bool AddShowArray(const PlainOperand* operands, std::size_t count, OperatorList& result, OperatorArena* arena)
{
    // The brackets arrive as operands of their own, so "[(a)] TJ" has a count of 3. Testing for at
    // least 2 comes first because operands[0] and operands[count - 1] do not exist in an empty
    // list.
    if (count < 2 || operands[0].kind != PlainOperand::kArrayOpen || operands[count - 1].kind != PlainOperand::kArrayClose)
        return false;
    // The first pass only checks. Anything but a string or a short number, such as a nested array,
    // is refused before the list is touched.
    for (std::size_t i = 1; i + 1 < count; ++i) {
        double value = 0;
        if (operands[i].kind == PlainOperand::kString)
            continue;
        if (!PlainNumber(operands[i], value))
            return false;
    }
    Operator_TJ& op = Add<Operator_TJ>(result, arena);
    // The two brackets are not items.
    op.items.reserve(count - 2);
    for (std::size_t i = 1; i + 1 < count; ++i) {
        if (operands[i].kind == PlainOperand::kString) {
            op.items.emplace_back(std::string(operands[i].bytes));
        } else {
            double value = 0;
            // The result can be ignored, as the first pass has already read this same operand
            // successfully.
            PlainNumber(operands[i], value);
            Operator_TJ::Item& item = op.items.emplace_back();
            item.isNumber = true;
            // TJ numbers are thousandths of a text unit and are subtracted from the position, so
            // 200 is kept as an adjustment of -0.2.
            item.adjustment = value * -0.001;
        }
    }
    return true;
}

} // namespace

// The quick way for common operators whose operands are plain tokens, without building a low-level
// operator. True means the operators were added. False means that result is unchanged and nothing
// was raised, so the same operator can still go through Create, which does the full checks and
// reports errors. Both ways must give equal operators for the same input.
bool Detail::CreatePlain(std::string_view keyword, const PlainOperand* operands, std::size_t count,
                         OperatorList& result, OperatorArena* arena)
{
    // Unlike CreateOperators, this declines a list that is not empty instead of raising.
    if (!result.empty())
        return false;
    switch (Classify(keyword)) {
    case km: {
        // The order of the members is the order of the operands, and their number is the operand
        // count that AddNumbers insists on. The same holds for the tables below.
        static double Operator_m::*const fields[] = {&Operator_m::x, &Operator_m::y};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kl: {
        static double Operator_l::*const fields[] = {&Operator_l::x, &Operator_l::y};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kc: {
        static double Operator_c::*const fields[] = {&Operator_c::x1, &Operator_c::y1, &Operator_c::x2,
                                                     &Operator_c::y2, &Operator_c::x3, &Operator_c::y3};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kv: {
        // This curve takes the current point as its first control point, so there is no x1 or y1
        // to set.
        static double Operator_v::*const fields[] = {&Operator_v::x2, &Operator_v::y2, &Operator_v::x3,
                                                     &Operator_v::y3};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case ky: {
        // Here the end point doubles as the second control point, so x2 and y2 are absent.
        static double Operator_y::*const fields[] = {&Operator_y::x1, &Operator_y::y1, &Operator_y::x3,
                                                     &Operator_y::y3};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kre: {
        static double Operator_re::*const fields[] = {&Operator_re::x, &Operator_re::y, &Operator_re::width,
                                                      &Operator_re::height};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kcm: return AddMatrix<Operator_cm>(operands, count, result, arena);
    case kTm: return AddMatrix<Operator_Tm>(operands, count, result, arena);
    case kw: {
        static double Operator_w::*const fields[] = {&Operator_w::lineWidth};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kG: {
        static double Operator_G::*const fields[] = {&Operator_G::gray};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kg: {
        static double Operator_g::*const fields[] = {&Operator_g::gray};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kRG: {
        static double Operator_RG::*const fields[] = {&Operator_RG::red, &Operator_RG::green, &Operator_RG::blue};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case krg: {
        static double Operator_rg::*const fields[] = {&Operator_rg::red, &Operator_rg::green, &Operator_rg::blue};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kK: {
        static double Operator_K::*const fields[] = {&Operator_K::cyan, &Operator_K::magenta, &Operator_K::yellow,
                                                     &Operator_K::black};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kk: {
        static double Operator_k::*const fields[] = {&Operator_k::cyan, &Operator_k::magenta, &Operator_k::yellow,
                                                     &Operator_k::black};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kTc: {
        static double Operator_Tc::*const fields[] = {&Operator_Tc::charSpacing};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kTw: {
        static double Operator_Tw::*const fields[] = {&Operator_Tw::wordSpacing};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kTL: {
        static double Operator_TL::*const fields[] = {&Operator_TL::leading};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kTs: {
        static double Operator_Ts::*const fields[] = {&Operator_Ts::rise};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kTd: {
        static double Operator_Td::*const fields[] = {&Operator_Td::tx, &Operator_Td::ty};
        return AddNumbers(operands, count, result, arena, fields);
    }
    case kTz: {
        double value = 0;
        if (!PlainNumbers(operands, count, 1, &value))
            return false;
        // The operand is a percentage and the field a factor: "100 Tz" stores 1.
        Add<Operator_Tz>(result, arena).horizontalScaling = value / 100;
        return true;
    }
    // The same expansion as in CreateOperators, negated leading included; the two have to be
    // changed together.
    case kTD: {
        double v[2];
        if (!PlainNumbers(operands, count, 2, v))
            return false;
        result.reserve(2);
        result.push_back(Make<Operator_TL>(arena, -v[1]));
        result.push_back(Make<Operator_Td>(arena, v[0], v[1]));
        return true;
    }
    case kTf: {
        double size = 0;
        // The count is tested first, so neither operand is read unless both exist.
        if (count != 2 || operands[0].kind != PlainOperand::kName || !PlainNumber(operands[1], size))
            return false;
        Operator_Tf& op = Add<Operator_Tf>(result, arena);
        op.fontName.assign(operands[0].bytes);
        op.fontSize = size;
        return true;
    }
    case kTj:
        if (count != 1 || operands[0].kind != PlainOperand::kString)
            return false;
        result.push_back(Make<Operator_TJ>(arena, Operator_TJ::Item(std::string(operands[0].bytes))));
        return true;
    case kTJ: return AddShowArray(operands, count, result, arena);
    case kq: return AddBare<Operator_q>(count, result, arena);
    case kQ: return AddBare<Operator_Q>(count, result, arena);
    case kh: return AddBare<Operator_h>(count, result, arena);
    case kS: return AddBare<Operator_S>(count, result, arena);
    case ks: return AddBare<Operator_s>(count, result, arena);
    // "F" arrives here too, because Classify gives it the code of "f".
    case kf: return AddBare<Operator_f>(count, result, arena);
    case kf_star: return AddBare<Operator_f_star>(count, result, arena);
    case kB: return AddBare<Operator_B>(count, result, arena);
    case kB_star: return AddBare<Operator_B_star>(count, result, arena);
    case kb: return AddBare<Operator_b>(count, result, arena);
    case kb_star: return AddBare<Operator_b_star>(count, result, arena);
    case kn: return AddBare<Operator_n>(count, result, arena);
    case kW: return AddBare<Operator_W>(count, result, arena);
    case kW_star: return AddBare<Operator_W_star>(count, result, arena);
    case kBT: return AddBare<Operator_BT>(count, result, arena);
    case kET: return AddBare<Operator_ET>(count, result, arena);
    case kT_star: return AddBare<Operator_T_star>(count, result, arena);
    case kEMC: return AddBare<Operator_EMC>(count, result, arena);
    case kBX: return AddBare<Operator_BX>(count, result, arena);
    case kEX: return AddBare<Operator_EX>(count, result, arena);
    // Reached by unknown keywords, the two quote shorthands and classes without a quick form, such
    // as those with property lists.
    default: return false;
    }
}

namespace {

// Goes by source.type alone, and the casts are unchecked, so the type must match the object's real
// class. The copy is made by that class's copy constructor, which is where deep copying happens.
std::unique_ptr<Operator> CloneOperator(const Operator& source, OperatorArena* arena)
{
    switch (source.type) {
    // Null and undocumented operators have cases of their own because they are not rows of the
    // list. The null operator is built new, with nothing taken from the source.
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
        // A code that no class has, such as 43, raises with that code as the error's data.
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
