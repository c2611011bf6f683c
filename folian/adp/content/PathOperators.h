/*
 * Holds small value classes for the path operators of PDF page content, in three groups:
 * construction, painting and clipping. PLOTMERE_CONTENT_CLASS ties a class to its type code, and
 * the construction classes with operands add them as doubles that start at zero. Painting classes
 * also derive from DrawingOperator and so carry a matrix, which the other two groups do not.
 */
#pragma once

#include "folian/adp/content/ContentOperator.h"

namespace Zorvane::Folian::ADP::Content {

// Path construction.
class Operator_m final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_m, km);
    double x = 0, y = 0;
};

class Operator_l final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_l, kl);
    double x = 0, y = 0;
};

class Operator_c final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_c, kc);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

// The first control point is the current point.
class Operator_v final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_v, kv);
    // The numbering follows Operator_c, so x1 and y1 have no field here: in "1 2 3 4 v" the 1
    // lands in x2 and the 4 in y3.
    double x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

// The second control point is the end point.
class Operator_y final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_y, ky);
    double x1 = 0, y1 = 0, x3 = 0, y3 = 0;
};

class Operator_h final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_h, kh);
};

class Operator_re final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_re, kre);
    Operator_re(double x_, double y_, double width_, double height_)
        : Operator(kType), x(x_), y(y_), width(width_), height(height_)
    {
    }
    // Signs are kept as read: "1 2 -3 -4 re" leaves width at -3 and height at -4, so code that
    // uses these fields must allow for negative sizes.
    double x = 0, y = 0, width = 0, height = 0;
};

// Path painting: the content reader stamps the matrix in force.
#define PLOTMERE_PAINTING_CLASS(Class, code)                  \
    class Class final : public Operator, public DrawingOperator { \
        PLOTMERE_CONTENT_CLASS(Class, code);                  \
    }

PLOTMERE_PAINTING_CLASS(Operator_S, kS);
PLOTMERE_PAINTING_CLASS(Operator_s, ks);
// Also made from "F"; always written as "f".
PLOTMERE_PAINTING_CLASS(Operator_f, kf);
PLOTMERE_PAINTING_CLASS(Operator_f_star, kf_star);
PLOTMERE_PAINTING_CLASS(Operator_B, kB);
PLOTMERE_PAINTING_CLASS(Operator_B_star, kB_star);
PLOTMERE_PAINTING_CLASS(Operator_b, kb);
PLOTMERE_PAINTING_CLASS(Operator_b_star, kb_star);
PLOTMERE_PAINTING_CLASS(Operator_n, kn);

#undef PLOTMERE_PAINTING_CLASS

// Clipping.
class Operator_W final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_W, kW);
};

class Operator_W_star final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_W_star, kW_star);
};

} // namespace Zorvane::Folian::ADP::Content
