/*
 * Checks how page content and sensors are normalised, compared and stored as colon-separated text.
 * Glyphs and segments enter through AddText and AddTrivialVG, stored strings through constructors
 * and Load; the tests then look at the item lists, digests and saved values. Refused input is
 * matched against the recorded error frames, innermost first, whose arguments tell which check
 * raised.
 */
#include "vexel/ml/base/ContentData.h"

#include <gtest/gtest.h>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Trees.h"
#include "vexel/ml/base/ColonList.h"
#include "vexel/ml/doc/DocSensors.h"

namespace Zorvane::Vexel::ML {
namespace {

using Testing::HasFrames;
using Testing::Raised;
using Content = Matcher::ContentData;

class ContentDataTest : public Quelm::Testing::QuelmInit {
protected:
    Vexel::Testing::Trees trees_;
};

// The baseline is at y 100 and the box runs from 90 to 102. At the default width, glyphs at x 0,
// 10 and 20 touch, so a gap comes from a skipped x.
TrivialGlyph Glyph(char16_t code, double x, double width = 10)
{
    TrivialGlyph c;
    c.Code = code;
    c.TopLeft = {x, 90};
    c.TopRight = {x + width, 90};
    c.BottomLeft = {x, 102};
    c.Origin = {x, 100};
    return c;
}

TEST_F(ContentDataTest, ColonListsKeepEmptyFieldsAndNeverTrim)
{
    // Fields are taken from the front, and an empty one reads as 0 but still uses up its place.
    // The count is the number of colons plus one.
    ColonList three(u"1::3");
    ASSERT_EQ(three.Size(), 3u);
    EXPECT_EQ(three.TakeDouble(), 1);
    EXPECT_EQ(three.TakeDouble(), 0);
    EXPECT_EQ(three.TakeDouble(), 3);
    EXPECT_EQ(ColonList(u"").Size(), 1u);
    EXPECT_EQ(ColonList(u"::").Size(), 3u);
    ColonList comma(u"1,5");
    EXPECT_TRUE(Raised([&] { comma.TakeDouble(); }).IsLast(Quelm::wrongFormat));
}

TEST_F(ContentDataTest, NumbersNeedTwoDigitsAndNoLetter)
{
    // Spaces may follow a sign, but 7, 1. and .5 fail for having a single digit, and 1.2.3 for its
    // second point.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"12.5", true}, {u"(3.25)", true}, {u"-  42", true}, {u" +10 ", true}, {u"7", false},
        {u"4a", false},  {u"1.", false},    {u".5", false},   {u"(7)", false},  {u"1.2.3", false},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(IsNumberText(text), number) << Testing::Narrow(text);
}

TEST_F(ContentDataTest, RunsOfThreeGranularities)
{
    Content c;
    const TrivialSegment space{0, 100, 10, 100};
    // Out of order on purpose: the drawer's order is not the page's.
    c.AddText(space, {Glyph(u'b', 10), Glyph(u'a', 0), Glyph(u' ', 20), Glyph(u'c', 30), Glyph(u'd', 40)});
    // Glyphs are ordered along the line first, so a at 0 precedes b at 10. The space glyph ends
    // the character run and the word but stays inside the sentence.
    ASSERT_EQ(c.Chars.size(), 2u);
    EXPECT_EQ(c.Chars[0].Digest, HashText(u"ab"));
    EXPECT_EQ(c.Chars[1].Digest, HashText(u"cd"));
    ASSERT_EQ(c.Words.size(), 2u);
    EXPECT_EQ(c.Words[1].Digest, HashText(u"cd"));
    ASSERT_EQ(c.Sentences.size(), 1u);
    EXPECT_EQ(c.Sentences[0].Digest, HashText(u"ab cd"));
    // 50 wide: snapped to a multiple of 3.
    EXPECT_EQ(c.Sentences[0].TopRight.x, 51);
    // The same string again adds nothing.
    c.AddText(space, {Glyph(u'a', 0), Glyph(u'b', 10), Glyph(u' ', 20), Glyph(u'c', 30), Glyph(u'd', 40)});
    EXPECT_EQ(c.Chars.size(), 2u);

    // A gap of two space widths or more splits sentences; at most two
    // spaces are made up.
    Content g;
    g.AddText(space, {Glyph(u'a', 0), Glyph(u'b', 10), Glyph(u'c', 75), Glyph(u'd', 85)});
    ASSERT_EQ(g.Words.size(), 2u);
    ASSERT_EQ(g.Sentences.size(), 2u);
    EXPECT_EQ(g.Sentences[0].Digest, HashText(u"ab"));
    EXPECT_EQ(g.Sentences[1].Digest, HashText(u"cd"));
    // One space width: one made-up space, one sentence.
    Content one;
    // b ends at 20 and c starts at 35, a gap of 15 or 1.5 space widths, still below the limit of
    // two.
    one.AddText(space, {Glyph(u'a', 0), Glyph(u'b', 10), Glyph(u'c', 35), Glyph(u'd', 45)});
    ASSERT_EQ(one.Sentences.size(), 1u);
    EXPECT_EQ(one.Sentences[0].Digest, HashText(u"ab cd"));
    // Digits and letters make separate character runs, one word.
    Content mixed;
    mixed.AddText(space, {Glyph(u'a', 0), Glyph(u'1', 10), Glyph(u'2', 20)});
    ASSERT_EQ(mixed.Chars.size(), 2u);
    EXPECT_TRUE(mixed.Chars[1].IsNumber);
    EXPECT_EQ(mixed.Words.size(), 1u);

    // A space segment whose ends coincide has no width to measure gaps with; it is refused even
    // without glyphs, with its four coordinates as arguments.
    EXPECT_TRUE(HasFrames(Raised([&] { c.AddText({1, 2, 1, 2}, {}); }),
                          {{"Vexel::wrongParam", "Zorvane::Vexel::ML::Matcher::ContentData::AddText", u"1", u"2",
                            u"1", u"2"}}));
}

TEST_F(ContentDataTest, LongRunsSnapToAGrid)
{
    // The corner (0.4, 10.5) goes to (0, 11), the half rounding up. The right end at 61 lands on
    // 60, a multiple of 3, while y stays at 11: a horizontal run snaps along x alone.
    const Content::Text t(Content::RawRun{u"x", {0.4, 10.5}, {61, 10.5}, {0.4, 22}, {0.4, 20}});
    EXPECT_EQ(t.TopLeft, (PagePoint{0, 11}));
    // 60 units wide: a step of floor(60 / 25) + 1 = 3.
    EXPECT_EQ(t.TopRight.x, 60);
    EXPECT_EQ(t.TopRight.y, 11);
    EXPECT_EQ(t.Digest.size(), 32u);
    EXPECT_TRUE(HasFrames(Raised([] { Content::Text(Content::RawRun{}); }),
                          {{"Vexel::wrongParam", "Zorvane::Vexel::ML::Matcher::ContentData::Text::Text"}}));
    // A run drawn backwards by 25 units or more keeps plain rounding.
    const Content::Text back(Content::RawRun{u"x", {100, 0}, {40.4, 0}, {100, 1}, {100, 1}});
    EXPECT_EQ(back.TopRight.x, 40);
}

TEST_F(ContentDataTest, StoredItems)
{
    // Ten fields: the digest, four points as x and y, and the number flag. Blank coordinates read
    // as 0 and a blank flag as false, so the short form can leave them out.
    const Content::Text t(u"d:10::200::::::");
    EXPECT_EQ(t.TopLeft, (PagePoint{10, 0}));
    EXPECT_EQ(t.TopRight, (PagePoint{200, 0}));
    EXPECT_FALSE(t.IsNumber);
    EXPECT_EQ(t.Stored(false), u"d:10::200::::::");
    EXPECT_EQ(t.Stored(true), u"d:10:0:200:0:0:0:0:0:false");
    // The short form keeps six significant digits: 1234567 becomes 1.23457e+06.
    EXPECT_EQ(Content::Text(u"d:1234567:0.000012345:::::::true").Stored(false), u"d:1.23457e+06:1.2345e-05:::::::true");

    const Content::TrivialVG empty(u"1:2:3:4::");
    EXPECT_EQ(empty.Color, 0xFF000000u);
    // The colour is stored as a signed 32-bit number: 0xFF00FF00 is 4278255360, less 2^32 gives
    // -16711936. Segments are sorted on reading, so 1:2:3:4 moves ahead of 5:5:6:6.
    const Content::TrivialVG green(u"5:5:6:6:1:2:3:4:-16711936:0.5");
    EXPECT_EQ(green.Color, 0xFF00FF00u);
    ASSERT_EQ(green.Segments.size(), 2u);
    EXPECT_EQ(green.Segments[0].y0, 2);
    EXPECT_EQ(green.Stored(false), u"1:2:3:4:5:5:6:6:-16711936:0.5");
    EXPECT_EQ(empty.Stored(false), u"1:2:3:4::");

    // After the two fields for colour and width, the rest must form whole segments of four, at
    // least one: 6 and 10 fields pass above, 7 leaves one over and 2 leaves no segment.
    const std::pair<const char16_t*, std::vector<Testing::Frame>> bad[] = {
        {u"1:2:3:4:5:6:7",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::ContentData::TrivialVG::TrivialVG", u"7"}}},
        {u"1:2", {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::ContentData::TrivialVG::TrivialVG", u"2"}}},
    };
    for (const auto& [stored, frames] : bad)
        EXPECT_TRUE(HasFrames(Raised([&] { Content::TrivialVG{Quelm::WString(stored)}; }), frames));
    EXPECT_TRUE(HasFrames(Raised([] { Content::Text(Quelm::WString(u"a:1")); }),
                          {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::ContentData::Text::Text", u"2"}}));
    // Nine colons give the required ten fields, so the empty digest is what fails.
    EXPECT_TRUE(HasFrames(Raised([] { Content::Text(Quelm::WString(u":::::::::")); }),
                          {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::ContentData::Text::Text"}}));
}

TEST_F(ContentDataTest, PathsAreRoundedDedupedAndSorted)
{
    Content c;
    // 9.6 rounds to 10 and becomes a duplicate of the third segment; 2.5 rounds up to 3 and sorts
    // first.
    c.AddTrivialVG({{0, 9.6, 1, 9.6}, {0, 2.5, 1, 2.5}, {0, 10, 1, 10}}, 0x80FF0000u, 2);
    c.AddTrivialVG({{0, 0, 1, 1}}, 0x00FFFFFFu, 1); // transparent: ignored
    c.AddTrivialVG({}, 0xFF000000u, 1);
    ASSERT_EQ(c.TrivialVGs.size(), 1u);
    const auto& s = c.TrivialVGs[0].Segments;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].y0, 3);
    EXPECT_EQ(s[1].y0, 10);
    // The constructor raises on a transparent colour, where AddTrivialVG drops it quietly. The
    // argument is 0x00FF0000 in decimal.
    EXPECT_TRUE(HasFrames(
        Raised([] { Content::TrivialVG({{0, 0, 1, 1}}, 0x00FF0000u, 1); }),
        {{"Vexel::wrongParam", "Zorvane::Vexel::ML::Matcher::ContentData::TrivialVG::TrivialVG", u"16711680"}}));
}

TEST_F(ContentDataTest, ContentElements)
{
    const char* const kLoad = "Zorvane::Vexel::ML::Matcher::ContentData::Load";
    // A fault inside a child gets a second frame from Load, while a missing type, a missing
    // rectangle or an invalid one is raised once. The type is case-sensitive, and unknown children
    // are refused, not skipped.
    const std::pair<std::string, std::vector<Testing::Frame>> cases[] = {
        {"<C><Content.Rect>0:0:1:1</Content.Rect></C>", {{"Vexel::wrongFormat", kLoad}}},
        {"<C><Type>Content</Type></C>", {{"Vexel::wrongFormat", kLoad}}},
        {"<C><Type>content</Type><Content.Rect>0:0:1:1</Content.Rect></C>",
         {{"Vexel::wrongFormat", kLoad, u"content"}, {"Vexel::wrongFormat", kLoad}}},
        {"<C><Type>Content</Type><Content.Rect>0:0:1</Content.Rect></C>",
         {{"Vexel::wrongFormat", kLoad, u"3"}, {"Vexel::wrongFormat", kLoad}}},
        {"<C><Type>Content</Type><Content.Rect>0:0:1:1</Content.Rect><Other/></C>",
         {{"Vexel::wrongFormat", kLoad, u"Other"}, {"Vexel::wrongFormat", kLoad}}},
        // Rect checked after every item was read.
        {"<C><Type>Content</Type><Content.Rect>5:0:5:1</Content.Rect><Content.Word>d:::::::::</Content.Word></C>",
         {{"Vexel::wrongFormat", kLoad}}},
        {"<C><Type>Content</Type><Content.Rect>5:0:5:1</Content.Rect><Content.Word>d</Content.Word></C>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::ContentData::Text::Text", u"1"},
          {"Vexel::wrongFormat", kLoad}}},
    };
    for (const auto& [xml, frames] : cases) {
        SCOPED_TRACE(xml);
        Content c;
        const Property p = trees_.Tree(xml);
        EXPECT_TRUE(HasFrames(Raised([&] { c.Load(p); }), frames));
    }
    Content c;
    c.Load(trees_.Tree("<C><Type>Content</Type><Content.Rect>0:0:600:800</Content.Rect>"
                       "<Content.Chars>d:1::::::::</Content.Chars><Content.Chars>d:1::::::::</Content.Chars>"
                       "<Content.TrivialVG>1:2:3:4::</Content.TrivialVG></C>"));
    EXPECT_EQ(c.Chars.size(), 1u);
    ExProperty out(u"C", 1, 0);
    c.Save(out, false, nullptr);
    ASSERT_EQ(out.Subs.size(), 4u);
    EXPECT_EQ(out.Subs[1].Value, u"::600:800");
    EXPECT_EQ(out.Subs[2].Value, u"d:1::::::::");
    Content invalid;
    ExProperty none(u"C", 1, 0);
    // The short form omits an invalid rectangle and writes one entry. The full save below appends
    // two more to the same element, hence three, with the rectangle marked as default.
    invalid.Save(none, false, nullptr);
    EXPECT_EQ(none.Subs.size(), 1u);
    invalid.Save(none, true, nullptr);
    ASSERT_EQ(none.Subs.size(), 3u);
    EXPECT_EQ(none.Subs[2].IsDefault, 1);
}

TEST_F(ContentDataTest, StoredSensors)
{
    TitleSensor title;
    // The base overload takes the element, checks its name and hands the split fields to the
    // subclass.
    static_cast<Matcher::Sensor&>(title).Load(trees_.Tree("<Metadata.Title>0.25:Invoice: 2023</Metadata.Title>"));
    EXPECT_EQ(title.Weight, 0.25);
    // The string keeps its ":"; the stored form stays as it was.
    EXPECT_EQ(title.FullString, u"Invoice: 2023");
    ExProperty out(u"Metadata.Title", 1, 0);
    title.Save(false, out);
    EXPECT_EQ(out.Value, u"0.25:Invoice: 2023");

    TitleSensor empty;
    // One colon gives two blank fields: weight 0 and an empty string. Such a sensor equals
    // nothing, not even itself.
    static_cast<Matcher::Sensor&>(empty).Load(trees_.Tree("<Metadata.Title>:</Metadata.Title>"));
    EXPECT_EQ(empty.Weight, 0);
    EXPECT_TRUE(empty.FullString.empty());
    EXPECT_FALSE(empty.IsEqual(empty));
    EXPECT_EQ(empty.Match(u""), 0.0);
    EXPECT_TRUE(title.IsEqual(*title.Clone()));
    EXPECT_FALSE(title.IsEqual(AuthorSensor(u"Invoice: 2023")));

    // Reported counts exclude the weight, which is taken first: 1:d:1:2:3 has five fields, of
    // which four remain where five are needed.
    const std::pair<std::string, std::vector<Testing::Frame>> bad[] = {
        {"<Metadata.Title>1</Metadata.Title>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::FullStringSensor::Load", u"0"}}},
        {"<Metadata.Author>1:x</Metadata.Author>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::Sensor::Load", u"Metadata.Author"}}},
        {"<Content.P1Sentence>1:d:1:2:3</Content.P1Sentence>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::TextSensor::Load", u"4"}}},
        {"<Content.P1Sentence>1::1:2:3:4</Content.P1Sentence>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::TextSensor::Load"}}},
        {"<Metadata.PagesNum>1:</Metadata.PagesNum>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::PagesNumSensor::Load"}}},
        {"<Metadata.PagesNum>1</Metadata.PagesNum>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::PagesNumSensor::Load", u"0"}}},
    };
    for (const auto& [xml, frames] : bad) {
        SCOPED_TRACE(xml);
        const Property p = trees_.Tree(xml);
        // The Author element goes to a title sensor on purpose, to reach the name check.
        std::shared_ptr<Matcher::Sensor> s = CreateDocSensor(p.Name == u"Metadata.Author" ? u"Metadata.Title" : p.Name);
        EXPECT_TRUE(HasFrames(Raised([&] { s->Load(p); }), frames));
    }
    P1SentenceSensor a(u"d", {1, 2}, {3, 4}), b(u"d", {1, 2.1}, {3, 4});
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(a.IsEqual(P1SentenceSensor(u"d", {1, 2}, {3, 4})));
}

} // namespace
} // namespace Zorvane::Vexel::ML
