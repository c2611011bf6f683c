/*
 * Holds the out-of-line parts of the operator base classes; the main one splits a drawing matrix
 * in place into translation, a rotation by a multiple of 90 degrees and axis scales.
 */
#include "folian/adp/ContentOperator.h"

namespace Zorvane::Folian::ADP::Content {

Operator::~Operator() = default;
DrawingOperator::~DrawingOperator() = default;
TextDrawingOperator::~TextDrawingOperator() = default;

void Operator_Null::SaveSerialize(COS::Content::Operator& target) const
{
    target.Keyword.clear();
    target.Operands.clear();
}

void DrawingMatrix::DecomposeDrawingMatrix()
{
    // Negated comparisons so that a NaN counts as "already taken out".
    if (!(translateX == 0) || !(translateY == 0) || !(rotation == 0) || !(spare1 == 0) || !(spare2 == 0) ||
        !(scaleX == 1) || !(scaleY == 1))
        return;
    translateX = e;
    translateY = f;
    e = f = 0;
    // A singular matrix loses only its translation; a to d stay as they are.
    if (a * d - b * c == 0)
        return;
    if (a > 0 && b == 0 && c == 0) {
        // No rotation.
    } else if (a == 0 && c < 0 && d == 0) {
        // For 0 2 -3 0 the rotation is 270 and a and d become 2 and 3, which then move into the
        // scales.
        rotation = 270;
        const double oldB = b, oldC = c;
        a = oldB;
        b = 0;
        c = 0;
        d = -oldC;
    } else if (a < 0 && b == 0 && c == 0) {
        rotation = 180;
        a = -a;
        d = -d;
    } else if (a == 0 && c > 0 && d == 0) {
        rotation = 90;
        const double oldB = b, oldC = c;
        a = -oldB;
        b = 0;
        c = 0;
        d = oldC;
    }
    // A skewed or freely rotated matrix keeps a to d, with both scales left at 1.
    if (b == 0 && c == 0) {
        scaleX = a;
        scaleY = d;
        a = d = 1;
    }
}

} // namespace Zorvane::Folian::ADP::Content
