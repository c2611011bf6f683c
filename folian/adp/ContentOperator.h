#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "folian/cos/ContentOperator.h"

namespace Zorvane::Folian::ADP::Content {

// The type codes that operator lists are walked by. Codes not listed here
// belong to no class.
enum OperatorType : std::int32_t {
    kNull = 0,
    kUndocumented = 1,
    kq = 10, kQ = 11, kcm = 12, kw = 13, kJ = 14, kj = 15, kM = 16, kd = 17, kri = 18, ki = 19, kgs = 20,
    km = 30, kl = 31, kc = 32, kv = 33, ky = 34, kh = 35, kre = 36,
    kS = 40, ks = 41, kf = 42, kf_star = 44, kB = 45, kB_star = 46, kb = 47, kb_star = 48, kn = 49,
    kW = 50, kW_star = 51,
    kBT = 60, kET = 61,
    kTc = 70, kTw = 71, kTz = 72, kTL = 73, kTf = 74, kTr = 75, kTs = 76,
    kTd = 80, kTm = 82, kT_star = 83,
    kTJ = 93,
    kd0 = 100, kd1 = 101,
    kCS = 110, kcs = 111, kSC = 112, kSCN = 113, ksc = 114, kscn = 115,
    kG = 116, kg = 117, kRG = 118, krg = 119, kK = 120, kk = 121,
    ksh = 130,
    kBI_ID_EI = 140,
    kDo = 150,
    kMP = 160, kDP = 161, kBMC = 162, kBDC = 163, kEMC = 164,
    kBX = 170, kEX = 171,
};

class Operator;
using OperatorList = std::vector<std::unique_ptr<Operator>>;

// A typed content operator. Users switch on `type` and read the fields of
// the class the code names.
class Operator {
public:
    virtual ~Operator();
    // Replaces the whole content of target with this operator.
    virtual void SaveSerialize(COS::Content::Operator& target) const = 0;

    // Types one low-level operator into result (empty on entry): one
    // operator, or the replacement sequence of TD, ', " (two, two, four).
    static void Create(const COS::Content::Operator& source, std::int32_t minorVersion, bool strict,
                       OperatorList& result);
    // A deep copy by type code; an inline image's colour space is shared.
    std::unique_ptr<Operator> Clone() const;

    std::int32_t type = kNull;

protected:
    explicit Operator(std::int32_t code) : type(code) {}
    Operator(const Operator&) = default;
    Operator& operator=(const Operator&) = default;
};

// The transformation in force at a painting operator, stamped by the
// content reader and split into translation, right-angle rotation and axis
// scales by DecomposeDrawingMatrix.
struct DrawingMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    double translateX = 0, translateY = 0;
    double scaleX = 1, scaleY = 1;
    double rotation = 0;
    double spare1 = 0, spare2 = 0;

    // Does nothing when an earlier call (or anyone) already took something
    // out: the split is done once.
    void DecomposeDrawingMatrix();
};

// Second base of every painting operator; found by a run-time cross-cast.
class DrawingOperator {
public:
    virtual ~DrawingOperator();
    DrawingMatrix drawingMatrix;
};

// Second base of the text-showing operator.
class TextDrawingOperator : public DrawingOperator {
public:
    ~TextDrawingOperator() override;
    DrawingMatrix extraMatrix;
    bool extraFlag = false;
};

// Type 0: only Clone of a type-0 operator makes one.
class Operator_Null final : public Operator {
public:
    Operator_Null() : Operator(kNull) {}
    void SaveSerialize(COS::Content::Operator& target) const override;
};

} // namespace Zorvane::Folian::ADP::Content

// Each class: the constructor from content (operator, PDF minor version,
// strict flag) checks keyword, operand count and kinds exactly.
#define PLOTMERE_CONTENT_CLASS(Class, code)                                           \
public:                                                                              \
    static constexpr std::int32_t kType = code;                                      \
    Class(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict); \
    void SaveSerialize(COS::Content::Operator& target) const override

