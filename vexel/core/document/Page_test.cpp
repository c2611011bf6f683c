/*
 * Checks the page's rotation arithmetic, its box and matrices, the switch to the page group's
 * rotation and the content byte queries. The pages are stubs of fixed size added to a
 * StubDocument, whose page list keeps them alive for the references the tests hold. Refusals are
 * checked by capturing the raised error and comparing its frames.
 */
#include "vexel/core/document/Page.h"

#include <gtest/gtest.h>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Trees.h"
#include "vexel/options/Options.h"
#include "vexel/templates/pages/PageGroup.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

// The matrix fixes both spaces: the input point is built in its source space and the result is
// typed in its target space.
template <class From, class To>
Quelm::Point<To> Map(const Quelm::SimpleMatrix<From, To>& m, double x, double y)
{
    return m.Transform(Quelm::Point<From>{x, y});
}

TEST(EnginePage, ConstructionRefusals)
{
    const Options options;
    Testing::StubDocument document(options);
    // The number 1 is valid, so only the null document can be what is refused.
    EXPECT_TRUE(HasFrames(Raised([] { Testing::StubPage(nullptr, 1, 1, 1); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Page::Page"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { Testing::StubPage(&document, 0, 1, 1); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Page::Page"}}));
}

TEST(EnginePage, RotationMatrices)
{
    const Options options;
    Testing::StubDocument document(options);
    Testing::StubPage& page = document.Add(612, 792, 90);
    EXPECT_EQ(page.GetSize(false), Quelm::Size<Space>(792, 612));
    EXPECT_EQ(page.GetUnrotatedSize(), Quelm::Size<UnrotatedSpace>(612, 792));
    // At 90 a point (x, y) goes to (792 - y, x), so the origin lands on (792, 0) and the far
    // corner (612, 792) on (0, 612).
    const auto m = page.GetRotationMatrix(false);
    EXPECT_EQ(Map(m, 0, 0), (Quelm::Point<Space>{792, 0}));
    EXPECT_EQ(Map(m, 612, 792), (Quelm::Point<Space>{0, 612}));
    EXPECT_EQ(page.GetBox(true), (Quelm::Box<Space>{0, 0, 792, 612}));
    EXPECT_EQ(page.GetWidth(false), 792);
    EXPECT_EQ(page.GetHeight(false), 612);

    struct Case {
        std::uint16_t r;
        double x, y;
    };
    // (x, y) of a 100 x 50 page in each turn: (10, 20) goes to ...
    const Case table[] = {{0, 10, 20}, {90, 30, 10}, {180, 90, 30}, {270, 20, 90}};
    // With w = 100 and h = 50, 90 gives (50 - 20, 10), 180 gives (100 - 10, 50 - 20) and 270 gives
    // (20, 100 - 10).
    for (const Case& c : table) {
        SCOPED_TRACE(c.r);
        const auto turn = RotationMatrix<UnrotatedSpace, Space>(c.r, 100, 50);
        EXPECT_EQ(Map(turn, 10, 20), (Quelm::Point<Space>{c.x, c.y}));
    }
}

TEST(EnginePage, Rotate)
{
    Options options;
    Testing::StubDocument document(options);
    Testing::StubPage& page = document.Add(612, 792, 180);
    // 180 + 270 = 450, less 360 is 90; the original rotation must stay at 180.
    page.Rotate(270);
    EXPECT_EQ(page.GetRotation(false), 90);
    EXPECT_EQ(page.GetOriginalRotation(), 180);
    // An angle of 0 changes nothing. Asking for the group still answers 90, because the group has
    // no sections.
    page.Rotate(0);
    EXPECT_EQ(page.GetRotation(true), 90);
    page.SetDrawn();
    EXPECT_TRUE(HasFrames(Raised([&] { page.Rotate(90); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::Page::Rotate"}}));
    // Both refusals in Rotate come before the sum is stored, so the failed call leaves the
    // rotation as it was.
    EXPECT_EQ(page.GetRotation(false), 90);

    // The threshold must be above 0, so 0.0 itself is refused. The page below is not drawn, which
    // leaves the threshold as the only possible cause.
    options.SetPageAutoRotationThreshold(0.0);
    Testing::StubDocument fixed(options);
    Testing::StubPage& still = fixed.Add(10, 10);
    EXPECT_TRUE(HasFrames(Raised([&] { still.Rotate(90); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::Page::Rotate"}}));
    EXPECT_TRUE(still.PageGroupDataIsEmpty());
    EXPECT_EQ(still.GetMaxVertLinesNum(), 0u);
}

TEST(EnginePage, OriginalRotationMatrix)
{
    const Options options;
    Testing::StubDocument document(options);
    Testing::StubPage& page = document.Add(612, 792, 0);
    // Original 0 less current 90 plus 360 gives the 270 used below.
    page.Rotate(90);
    // r = 270: (x, y) of Space to (y, w - x), w the width in Space (792).
    const auto m = page.GetOriginalRotationMatrix();
    EXPECT_EQ(Map(m, 10, 20), (Quelm::Point<OriginalSpace>{20, 782}));
}

// Once the page-group record holds sections, its rotation (0 in a fresh
// record) stands for the page's own wherever the group is asked for: sizes,
// box, both matrices. Without the group the page's own rotation holds.
class EnginePageGroup : public Quelm::Testing::QuelmInit {
protected:
    Testing::Trees trees_;
};

TEST_F(EnginePageGroup, GroupRotationOnceTheRecordHasSections)
{
    const Options options;
    Testing::StubDocument document(options);
    Testing::StubPage& page = document.Add(612, 792, 90);
    ASSERT_TRUE(page.PageGroupDataIsEmpty());
    EXPECT_EQ(page.GetRotation(true), 90);
    EXPECT_EQ(page.GetSize(true), Quelm::Size<Space>(792, 612));

    // The two Table entries become two sections. Filling the record in place is enough to switch
    // the page over, because GetRotation asks the record again on each call.
    page.GetPageGroupData()->Load(trees_.Tree("<PageGroup><Table><TSName>A</TSName><Rect><Y1>50</Y1></Rect></Table>"
                                              "<Table><TSName>B</TSName><Rect><Y1>0</Y1></Rect></Table></PageGroup>"));
    ASSERT_EQ(page.GetPageGroupData()->GetSections().size(), 2u);
    EXPECT_FALSE(page.PageGroupDataIsEmpty());
    const std::int16_t group = page.GetPageGroupData()->GetRotation();
    ASSERT_EQ(group, 0);

    struct Case {
        const char* name;
        bool useGroup;
        std::uint16_t rotation;
        Quelm::Size<Space> size;
        Quelm::Point<Space> origin; // where (0, 0) of UnrotatedSpace goes
    };
    // Only useGroup differs between the rows: one page is 612 x 792 through the group's rotation 0
    // and 792 x 612 through its own 90.
    const Case cases[] = {
        {"the group's", true, 0, {612, 792}, {0, 0}},
        {"the page's", false, 90, {792, 612}, {792, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page.GetRotation(c.useGroup), c.rotation);
        EXPECT_EQ(page.GetSize(c.useGroup), c.size);
        EXPECT_EQ(page.GetBox(c.useGroup), (Quelm::Box<Space>{0, 0, c.size.width, c.size.height}));
        EXPECT_EQ(Map(page.GetRotationMatrix(c.useGroup), 0, 0), c.origin);
    }
    // Space is the group's turn here: r = (90 - 0 + 360) mod 360 = 90 over
    // the group's 612 x 792, (x, y) to (792 - y, x).
    EXPECT_EQ(Map(page.GetOriginalRotationMatrix(), 10, 20), (Quelm::Point<OriginalSpace>{772, 10}));
    // Rotating the page leaves the group's rotation in force.
    page.Rotate(90);
    EXPECT_EQ(page.GetRotation(false), 180);
    EXPECT_EQ(page.GetRotation(true), 0);
    // The way back is worked out from the group's 0 and the original 90. Rotate touches neither,
    // so the point maps as before.
    EXPECT_EQ(Map(page.GetOriginalRotationMatrix(), 10, 20), (Quelm::Point<OriginalSpace>{772, 10}));
    // Sections without table structures have no vertical lines.
    EXPECT_EQ(page.GetMaxVertLinesNum(), 0u);
}

TEST(EnginePage, ContentInfoQueries)
{
    struct Case {
        std::uint8_t byte;
        bool text, bitmap, vg, form, pattern, bitmapOnly;
    };
    // In these rows 2, 4, 8 and 32 go with text, bitmap, vg and form: 13 = 1 + 4 + 8 has bitmap
    // and vg. The pattern answer is not a single bit: 9 and 5 have it, but 25 (9 + 16), 11 with
    // text and 0x25 with form do not. Likewise bitmapOnly holds for 5 but not for 13 or 0x25.
    const Case cases[] = {
        {1, false, false, false, false, false, false},  {9, false, false, true, false, true, false},
        {25, false, false, true, false, false, false},  {5, false, true, false, false, true, true},
        {11, true, false, true, false, false, false},   {0x21 | 4, false, true, false, true, false, false},
        {13, false, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        const ContentInfo info(c.byte);
        EXPECT_TRUE(info.IsValid());
        EXPECT_EQ(info.HasText(), c.text);
        EXPECT_EQ(info.HasBitmap(), c.bitmap);
        EXPECT_EQ(info.HasVG(), c.vg);
        EXPECT_EQ(info.HasForm(), c.form);
        EXPECT_EQ(info.HasVGPattern(), c.pattern);
        EXPECT_EQ(info.IsBitmapOnly(), c.bitmapOnly);
    }
    // For the byte 8 even IsValid raises instead of answering false, and the other queries listed
    // report that same frame, not their own names.
    const ContentInfo invalid(8);
    const Frame bad{"Vexel::inconsistency", "Zorvane::Vexel::ContentInfo::IsValid", u"8"};
    for (const auto& query : std::vector<std::function<void()>>{
             [&] { invalid.IsValid(); }, [&] { invalid.HasText(); }, [&] { invalid.HasVGPattern(); },
             [&] { invalid.IsBitmapOnly(); }}) {
        EXPECT_TRUE(HasFrames(Raised(query), {bad}));
    }
    // A default-constructed value is another state: IsValid answers false without raising, and the
    // queries raise notInitialized under their own names.
    const ContentInfo none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(HasFrames(Raised([&] { none.HasText(); }),
                          {Frame{"Vexel::notInitialized", "Zorvane::Vexel::ContentInfo::HasText"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { none.HasForm(); }),
                          {Frame{"Vexel::notInitialized", "Zorvane::Vexel::ContentInfo::HasForm"}}));

    // In binary 0011 | 1001 = 1011, which is 11.
    EXPECT_EQ((ContentInfo(3) | ContentInfo(9)).GetValue(), 11);
    EXPECT_TRUE(HasFrames(Raised([&] { (void)(none | ContentInfo(3)); }),
                          {Frame{"Vexel::notInitialized", "Zorvane::Vexel::ContentInfo::operator |"}}));
    const auto right = Raised([&] { (void)(ContentInfo(3) | none); });
    // Stops the test if nothing was raised, as right[0] would then read past the end.
    ASSERT_EQ(right.size(), 1u);
    // This case is pinned by the frame's line number, so changing the number reported for an
    // uninitialised right operand means changing it here too.
    EXPECT_EQ(right[0].Line, 202);

    const Options options;
    Testing::StubDocument document(options);
    EXPECT_EQ(document.Add(1, 1, 0, 9).GetContentInfo().GetValue(), 9);
    // The content argument defaults to 0, so the error comes from the page's own check and not
    // from ContentInfo.
    Testing::StubPage& uncomputed = document.Add(1, 1);
    EXPECT_TRUE(HasFrames(Raised([&] { uncomputed.GetContentInfo(); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::Page::GetContentInfo"}}));
}

} // namespace
} // namespace Zorvane::Vexel
