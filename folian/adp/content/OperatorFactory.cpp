// Operator::Create and Operator::Clone: the two operations that know every
// operator class.

#include <string>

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

// The class code of a keyword (exact, case-sensitive), a shorthand code, or
// kUndocumented. Dispatches on length and first bytes; content has millions
// of operators, so no string compares against a list.
std::int32_t Classify(const std::string& keyword)
{
    const char* k = keyword.data();
    switch (keyword.size()) {
    case 1:
        switch (k[0]) {
        case 'q': return kq;
        case 'Q': return kQ;
        case 'w': return kw;
        case 'J': return kJ;
        case 'j': return kj;
        case 'M': return kM;
        case 'd': return kd;
        case 'i': return ki;
        case 'm': return km;
        case 'l': return kl;
        case 'c': return kc;
        case 'v': return kv;
        case 'y': return ky;
        case 'h': return kh;
        case 'S': return kS;
        case 's': return ks;
        case 'f':
        case 'F': return kf;
        case 'B': return kB;
        case 'b': return kb;
        case 'n': return kn;
        case 'W': return kW;
        case 'G': return kG;
        case 'g': return kg;
        case 'K': return kK;
        case 'k': return kk;
        case '\'': return kQuote;
        case '"': return kDoubleQuote;
        default: return kUndocumented;
        }
    case 2:
        switch (k[0]) {
        case 'c': return k[1] == 'm' ? kcm : k[1] == 's' ? kcs : kUndocumented;
        case 'r': return k[1] == 'i' ? kri : k[1] == 'e' ? kre : k[1] == 'g' ? krg : kUndocumented;
        case 'g': return k[1] == 's' ? kgs : kUndocumented;
        case 'f': return k[1] == '*' ? kf_star : kUndocumented;
        case 'B':
            switch (k[1]) {
            case '*': return kB_star;
            case 'T': return kBT;
            case 'X': return kBX;
            default: return kUndocumented;
            }
        case 'b': return k[1] == '*' ? kb_star : kUndocumented;
        case 'W': return k[1] == '*' ? kW_star : kUndocumented;
        case 'E': return k[1] == 'T' ? kET : k[1] == 'X' ? kEX : kUndocumented;
        case 'T':
            switch (k[1]) {
            case 'c': return kTc;
            case 'w': return kTw;
            case 'z': return kTz;
            case 'L': return kTL;
            case 'f': return kTf;
            case 'r': return kTr;
            case 's': return kTs;
            case 'd': return kTd;
            case 'D': return kTD;
            case 'm': return kTm;
            case '*': return kT_star;
            case 'j': return kTj;
            case 'J': return kTJ;
            default: return kUndocumented;
            }
        case 'd': return k[1] == '0' ? kd0 : k[1] == '1' ? kd1 : kUndocumented;
        case 'C': return k[1] == 'S' ? kCS : kUndocumented;
        case 'S': return k[1] == 'C' ? kSC : kUndocumented;
        case 's': return k[1] == 'c' ? ksc : k[1] == 'h' ? ksh : kUndocumented;
        case 'R': return k[1] == 'G' ? kRG : kUndocumented;
        case 'D': return k[1] == 'o' ? kDo : k[1] == 'P' ? kDP : kUndocumented;
        case 'M': return k[1] == 'P' ? kMP : kUndocumented;
        default: return kUndocumented;
        }
    case 3:
        if (keyword == "SCN")
            return kSCN;
        if (keyword == "scn")
            return kscn;
        if (keyword == "BMC")
            return kBMC;
        if (keyword == "BDC")
            return kBDC;
        if (keyword == "EMC")
            return kEMC;
        return kUndocumented;
    case 8:
        return keyword == COS::Content::Operator::kInlineImage ? kBI_ID_EI : kUndocumented;
    default:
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

std::unique_ptr<Operator> Construct(std::int32_t code, const COS::Content::Operator& op, std::int32_t minorVersion,
                                    bool strict, OperatorArena* arena)
{
    switch (code) {
#define PLOTMERE_MAKE(Class) \
    case Class::kType:       \
        return Make<Class>(arena, op, minorVersion, strict)
        PLOTMERE_MAKE(Operator_q);
        PLOTMERE_MAKE(Operator_Q);
        PLOTMERE_MAKE(Operator_cm);
        PLOTMERE_MAKE(Operator_w);
        PLOTMERE_MAKE(Operator_J);
        PLOTMERE_MAKE(Operator_j);
        PLOTMERE_MAKE(Operator_M);
        PLOTMERE_MAKE(Operator_d);
        PLOTMERE_MAKE(Operator_ri);
        PLOTMERE_MAKE(Operator_i);
        PLOTMERE_MAKE(Operator_gs);
        PLOTMERE_MAKE(Operator_m);
        PLOTMERE_MAKE(Operator_l);
        PLOTMERE_MAKE(Operator_c);
        PLOTMERE_MAKE(Operator_v);
        PLOTMERE_MAKE(Operator_y);
        PLOTMERE_MAKE(Operator_h);
        PLOTMERE_MAKE(Operator_re);
        PLOTMERE_MAKE(Operator_S);
        PLOTMERE_MAKE(Operator_s);
        PLOTMERE_MAKE(Operator_f);
        PLOTMERE_MAKE(Operator_f_star);
        PLOTMERE_MAKE(Operator_B);
        PLOTMERE_MAKE(Operator_B_star);
        PLOTMERE_MAKE(Operator_b);
        PLOTMERE_MAKE(Operator_b_star);
        PLOTMERE_MAKE(Operator_n);
        PLOTMERE_MAKE(Operator_W);
        PLOTMERE_MAKE(Operator_W_star);
        PLOTMERE_MAKE(Operator_BT);
        PLOTMERE_MAKE(Operator_ET);
        PLOTMERE_MAKE(Operator_Tc);
        PLOTMERE_MAKE(Operator_Tw);
        PLOTMERE_MAKE(Operator_Tz);
        PLOTMERE_MAKE(Operator_TL);
        PLOTMERE_MAKE(Operator_Tf);
        PLOTMERE_MAKE(Operator_Tr);
        PLOTMERE_MAKE(Operator_Ts);
        PLOTMERE_MAKE(Operator_Td);
        PLOTMERE_MAKE(Operator_Tm);
        PLOTMERE_MAKE(Operator_T_star);
        PLOTMERE_MAKE(Operator_TJ);
        PLOTMERE_MAKE(Operator_d0);
        PLOTMERE_MAKE(Operator_d1);
        PLOTMERE_MAKE(Operator_CS);
        PLOTMERE_MAKE(Operator_cs);
        PLOTMERE_MAKE(Operator_SC);
        PLOTMERE_MAKE(Operator_SCN);
        PLOTMERE_MAKE(Operator_sc);
        PLOTMERE_MAKE(Operator_scn);
        PLOTMERE_MAKE(Operator_G);
        PLOTMERE_MAKE(Operator_g);
        PLOTMERE_MAKE(Operator_RG);
        PLOTMERE_MAKE(Operator_rg);
        PLOTMERE_MAKE(Operator_K);
        PLOTMERE_MAKE(Operator_k);
        PLOTMERE_MAKE(Operator_sh);
        PLOTMERE_MAKE(Operator_BI_ID_EI);
        PLOTMERE_MAKE(Operator_Do);
        PLOTMERE_MAKE(Operator_MP);
        PLOTMERE_MAKE(Operator_DP);
        PLOTMERE_MAKE(Operator_BMC);
        PLOTMERE_MAKE(Operator_BDC);
        PLOTMERE_MAKE(Operator_EMC);
        PLOTMERE_MAKE(Operator_BX);
        PLOTMERE_MAKE(Operator_EX);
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
#define PLOTMERE_CLONE(Class) \
    case Class::kType:        \
        return Make<Class>(arena, static_cast<const Class&>(source))
        PLOTMERE_CLONE(Operator_Undocumented);
        PLOTMERE_CLONE(Operator_q);
        PLOTMERE_CLONE(Operator_Q);
        PLOTMERE_CLONE(Operator_cm);
        PLOTMERE_CLONE(Operator_w);
        PLOTMERE_CLONE(Operator_J);
        PLOTMERE_CLONE(Operator_j);
        PLOTMERE_CLONE(Operator_M);
        PLOTMERE_CLONE(Operator_d);
        PLOTMERE_CLONE(Operator_ri);
        PLOTMERE_CLONE(Operator_i);
        PLOTMERE_CLONE(Operator_gs);
        PLOTMERE_CLONE(Operator_m);
        PLOTMERE_CLONE(Operator_l);
        PLOTMERE_CLONE(Operator_c);
        PLOTMERE_CLONE(Operator_v);
        PLOTMERE_CLONE(Operator_y);
        PLOTMERE_CLONE(Operator_h);
        PLOTMERE_CLONE(Operator_re);
        PLOTMERE_CLONE(Operator_S);
        PLOTMERE_CLONE(Operator_s);
        PLOTMERE_CLONE(Operator_f);
        PLOTMERE_CLONE(Operator_f_star);
        PLOTMERE_CLONE(Operator_B);
        PLOTMERE_CLONE(Operator_B_star);
        PLOTMERE_CLONE(Operator_b);
        PLOTMERE_CLONE(Operator_b_star);
        PLOTMERE_CLONE(Operator_n);
        PLOTMERE_CLONE(Operator_W);
        PLOTMERE_CLONE(Operator_W_star);
        PLOTMERE_CLONE(Operator_BT);
        PLOTMERE_CLONE(Operator_ET);
        PLOTMERE_CLONE(Operator_Tc);
        PLOTMERE_CLONE(Operator_Tw);
        PLOTMERE_CLONE(Operator_Tz);
        PLOTMERE_CLONE(Operator_TL);
        PLOTMERE_CLONE(Operator_Tf);
        PLOTMERE_CLONE(Operator_Tr);
        PLOTMERE_CLONE(Operator_Ts);
        PLOTMERE_CLONE(Operator_Td);
        PLOTMERE_CLONE(Operator_Tm);
        PLOTMERE_CLONE(Operator_T_star);
        PLOTMERE_CLONE(Operator_TJ);
        PLOTMERE_CLONE(Operator_d0);
        PLOTMERE_CLONE(Operator_d1);
        PLOTMERE_CLONE(Operator_CS);
        PLOTMERE_CLONE(Operator_cs);
        PLOTMERE_CLONE(Operator_SC);
        PLOTMERE_CLONE(Operator_SCN);
        PLOTMERE_CLONE(Operator_sc);
        PLOTMERE_CLONE(Operator_scn);
        PLOTMERE_CLONE(Operator_G);
        PLOTMERE_CLONE(Operator_g);
        PLOTMERE_CLONE(Operator_RG);
        PLOTMERE_CLONE(Operator_rg);
        PLOTMERE_CLONE(Operator_K);
        PLOTMERE_CLONE(Operator_k);
        PLOTMERE_CLONE(Operator_sh);
        PLOTMERE_CLONE(Operator_BI_ID_EI);
        PLOTMERE_CLONE(Operator_Do);
        PLOTMERE_CLONE(Operator_MP);
        PLOTMERE_CLONE(Operator_DP);
        PLOTMERE_CLONE(Operator_BMC);
        PLOTMERE_CLONE(Operator_BDC);
        PLOTMERE_CLONE(Operator_EMC);
        PLOTMERE_CLONE(Operator_BX);
        PLOTMERE_CLONE(Operator_EX);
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
