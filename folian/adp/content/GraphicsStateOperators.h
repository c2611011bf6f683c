/*
 * Models the graphics-state operators of page content as one small class each, whose operands are
 * plain public fields. Each class passes its type constant to PLOTMERE_CONTENT_CLASS. Operators
 * with no operands, q and Q, carry no fields. Assigning a field runs no check, so range checks
 * apply when an operator is read.
 */
#pragma once

#include <string>
#include <vector>

#include "folian/adp/content/ContentOperator.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP::Content {

class Operator_q final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_q, kq);
};

class Operator_Q final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_Q, kQ);
};

class Operator_cm final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_cm, kcm);
    // Builds the operator straight from a matrix, with no parsed operands to check.
    explicit Operator_cm(const ADP::Matrix& value) : Operator(kType), matrix(value) {}
    ADP::Matrix matrix;
};

class Operator_w final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_w, kw);
    double lineWidth = 0;
};

class Operator_J final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_J, kJ);
    std::int32_t lineCap = 0;
};

class Operator_j final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_j, kj);
    std::int32_t lineJoin = 0;
};

class Operator_M final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_M, kM);
    double miterLimit = 0;
};

class Operator_d final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_d, kd);
    std::vector<double> dashArray;
    double dashPhase = 0;
};

// The enumeration has a fixed underlying type, so a cast can store a value with no enumerator;
// such an intent is written as an empty name.
enum RenderingIntent : std::int32_t {
    AbsoluteColorimetric = 0,
    RelativeColorimetric = 1,
    Saturation = 2,
    Perceptual = 3,
};

class Operator_ri final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_ri, kri);
    RenderingIntent intent = AbsoluteColorimetric;
};

class Operator_i final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_i, ki);
    double flatness = 0;
};

class Operator_gs final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_gs, kgs);
    std::string name;
};

} // namespace Zorvane::Folian::ADP::Content
