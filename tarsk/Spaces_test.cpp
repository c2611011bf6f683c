/*
 * Checks at compile time which coordinate type three Rect instances use, and at run time the error
 * that ten template instances raise. Each table row pairs a lambda that has to raise with the
 * code, function name and line expected of it, and one loop runs the rows. Names are compared as
 * text, with "class" before each space and no blank after the comma between template arguments, so
 * a change of spelling alone fails the test.
 */
#include <cstdint>
#include <functional>
#include <type_traits>

#include <gtest/gtest.h>

#include "folian/Spaces.h"
#include "quelm/Errors.h"
#include "quelm/Geometry.h"
#include "vexel/core/Spaces.h"

namespace Zorvane {
namespace {

using namespace Quelm;

static_assert(std::is_same_v<Rect<Vexel::UnknownSpaceI>::Coordinate, std::int32_t>);
// The -0.5 in the table below needs this: converted to std::int32_t it would be 0 and no longer
// negative.
static_assert(std::is_same_v<Rect<Vexel::UnknownSpaceD>::Coordinate, double>);
static_assert(std::is_same_v<Rect<Folian::GlyphSpace>::Coordinate, double>);

// The frames of the instances the layers above raise from, spelled exactly.
TEST(SpacesTest, FramesNameTheRealInstances)
{
    struct Case {
        std::function<void()> raise;
        const char* code;
        const char* function;
        // 937 in the three Rect rows and 159 in the four Size rows: another space changes the
        // function name but not the line.
        int line;
    };
    const Case cases[] = {
        {[] { Rect<Vexel::UnknownSpaceI>(0, 0, -1, 0); }, "Quelm::wrongParam",
         "Zorvane::Quelm::Rect<class Zorvane::Vexel::UnknownSpaceI>::Rect", 937},
        {[] { Rect<Vexel::UnknownSpaceD>(0, 0, 0, -0.5); }, "Quelm::wrongParam",
         "Zorvane::Quelm::Rect<class Zorvane::Vexel::UnknownSpaceD>::Rect", 937},
        {[] { Rect<Folian::GlyphSpace>(0, 0, -1, 1); }, "Quelm::wrongParam",
         "Zorvane::Quelm::Rect<class Zorvane::Folian::GlyphSpace>::Rect", 937},
        {[] { Size<Vexel::Space>(-1, 0); }, "Quelm::wrongParam",
         "Zorvane::Quelm::Size<class Zorvane::Vexel::Space>::Size", 159},
        {[] { Size<Vexel::OriginalSpace>(0, -1); }, "Quelm::wrongParam",
         "Zorvane::Quelm::Size<class Zorvane::Vexel::OriginalSpace>::Size", 159},
        {[] { Size<Vexel::UnrotatedSpace>(-2, -2); }, "Quelm::wrongParam",
         "Zorvane::Quelm::Size<class Zorvane::Vexel::UnrotatedSpace>::Size", 159},
        {[] { Size<Folian::UserSpace>(Box<Folian::UserSpace>{5, 0, 0, 5}); }, "Quelm::wrongParam",
         "Zorvane::Quelm::Size<class Zorvane::Folian::UserSpace>::Size", 159},
        {[] { SimpleMatrix<Vexel::Space, Folian::UserSpace>(1, 1, 0, 1, 0, 0); },
         "Quelm::wrongParam",
         "Zorvane::Quelm::SimpleMatrix<class Zorvane::Vexel::Space,"
         "class Zorvane::Folian::UserSpace>::SimpleMatrix",
         2276},
        {[] {
             SimpleMatrix<Vexel::Text::Parser::Space, Vexel::Space> m;
             // The constructor refuses 1, 1, 0, 1, 0, 0 in the row above, so this matrix is
             // default-built and c is set afterwards; that way Transform is the one to raise.
             m.c = 1;
             m.Transform(Box<Vexel::Text::Parser::Space>{0, 0, 1, 1});
         },
         "Quelm::inconsistency",
         "Zorvane::Quelm::SimpleMatrix<class Zorvane::Vexel::Text::Parser::Space,"
         "class Zorvane::Vexel::Space>::Transform",
         2431},
        {[] { SimpleMatrix<Folian::UserSpace, Vexel::Space>(0, 0, 0, 0, 0, 0).GetInverted(); },
         "Quelm::operationNotAvailable",
         "Zorvane::Quelm::SimpleMatrix<class Zorvane::Folian::UserSpace,"
         "class Zorvane::Vexel::Space>::GetInverted",
         2376},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        try {
            c.raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const Errors& errors) {
            // An ASSERT, since errors[0] is read next; a wrong size ends the whole test, not just
            // this row.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].Code, c.code);
            EXPECT_STREQ(errors[0].Function, c.function);
            EXPECT_EQ(errors[0].Line, c.line);
        }
    }
}

} // namespace
} // namespace Zorvane
