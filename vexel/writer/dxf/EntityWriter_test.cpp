/*
 * Builds shape lists and text tokens by hand, runs them through an EntityWriter and compares the
 * emitted tags with the expected ones. Shapes go into a Page, whose position InsertShape advances
 * as it writes; a TagCollector keeps the output as pairs of group code and value, checked tag for
 * tag or condensed by Summary. Text tokens take their font ids from a FontTrackers table that the
 * fixture shares with the writer. SetPage comes before the first insert or measurement, since the
 * page height turns downward shape coordinates upward and the page number has a say in whether
 * segments join.
 */
#include "vexel/writer/dxf/EntityWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quelm/Errors.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel {
namespace {

using Tags = std::vector<std::pair<int, std::string>>;

// Coordinates are twips, 1440 to the inch, and the width is in points. The defaults give segments
// one path (draw order 1), one colour and one width, so that touching ones can join; a case that
// must not join changes one of these.
Shape Segment(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t order = 1,
              std::int32_t color = 0x000000, double width = 1)
{
    Shape s;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.width = width;
    s.kind = kShapeLine;
    s.color = color;
    s.drawOrder = order;
    return s;
}

// The fourth argument lands in the colour field, which has two uses: the vertex count in a polygon
// header (4 for the square) and the fill colour in the last vertex (0xFF0000, blue). The vertices
// in between pass 0.
Shape Record(std::int32_t kind, std::int32_t x, std::int32_t y, std::int32_t countOrColor)
{
    Shape s;
    s.x1 = x;
    s.y1 = y;
    s.kind = kind;
    s.color = countOrColor;
    return s;
}

// Shapes as a drawer leaves them: each new one at the front, the position
// on the first one made.
struct Page {
    explicit Page(const std::vector<Shape>& made) : list(std::make_shared<ShapeList>())
    {
        for (const Shape& s : made)
            list->push_front(s);
        // push_front leaves the first shape made at the back, so reading in drawing order starts
        // at the last element. An empty list has no element before its end, hence the separate
        // case.
        position = Iterator<ShapeList>(list, made.empty() ? list->end() : std::prev(list->end()));
    }
    // The owning reference: a position copied out of the page does not keep the list alive, which
    // AGoneListWritesNothing relies on.
    std::shared_ptr<ShapeList> list;
    Iterator<ShapeList> position;
};

// The entities written, as their types and vertex counts (" 90" or " 93").
std::vector<std::string> Summary(const Tags& tags)
{
    std::vector<std::string> out;
    for (const auto& [code, value] : tags) {
        // Code 0 opens an entity, and a later count is appended to the entity opened last. The
        // padding goes first, so {0, "LWPOLYLINE"} and {90, "     4"} give "LWPOLYLINE 4".
        if (code == 0)
            out.push_back(value);
        else if ((code == 90 || code == 93) && !out.empty())
            out.back() += " " + value.substr(value.find_first_not_of(' '));
    }
    return out;
}

// The expected list has one entry per entity, so its size also tells how many handles the case
// uses up.
struct ShapeCase {
    const char* name;
    std::vector<Shape> shapes;
    int pageNumber;
    bool merge, headFoot;
    std::vector<std::string> expected;
};

TEST(EntityWriter, ShapesJoinedAndFilled)
{
    // Each segment starts where the one before it ends and the third returns to the first point.
    // Joined, three segments give four vertices, the closing point being written again.
    const std::vector<Shape> triangle = {Segment(1440, 1440, 2880, 1440), Segment(2880, 1440, 2160, 2880),
                                         Segment(2160, 2880, 1440, 1440)};
    // Touching segments, enough to pass the limit of 1001 vertices: the first 1001 segments go
    // into one full polyline and the last one gets a polyline of its own.
    std::vector<Shape> run;
    for (int i = 0; i < 1002; ++i)
        run.push_back(Segment(i * 10, 100, i * 10 + 10, 100));
    // A polygon is a header, its vertices and a closing vertex record that carries the colour. The
    // cases below reuse these five records in part to make broken or unfinished polygons.
    const std::vector<Shape> square = {Record(kShapePolygonHeader, 0, 0, 4), Record(kShapePolygonVertex, 1440, 1440, 0),
                                       Record(kShapePolygonVertex, 2880, 1440, 0),
                                       Record(kShapePolygonVertex, 2880, 2880, 0),
                                       Record(kShapeLastVertex, 1440, 2880, 0xFF0000)};
    // The pairs of cases bracket the joining rules: a width of 1.009 after 1 still joins and 1.01
    // does not, and different draw orders join only with merging on. Polygons that yield nothing
    // are those with a count of 0, two vertices, no last vertex or no header.
    const ShapeCase cases[] = {
        {"triangle on page 1", triangle, 1, false, false, {"LWPOLYLINE 4"}},
        {"triangle on page 2", triangle, 2, false, false, {"LWPOLYLINE 2", "LWPOLYLINE 2", "LWPOLYLINE 2"}},
        {"triangle on page 1, head and foot drawn", triangle, 1, false, true,
         {"LWPOLYLINE 2", "LWPOLYLINE 2", "LWPOLYLINE 2"}},
        {"two paths", {Segment(0, 0, 100, 0, 1), Segment(100, 0, 200, 0, 2)}, 1, false, false,
         {"LWPOLYLINE 2", "LWPOLYLINE 2"}},
        {"two paths merged", {Segment(0, 0, 100, 0, 1), Segment(100, 0, 200, 0, 2)}, 1, true, false, {"LWPOLYLINE 3"}},
        {"successor reversed", {Segment(0, 0, 100, 0), Segment(200, 0, 100, 0)}, 1, false, false, {"LWPOLYLINE 3"}},
        {"other colour", {Segment(0, 0, 100, 0, 1, 0), Segment(100, 0, 200, 0, 1, 0xFF)}, 1, false, false,
         {"LWPOLYLINE 2", "LWPOLYLINE 2"}},
        {"width 1% off", {Segment(0, 0, 100, 0, 1, 0, 1), Segment(100, 0, 200, 0, 1, 0, 1.01)}, 1, false, false,
         {"LWPOLYLINE 2", "LWPOLYLINE 2"}},
        {"width within 1%", {Segment(0, 0, 100, 0, 1, 0, 1), Segment(100, 0, 200, 0, 1, 0, 1.009)}, 1, false, false,
         {"LWPOLYLINE 3"}},
        {"zero widths never join", {Segment(0, 0, 100, 0, 1, 0, 0), Segment(100, 0, 200, 0, 1, 0, 0)}, 1, false, false,
         {"LWPOLYLINE 2", "LWPOLYLINE 2"}},
        {"1002 segments", run, 1, false, false, {"LWPOLYLINE 1001", "LWPOLYLINE 2"}},
        {"filled square", square, 1, false, false, {"HATCH 4"}},
        {"no segment into a polygon", {Segment(0, 0, 1440, 1440), square[0], square[1], square[2], square[3], square[4]},
         1, false, false, {"LWPOLYLINE 2", "HATCH 4"}},
        {"header of count 0", {Record(kShapePolygonHeader, 0, 0, 0), square[1], square[2], square[3], square[4]}, 1,
         false, false, {}},
        {"two vertices", {Record(kShapePolygonHeader, 0, 0, 2), square[1], square[4]}, 1, false, false, {}},
        {"a polygon left open", {square[0], square[1], square[2], square[3]}, 1, false, false, {}},
        {"a vertex with no header", {square[2], square[4]}, 1, false, false, {}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EntityOptions options;
        options.mergeConsecutiveLines = c.merge;
        options.headFootOnFirstPage = c.headFoot;
        // A writer for each case, because an open polygon is kept in the writer and would
        // otherwise reach the next case. Shapes need no font table, so it is null.
        EntityWriter writer(options, nullptr);
        writer.SetPage(792, c.pageNumber);
        Page page(c.shapes);
        Testing::TagCollector out;
        std::int64_t handle = 300;
        writer.InsertShape(out, page.position, handle, false, 0);
        EXPECT_EQ(Summary(out.tags), c.expected);
        // A handle is spent per entity, not per shape: the triangle ends at 301 when joined and at
        // 303 on page 2, and a dropped polygon leaves it at 300.
        EXPECT_EQ(handle, 300 + static_cast<std::int64_t>(c.expected.size()));
        EXPECT_TRUE(page.position.IsEnd());
        // The shapes were all written: a second call finds none.
        Testing::TagCollector again;
        writer.InsertShape(again, page.position, handle, false, 0);
        EXPECT_TRUE(again.tags.empty());
    }
}

TEST(EntityWriter, ShapeExamplesTagForTag)
{
    EntityWriter writer({}, nullptr);
    writer.SetPage(792, 1);
    Page line({Segment(1440, 1440, 2880, 1440)});
    Testing::TagCollector out;
    std::int64_t handle = 300;
    writer.InsertShape(out, line.position, handle, false, 0);
    // 1440 twips are 72 points, or 25.4 mm. The y axis is turned over: 792 - 72 = 720 points, or
    // 254 mm. Group 43 is the width, 1 point = 0.353 mm.
    const Tags polyline = {{0, "LWPOLYLINE"}, {5, "300"}, {100, "AcDbEntity"}, {8, "P"}, {100, "AcDbPolyline"},
                           {90, "     2"}, {43, "0.353"}, {10, "25.400"}, {20, "254.000"}, {10, "50.800"},
                           {20, "254.000"}};
    EXPECT_EQ(out.tags, polyline);

    // The 1001 vertices of a full chain: 1000 starts and the 1001st end.
    std::vector<Shape> run;
    for (int i = 0; i < 1002; ++i)
        run.push_back(Segment(i * 20, 0, i * 20 + 20, 0));
    Page runPage(run);
    Testing::TagCollector chain;
    writer.InsertShape(chain, runPage.position, handle, false, 0);
    ASSERT_GT(chain.tags.size(), 2008u);
    // Seven tags come before the first vertex and each vertex takes two, so the x of vertex i is
    // at 7 + 2 * i. Index 1000 is thus the last vertex of the full chain: 20020 twips / 1440 *
    // 25.4 = 353.131 mm.
    EXPECT_EQ(chain.tags[7], (std::pair<int, std::string>(10, "0.000")));
    EXPECT_EQ(chain.tags[7 + 2 * 1000], (std::pair<int, std::string>(10, "353.131"))); // 1001 * 20 twips
    // Right after the 1001st vertex the next entity opens, so the chain holds no further vertex.
    EXPECT_EQ(chain.tags[7 + 2 * 1001].first, 0);

    // The filled square in coloured mode, blue.
    Page square({Record(kShapePolygonHeader, 0, 0, 4), Record(kShapePolygonVertex, 1440, 1440, 0),
                 Record(kShapePolygonVertex, 2880, 1440, 0), Record(kShapePolygonVertex, 2880, 2880, 0),
                 Record(kShapeLastVertex, 1440, 2880, 0xFF0000)});
    Testing::TagCollector hatch;
    // The earlier writes have advanced the handle; it is set anew to match the "500" given to the
    // expected tags.
    handle = 500;
    writer.InsertShape(hatch, square.position, handle, true, 0);
    const Tags expected = Testing::BlueSquareHatchTags("500");
    EXPECT_EQ(hatch.tags, expected);

    // A coloured segment: red bytes are the lowest.
    Page red({Segment(0, 0, 20, 0, 1, 0x0000FF)});
    Testing::TagCollector redOut;
    writer.InsertShape(redOut, red.position, handle, true, 0);
    // The colour pair closes the polyline. 0x0000FF has its red in the low byte and is turned
    // round to 0xFF0000, which is 16711680, for group 420; group 62 holds the nearest palette
    // index.
    EXPECT_EQ(redOut.tags[redOut.tags.size() - 2], (std::pair<int, std::string>(62, "1")));
    EXPECT_EQ(redOut.tags.back(), (std::pair<int, std::string>(420, "16711680")));

    EntityOptions zero;
    zero.zeroWidthLines = true;
    EntityWriter zeroWriter(zero, nullptr);
    zeroWriter.SetPage(792, 2);
    Page again({Segment(1440, 1440, 2880, 1440)});
    Testing::TagCollector zeroOut;
    zeroWriter.InsertShape(zeroOut, again.position, handle, false, 0);
    // Index 6 is the width tag, as in the first polyline above. The option sets the value to zero
    // but the tag is still written.
    EXPECT_EQ(zeroOut.tags[6], (std::pair<int, std::string>(43, "0.000")));
}

// A write that raises leaves the position at the shape being written, as
// every shape before it was: a later call starts there, not over.
TEST(EntityWriter, ARaisingWriteKeepsItsPlace)
{
    // Counts the entities opened and raises on the second one's code 0, before that tag is stored.
    // The collected tags therefore end with the first entity complete and hold nothing of the
    // second.
    struct Raising : Testing::TagCollector {
        int entities = 0;
        void Tag(int code, std::string_view value) override
        {
            if (code == 0 && ++entities == 2)
                Raise(notEnoughResources, "ARaisingWriteKeepsItsPlace", 1);
            TagCollector::Tag(code, value);
        }
    };
    EntityWriter writer({}, nullptr);
    writer.SetPage(792, 1);
    // Three paths: nothing joins.
    Page page({Segment(0, 0, 100, 0, 1), Segment(200, 0, 300, 0, 2), Segment(400, 0, 500, 0, 3)});
    Raising out;
    std::int64_t handle = 300;
    EXPECT_THROW(writer.InsertShape(out, page.position, handle, false, 0), Quelm::Errors);
    EXPECT_EQ(Summary(out.tags), std::vector<std::string>{"LWPOLYLINE 2"});
    // Stops the test here if the position has run to the end, where there would be no item to read
    // on the next line.
    ASSERT_FALSE(page.position.IsEnd());
    EXPECT_EQ(page.position.GetItem().x1, 200);
    Testing::TagCollector rest;
    // Resuming with the same position gives the two remaining paths: the second is written in full
    // and the first is not repeated.
    writer.InsertShape(rest, page.position, handle, false, 0);
    EXPECT_EQ(Summary(rest.tags), (std::vector<std::string>{"LWPOLYLINE 2", "LWPOLYLINE 2"}));
    EXPECT_TRUE(page.position.IsEnd());
}

// The position outlives the page that owned its list. InsertShape is expected to treat this like
// an empty list, with neither tags nor an exception.
TEST(EntityWriter, AGoneListWritesNothing)
{
    EntityWriter writer({}, nullptr);
    writer.SetPage(792, 1);
    Iterator<ShapeList> position;
    {
        // The page dies at the end of this block and takes the only owning reference to the list
        // with it.
        Page page({Segment(0, 0, 1, 1)});
        position = page.position;
    }
    Testing::TagCollector out;
    std::int64_t handle = 1;
    writer.InsertShape(out, position, handle, false, 0);
    EXPECT_TRUE(out.tags.empty());
}

// A text token of `text` in the font `id`, one character every `advance`
// points from x 72, on the box of the examples.
std::unique_ptr<TextToken> MakeToken(const Quelm::WString& text, std::int32_t id, float advance, float right)
{
    // The box has its top at 100 and its bottom at 112, measured downward, which is why callers
    // subtract both from 792 to get 692 and 680.
    auto token = std::make_unique<TextToken>(72.0f, 112.0f, right, 100.0f, false);
    // Only start positions are given, so a character's observed advance is the distance to the
    // next one: "Hi" at an advance of 6 starts at 72 and 78. For the last character, what remains
    // is the distance to the right edge.
    for (std::size_t i = 0; i < text.size(); ++i)
        token->AddCharBack(text[i], id, 72.0f + advance * static_cast<float>(i), {}, false);
    token->fontSize = 12;
    return token;
}

class EntityWriterText : public ::testing::Test {
protected:
    // Registers a font in the shared table and returns the id that a token's characters refer to.
    // Size and colour go to the table separately from the Font.
    unsigned Add(const Quelm::WString& name, double size, int color, bool bold, bool italic)
    {
        auto font = std::make_shared<Font>();
        font->name = name;
        font->bold = bold;
        font->italic = italic;
        font->primary = {name, name, u""};
        return fonts_->GetFontID(font, size, color, false);
    }
    // GoogleTest builds a new fixture for each test, so ids from one test mean nothing in another.
    std::shared_ptr<FontTrackers> fonts_ = std::make_shared<FontTrackers>();
};

TEST_F(EntityWriterText, HiFromItsToken)
{
    const unsigned arial = Add(u"Arial", 12, static_cast<int>(0xFFFF0000), false, false);
    EntityWriter writer({}, fonts_);
    writer.SetPage(792, 1);
    auto token = MakeToken(u"Hi", static_cast<std::int32_t>(arial), 6, 84);
    Testing::TagCollector out;
    writer.InsertDXFMText(out, token->left, 792 - token->top, 792 - token->bottom, 201, *token, false);
    // The anchor is the bottom left corner: 72 points give 25.4 mm and 680 give 239.9. The letters
    // are 12 * 17 / 23 = 8.87 points high, or 3.1 mm.
    const Tags plain = {{0, "MTEXT"},     {5, "201"},    {100, "AcDbEntity"}, {8, "T"},
                        {100, "AcDbMText"}, {10, "25.4"}, {20, "239.9"},      {30, "0.0"},
                        {40, "3.1"},       {71, "     7"}, {1, "{\\fArial|b0|i0|c0|p18;Hi}"}};
    EXPECT_EQ(out.tags, plain);

    Testing::TagCollector colored;
    writer.InsertDXFMText(colored, token->left, 792 - token->top, 792 - token->bottom, 202, *token, true);
    // The two colour tags follow the layer, at indices 4 and 5. The font's colour 0xFFFF0000 loses
    // its top byte there, leaving 16711680.
    ASSERT_EQ(colored.tags.size(), plain.size() + 2);
    EXPECT_EQ(colored.tags[4], (std::pair<int, std::string>(62, "1")));
    EXPECT_EQ(colored.tags[5], (std::pair<int, std::string>(420, "16711680")));

    // No record for the id: no font group, no colours.
    auto orphan = MakeToken(u"x{", 999, 6, 84);
    Testing::TagCollector none;
    writer.InsertDXFMText(none, 72, 692, 680, 203, *orphan, true);
    // Without a font group there is no closing brace either; the brace in the value is the token's
    // own, escaped. The tag count shows that asking for colour changes nothing here.
    EXPECT_EQ(none.tags.back(), (std::pair<int, std::string>(1, "x\\{")));
    EXPECT_EQ(none.tags.size(), plain.size());
}

TEST_F(EntityWriterText, TextWidths)
{
    // No font file is read here, so every advance is the observed one and
    // the width is what the positions say, scaled as the rules say.
    const unsigned plain = Add(u"No Such Font", 12, 0, false, false);
    const unsigned bold = Add(u"No Such Font", 12, 0, true, false);
    const unsigned console = Add(u"Lucida Console", 12, 0, true, false);
    const unsigned star = Add(u"Arial Unicode MS", 12, 0, false, false);
    const unsigned odd = Add(u"No Such Font", 11.2, 0, false, false);
    // Every character advances 6 points, so "abc" measures 18 and "ab " 12. Bold widens by 1.07
    // except in Lucida Console; a character above U+00FF counts 1.5 times, and the star in Arial
    // Unicode MS 1.2 times more, 10.8 in all.
    const struct {
        const char* name;
        Quelm::WString text;
        unsigned id;
        double expected;
    } cases[] = {
        {"three letters", u"abc", plain, 18},
        {"trailing space not measured", u"ab ", plain, 12},
        {"inner space measured", u"a b", plain, 18},
        {"bold", u"abc", bold, 18 * 1.07},
        {"bold console", u"abc", console, 18},
        {"star in Arial Unicode MS", u"\u2605", star, 6 * 1.5 * 1.2},
        {"above U+00FF", u"\u4E2D", plain, 6 * 1.5},
        {"size rounded to half points", u"a", odd, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The writer remembers widths by token address, and a new token may be placed where a
        // freed one was. A writer per case keeps an old width from being returned for it.
        EntityWriter writer({}, fonts_);
        writer.SetPage(792, 1);
        auto token = MakeToken(c.text, static_cast<std::int32_t>(c.id), 6, 72.0f + 6 * c.text.size());
        EXPECT_NEAR(writer.GetTokenTextWidth(*token), c.expected, 1e-4);
        // Measured once: the cached value stays.
        token->right += 100;
        // The right edge has moved by 100 points, which would stretch the last character if the
        // token were measured again.
        EXPECT_NEAR(writer.GetTokenTextWidth(*token), c.expected, 1e-4);
    }
}

} // namespace
} // namespace Zorvane::Vexel
