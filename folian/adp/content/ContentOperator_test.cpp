/*
 * Checks how DrawingMatrix splits into translation, right-angle rotation and scales, and when it
 * refuses to split. One test runs a table of matrices through the split and compares the fields,
 * the other presets a single output field and expects the call to leave everything untouched.
 */
#include "folian/adp/content/ContentOperator.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace Zorvane::Folian::ADP::Content {
namespace {

DrawingMatrix Make(double a, double b, double c, double d, double e, double f)
{
    DrawingMatrix m;
    m.a = a, m.b = b, m.c = c, m.d = d, m.e = e, m.f = f;
    return m;
}

TEST(DrawingMatrixTest, Decompose)
{
    struct Case {
        const char* name;
        DrawingMatrix in;
        // a b c d after, translation, scales, rotation
        double a, b, c, d, tx, ty, sx, sy, rotation;
    };
    // In the first row b = 2 and c = -3 become a = 2 and d = 3, which move into the scales and
    // leave an identity. The oblique row matches no branch, and the row 1 2 2 4 stops at its
    // determinant, 1 * 4 - 2 * 2 = 0.
    const Case cases[] = {
        {"rotation 270", Make(0, 2, -3, 0, 10, 20), 1, 0, 0, 1, 10, 20, 2, 3, 270},
        {"mirrored y", Make(1, 0, 0, -1, 0, 792), 1, 0, 0, 1, 0, 792, 1, -1, 0},
        {"rotation 180", Make(-1, 0, 0, -1, 5, 5), 1, 0, 0, 1, 5, 5, 1, 1, 180},
        {"rotation 90", Make(0, -2, 3, 0, 0, 0), 1, 0, 0, 1, 0, 0, 2, 3, 90},
        {"oblique keeps its 2x2 part", Make(0.6, 0.8, -0.8, 0.6, 0, 0), 0.6, 0.8, -0.8, 0.6, 0, 0, 1, 1, 0},
        {"zero determinant: translation only", Make(1, 2, 2, 4, 7, 8), 1, 2, 2, 4, 7, 8, 1, 1, 0},
        {"all zero", Make(0, 0, 0, 0, 3, 4), 0, 0, 0, 0, 3, 4, 1, 1, 0},
        {"scale", Make(2, 0, 0, 3, 1, 1), 1, 0, 0, 1, 1, 1, 2, 3, 0},
        {"negative x scale is 180 with mirrored y", Make(-2, 0, 0, 3, 0, 0), 1, 0, 0, 1, 0, 0, 2, -3, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingMatrix m = c.in;
        m.DecomposeDrawingMatrix();
        // Exact comparison works because the split only copies and negates values, without
        // rounding.
        EXPECT_EQ(m.a, c.a);
        EXPECT_EQ(m.b, c.b);
        EXPECT_EQ(m.c, c.c);
        EXPECT_EQ(m.d, c.d);
        EXPECT_EQ(m.e, 0);
        EXPECT_EQ(m.f, 0);
        EXPECT_EQ(m.translateX, c.tx);
        EXPECT_EQ(m.translateY, c.ty);
        EXPECT_EQ(m.scaleX, c.sx);
        EXPECT_EQ(m.scaleY, c.sy);
        EXPECT_EQ(m.rotation, c.rotation);
        // Done once: a second call changes nothing.
        DrawingMatrix again = m;
        // The oblique row still has default output fields here, so its second call passes the
        // guard and must end with the same values.
        again.DecomposeDrawingMatrix();
        EXPECT_EQ(std::memcmp(&again, &m, sizeof m), 0);
    }
}

TEST(DrawingMatrixTest, AnyTakenOutFieldBlocksTheSplit)
{
    double DrawingMatrix::*const fields[] = {&DrawingMatrix::translateX, &DrawingMatrix::translateY,
                                             &DrawingMatrix::rotation, &DrawingMatrix::scaleX,
                                             &DrawingMatrix::scaleY};
    for (double DrawingMatrix::*field : fields) {
        for (double value : {2.0, std::nan("")}) {
            // This matrix would split as rotation 270, so a guard that missed the preset field
            // would visibly change it.
            DrawingMatrix m = Make(0, 2, -3, 0, 10, 20);
            m.*field = value;
            const DrawingMatrix before = m;
            m.DecomposeDrawingMatrix();
            // Bytes are compared because a NaN field never equals itself.
            EXPECT_EQ(std::memcmp(&before, &m, sizeof m), 0);
        }
    }
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
