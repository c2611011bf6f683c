/*
 * Checks the drawing entities against exact output: twips are turned into drawing points, the
 * points go into polylines and hatches, and the tags that come out are compared. PageBody shows
 * the finished text, while TagCollector keeps group code and value pairs, so a test can pick out
 * one tag by its position.
 */
#include "vexel/writer/dxf/VectorEntities.h"

#include <gtest/gtest.h>

#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel {
namespace {

using Tags = std::vector<std::pair<int, std::string>>;

TEST(VectorEntities, PointsFromTwips)
{
    // The page is 792 points, 11 inches or 279.4 mm, high and an inch is 1440 twips. One inch down
    // from the top is therefore 10 inches, or 254 mm, up from the bottom, and y 15840 lands on 0.
    // The shift is added after the conversion, in drawing units.
    const struct {
        const char* name;
        std::int32_t x, y;
        bool millimetres;
        double tx, ty;
        double expectedX, expectedY;
    } cases[] = {
        {"an inch in from the top left", 1440, 1440, true, 0, 0, 25.4, 254.0},
        {"the bottom left corner", 0, 15840, true, 0, 0, 0.0, 0.0},
        {"inches", 1440, 1440, false, 0, 0, 1.0, 10.0},
        {"shifted", 0, 0, true, -5, 7.5, -5.0, 279.4 + 7.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingPoint p = TwipsToDrawing(c.x, c.y, 792, c.millimetres, c.tx, c.ty);
        EXPECT_NEAR(p.x, c.expectedX, 1e-9);
        EXPECT_NEAR(p.y, c.expectedY, 1e-9);
    }
}

TEST(VectorEntities, PolylineExample)
{
    const DrawingPoint points[] = {TwipsToDrawing(1440, 1440, 792, true, 0, 0),
                                   TwipsToDrawing(2880, 1440, 792, true, 0, 0)};
    PageBody body;
    // One point is 0.3528 mm, which the three decimals of the width line turn into 0.353.
    WriteLWPolyline(body, 300, points, 2, 1 * 0.352777777777778, nullptr);
    EXPECT_EQ(body.Text(), "  0\nLWPOLYLINE\n  5\n300\n 100\nAcDbEntity\n  8\nP\n 100\nAcDbPolyline\n 90\n     2\n"
                           " 43\n0.353\n 10\n25.400\n 20\n254.000\n 10\n50.800\n 20\n254.000\n");

    Testing::TagCollector zero;
    WriteLWPolyline(zero, 300, points, 2, 0, nullptr);
    EXPECT_EQ(zero.tags[6], (std::pair<int, std::string>(43, "0.000")));

    // A coloured polyline ends with its colours; the count is five blanks
    // and the digits, however many.
    std::vector<DrawingPoint> many(1001, points[0]);
    const PolylineColor blue{5, 255};
    Testing::TagCollector colored;
    WriteLWPolyline(colored, 7, many.data(), many.size(), 0.1, &blue);
    // Seven tags come before the vertices, each vertex adds two (10 and 20), and the colour adds
    // the last two.
    ASSERT_EQ(colored.tags.size(), 7u + 2 * 1001 + 2);
    EXPECT_EQ(colored.tags[5], (std::pair<int, std::string>(90, "     1001")));
    EXPECT_EQ(colored.tags[6], (std::pair<int, std::string>(43, "0.100")));
    EXPECT_EQ(colored.tags[colored.tags.size() - 2], (std::pair<int, std::string>(62, "5")));
    EXPECT_EQ(colored.tags.back(), (std::pair<int, std::string>(420, "255")));
}

TEST(VectorEntities, FilledSquare)
{
    // A square an inch wide, one inch in; blue.
    const DrawingPoint corners[] = {TwipsToDrawing(1440, 1440, 792, true, 0, 0),
                                    TwipsToDrawing(2880, 1440, 792, true, 0, 0),
                                    TwipsToDrawing(2880, 2880, 792, true, 0, 0),
                                    TwipsToDrawing(1440, 2880, 792, true, 0, 0)};
    char color[12];
    FormatHatchColor(255, color);
    EXPECT_STREQ(color, "        255");
    // Only the low 24 bits count: 0xFFFFFFFF gives 16777215, eight digits behind three blanks.
    FormatHatchColor(0xFFFFFFFF, color);
    EXPECT_STREQ(color, "   16777215");
    FormatHatchColor(255, color);

    Testing::TagCollector out;
    WriteHatchHead(out, 204, "H", "  0", color, 4);
    // The modulo closes the boundary: the fourth edge runs from corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i)
        WriteHatchLineEdge(out, corners[i], corners[(i + 1) % 4]);
    WriteHatchTail(out);
    const Tags expected = Testing::BlueSquareHatchTags("204");
    EXPECT_EQ(out.tags, expected);

    Testing::TagCollector plain;
    WriteHatchHead(plain, 204, "H", "", "", 4);
    // With both colour texts empty the tags 62 and 420 are left out, so AcDbHatch moves up to
    // index 5.
    EXPECT_EQ(plain.tags[5], (std::pair<int, std::string>(100, "AcDbHatch")));
}

} // namespace
} // namespace Zorvane::Vexel
