/*
 * Tests the table matcher from its smallest parts up to parallel training. The first tests feed
 * hand-built content to the gap, column and sensor functions and to the crop window, with numbers
 * that can be checked by hand. The later ones build sections as XML text, load them through the
 * fixture and look at error frames, a round trip through both saved forms, and the weights learned
 * at several thread counts. Thread count and evaluation mode are settings outside the matchers,
 * which the fixture puts back after each test.
 */
#include "vexel/ml/table/TableMatcher.h"

#include <gtest/gtest.h>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Trees.h"
#include "vexel/ml/base/Training.h"
#include "vexel/ml/doc/DocMatcher.h"
#include "vexel/ml/table/ContentSensors.h"
#include "vexel/ml/testing/Sections.h"

namespace Zorvane::Vexel::ML {
namespace {

using Vexel::Testing::Frame;
using Vexel::Testing::HasFrames;
using Vexel::Testing::Raised;
namespace Fx = ML::Testing;
using TextItem = Matcher::ContentData::Text;

const char* const kTableLoad = "Zorvane::Vexel::ML::TableMatcher::Load";
const char* const kYLoad = "Zorvane::Vexel::ML::YMatcher::Load";

class TableMatcherTest : public Quelm::Testing::QuelmInit {
protected:
    void TearDown() override
    {
        // Put back here and not at the end of a test body, because a failed ASSERT leaves the body
        // early and the next test would run with the thread count and evaluation last set.
        SetTrainingThreads(0);
        SetEvaluation(Evaluation::cached);
        QuelmInit::TearDown();
    }
    std::shared_ptr<TableMatcher> Loaded(const std::string& xml)
    {
        auto m = std::make_shared<TableMatcher>();
        try {
            m->Load(trees_.Tree(xml));
        } catch (const Quelm::Errors& e) {
            // The frames are reported before the rethrow, so the log shows why a section was
            // refused and the test does not go on with a half-loaded matcher.
            ADD_FAILURE() << Vexel::Testing::Describe(e);
            throw;
        }
        return m;
    }
    Vexel::Testing::Trees trees_;
};

// Builds a level text item. Y grows downwards, so top is the smaller number, and Origin lies 1
// above the bottom: Item(4, 9) has its origin at y 8.
TextItem Item(double top, double bottom, double x = 0, double width = 10)
{
    TextItem t;
    t.Digest = u"d";
    t.TopLeft = {x, top};
    t.TopRight = {x + width, top};
    t.BottomLeft = {x, bottom};
    t.Origin = {x, bottom - 1};
    return t;
}

TEST_F(TableMatcherTest, GapPairs)
{
    YMatcher::CroppedData c;
    // The lower item comes first on purpose: the gaps must not depend on the order of the items.
    // The free space runs from the bottom at -3 to the top at 4, which is 7 units, and it is
    // listed once from each side, with a negative length when seen from below.
    c.Chars = {Item(4, 9), Item(-10, -3)};
    const auto gaps = MakeGaps(c);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0], (std::pair<double, double>(-3, 7)));
    EXPECT_EQ(gaps[1], (std::pair<double, double>(4, -7)));
    // A sensor holds when its length fits into the free space: 5 fits into 7 and 8 does not. The
    // same goes upwards, where -7 fits and -8 does not.
    EXPECT_EQ(GapSensor(-3, 5).GetValue(c), 1.0);
    EXPECT_EQ(GapSensor(-3, 8).GetValue(c), 0.0);
    EXPECT_EQ(GapSensor(4, -7).GetValue(c), 1.0);
    EXPECT_EQ(GapSensor(4, -8).GetValue(c), 0.0);
    EXPECT_EQ(CreateContentSensors(YMatcher::gap, c).size(), 2u);
}

TEST_F(TableMatcherTest, ColumnCountsAbsorbOncePerInterval)
{
    // A complete merge would join all three into 0 to 20, as 12 lies within 5 to 15; the expected
    // 2 fixes that such chains are not fully joined. In the next case the intervals only touch at
    // 10 and still count as one.
    EXPECT_EQ(CountIntervals({{0, 10}, {5, 15}, {12, 20}}), 2u);
    EXPECT_EQ(CountIntervals({{0, 10}, {10, 12}}), 1u);
    EXPECT_EQ(CountIntervals({{0, 1}, {2, 3}}), 2u);
    YMatcher::CroppedData c;
    // The first two items span y 0 and have separate x ranges, 0 to 10 and 100 to 110, hence two
    // columns. The third lies lower, at 20 to 30.
    c.Sentences = {Item(-5, 5, 0, 10), Item(-5, 5, 100, 10), Item(20, 30, 0, 10)};
    EXPECT_EQ(CountColumns(c, 0), 2u);
    // 4 is the Origin.y of the first two items, bottom 5 less 1.
    EXPECT_EQ(CountLineColumns(c, 4), 2u);
    c.Sentences[1].TopRight.y = -4; // a slanted top is not a line
    EXPECT_EQ(CountLineColumns(c, 4), 1u);
    EXPECT_EQ(CreateContentSensors(YMatcher::colsNums, c).size(), 2u);
}

TEST_F(TableMatcherTest, ContentSensorValues)
{
    YMatcher::CroppedData c;
    // Gives an origin at (50, 1) and a right edge at x 70, which the CharsSensor positions below
    // are measured against.
    TextItem t = Item(-10, 2, 50, 20);
    t.IsNumber = true;
    c.Chars = {t};
    const SensorList info = CreateContentSensors(YMatcher::textInfo, c);
    ASSERT_EQ(info.size(), 4u);
    for (const auto& s : info)
        EXPECT_EQ(s->GetValue(c), 1.0);
    // In y a shift of 2.4 still matches, while 2.5 at one end alone does not. In x a shift of 0.5
    // is already too much.
    CharsSensor near(u"d", {50, 1 + 2.4}, {70, 1 + 2.4}), far(u"d", {50, 1 + 2.5}, {70, 1}),
        side(u"d", {50.5, 1}, {70.5, 1});
    EXPECT_EQ(near.GetValue(c), 1.0);
    EXPECT_EQ(far.GetValue(c), 0.0);
    EXPECT_EQ(side.GetValue(c), 0.0);

    // Lines: the walk stops at the first item of another colour or width.
    Matcher::ContentData::TrivialVG red, black;
    red.Color = 0xFFFF0000u;
    red.Segments = {{0, 0, 100, 0}, {10, -20, 10, 20}, {20, 0, 20, 5}};
    black.Segments = {{0, 1, 100, 1}};
    // The order matters: red comes first, so the sensor made from the black line meets another
    // colour at once and yields 0, although its line is present.
    c.TrivialVGs = {red, black};
    const SensorList lines = CreateContentSensors(YMatcher::trivialVGLineH, c);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->GetValue(c), 1.0);
    EXPECT_EQ(lines[1]->GetValue(c), 0.0);
    const SensorList vertical = CreateContentSensors(YMatcher::trivialVGVectorV, c);
    ASSERT_EQ(vertical.size(), 2u); // the 5 units long one proposes nothing
    EXPECT_EQ(vertical[0]->GetValue(c), 1.0);
    EXPECT_EQ(vertical[1]->GetValue(c), 0.0);
    // A sensor of this matcher needs cropped band content; data of another matcher fails the cast
    // instead of giving 0.
    EXPECT_THROW(near.GetValue(DocMatcher::Data()), std::bad_cast);

    // Stored forms, empty entries for defaults.
    TrivialVGVectorVSensor v({1, 2}, true, 0xFF000000u, 0);
    ExProperty out(u"Content.TrivialVGVectorV", 1, 0);
    v.Save(false, out);
    // After 1 and 2 the last three arguments equal their defaults and are written as empty
    // entries, but their colons stay, so that each entry keeps its place.
    EXPECT_EQ(out.Value, u":1:2:::");
    // Colours are stored as signed 32-bit numbers: 0xFF000000 is 4278190080, and less 4294967296
    // that gives -16777216.
    TrivialVGLineHSensor loaded;
    static_cast<Matcher::Sensor&>(loaded).Load(trees_.Tree("<Content.TrivialVGLineH>1:5:-16777216:</Content.TrivialVGLineH>"));
    EXPECT_EQ(loaded.Color, 0xFF000000u);
    // In the frames with a digit, the digit equals the number of colons found: 1:2:3:4 has 3. The
    // entry 1:x:3 has the right count for a gap and fails only when x is converted.
    const std::pair<std::string, Frame> bad[] = {
        {"<Content.TextInfo>1:2:3</Content.TextInfo>", {"Vexel::wrongFormat", "Zorvane::Vexel::ML::TextInfoSensor::Load", u"2"}},
        {"<Content.Gap>1:2:3:4</Content.Gap>", {"Vexel::wrongFormat", "Zorvane::Vexel::ML::GapSensor::Load", u"3"}},
        {"<Content.Gap>1:x:3</Content.Gap>", {"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"x"}},
        {"<Content.ColsNums>1:2:3</Content.ColsNums>", {"Vexel::wrongFormat", "Zorvane::Vexel::ML::ColsNumsSensor::Load", u"2"}},
    };
    for (const auto& [xml, frame] : bad) {
        const Property p = trees_.Tree(xml);
        auto s = CreateContentSensor(p.Name);
        EXPECT_TRUE(HasFrames(Raised([&] { s->Load(p); }), {frame})) << xml;
    }
}

TEST_F(TableMatcherTest, CropWindows)
{
    YMatcher::Data d;
    d.Chars = {Item(90, 102), Item(200, 210), Item(60, 64.0)};
    Matcher::ContentData::TrivialVG line;
    line.Segments = {{0, 120, 10, 120}};
    d.TrivialVGs = {line};
    YMatcher::CroppedData below, both, edge;
    // The window is 64.4 to 100.4. The first item is kept because its top at 90 is inside, though
    // its bottom at 102 is not; the third ends at 64, just outside. Y is then taken relative to
    // 100, the rounded anchor, so 90 becomes -10 and not -10.4.
    d.Crop(100.4, 36, 0, below);
    ASSERT_EQ(below.Chars.size(), 1u);
    EXPECT_EQ(below.Chars[0].TopLeft.y, -10);
    EXPECT_TRUE(below.TrivialVGs.empty());
    // With 36 on both sides the window is 64 to 136 and takes in the line at 120, which becomes
    // 20.
    d.Crop(100, 36, 36, both);
    ASSERT_EQ(both.TrivialVGs.size(), 1u);
    EXPECT_EQ(both.TrivialVGs[0].Segments[0].y0, 20);
    // Points on the window's edge are outside.
    d.Crop(100, 36, 0, edge);
    EXPECT_EQ(edge.Chars.size(), 1u);
}

TEST_F(TableMatcherTest, SectionsAndMasks)
{
    const std::string sample = Fx::BandSample(100);
    // Each section breaks one rule, and the frames are listed innermost first. Errors inside a
    // Data element carry two frames, since Data::Load adds its own around the cause. In the second
    // case three bands are untrained and the footer is finalized, hence the states 0 and 2.
    const std::pair<std::string, std::vector<Frame>> cases[] = {
        {"<Matcher><Type>Table</Type><Name>T</Name></Matcher>", {{"Vexel::wrongFormat", kTableLoad, u"T"}}},
        {"<Matcher><Type>Table</Type><Name>T</Name>" + Fx::Band("PHMatcher", sample) + Fx::Band("Y1Matcher", sample) +
             Fx::Band("Y2Matcher", sample) +
             "<PFMatcher><Type>Y</Type><IsFinalized>true</IsFinalized><Sensors/></PFMatcher></Matcher>",
         {{"Vexel::wrongFormat", kTableLoad, u"T", u"0", u"2"}}},
        {Fx::TableSection("T", sample, 512), {{"Vexel::wrongFormat", kYLoad, u"PH", u"512"}}},
        {Fx::TableSection("T", sample, 0), {{"Vexel::wrongFormat", kYLoad, u"PH"}}},
        {"<Matcher><Type>Table</Type><PHMatcher><Type>Y</Type><MaxAnchorDistance>-1</MaxAnchorDistance></PHMatcher></Matcher>",
         {{"Vexel::outOfRange", "Zorvane::Vexel::ML::YMatcher::SetMaxAnchorDistance"}}},
        {Fx::TableSection("T", "<Data><Type>ContentAndYs</Type><Y><a/></Y></Data>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::YMatcher::Data::Load", u"Y"},
          {"Vexel::wrongFormat", "Zorvane::Vexel::ML::YMatcher::Data::Load"}}},
        {Fx::TableSection("T", "<Data><Type>Content</Type></Data>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::YMatcher::Data::Load", u"Content"},
          {"Vexel::wrongFormat", "Zorvane::Vexel::ML::YMatcher::Data::Load"}}},
    };
    for (const auto& [xml, frames] : cases) {
        SCOPED_TRACE(xml);
        TableMatcher m;
        const Property p = trees_.Tree(xml);
        EXPECT_TRUE(HasFrames(Raised([&] { m.Load(p); }), frames));
    }
    // 511 is the largest mask accepted; 512, one above, is refused in the cases before.
    auto m = Loaded(Fx::TableSection("T", sample, 511));
    EXPECT_EQ(m->GetState(), Matcher::untrained);
    EXPECT_EQ(m->GetBand(TableMatcher::pageHeader).GetSensorTypeMask(), 511u);
    EXPECT_TRUE(HasFrames(Raised([&] { m->SetState(2); }),
                          {{"Vexel::operationNotAvailable", "Zorvane::Vexel::ML::TableMatcher::SetState", u"T"}}));
    auto f = Loaded(Fx::FinalizedTableSection("F"));
    EXPECT_EQ(f->GetState(), Matcher::finalized);
    EXPECT_EQ(f->GetBand(TableMatcher::pageFooter).GetSensors().size(), 1u);
    EXPECT_TRUE(HasFrames(Raised([&] { TableMatcher::Train({f}); }),
                          {{"Vexel::operationNotAvailable", "Zorvane::Vexel::ML::TableMatcher::Train", u"F", u"0"}}));
    // The null entry is found before training starts, so the valid matcher ahead of it must still
    // be untrained afterwards.
    EXPECT_TRUE(HasFrames(Raised([&] { TableMatcher::Train({m, nullptr}); }),
                          {{"Vexel::wrongParam", "Zorvane::Vexel::ML::TableMatcher::Train", u"1"}}));
    EXPECT_EQ(m->GetState(), Matcher::untrained);
}

// Turns a saved tree back into text, node by node, so that the round trip goes through the parser
// as well. Values are written without escaping and must therefore hold no markup characters.
std::string Xml(const ExProperty& node)
{
    std::string name, value;
    Quelm::U16ToU8(node.Name, name);
    Quelm::U16ToU8(node.Value, value);
    std::string out = "<" + name + ">" + value;
    for (const ExProperty& sub : node.Subs)
        out += Xml(sub);
    return out + "</" + name + ">";
}

TEST_F(TableMatcherTest, TrainsSavesAndLoads)
{
    const std::string samples = Fx::BandSample(100) + Fx::BandSample(300) + Fx::BandSample(500);
    auto m = Loaded(Fx::TableSection("T", samples));
    try {
        TableMatcher::Train({m});
    } catch (const Quelm::Errors& e) {
        FAIL() << Vexel::Testing::Describe(e);
    }
    EXPECT_EQ(m->GetState(), Matcher::trained);
    for (int band = 0; band < TableMatcher::bandCount; ++band)
        EXPECT_FALSE(m->GetBand(TableMatcher::Band(band)).GetSensors().empty()) << band;
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        ExProperty open(u"Matcher", 1, 0);
        m->Save(open, false, full);
        // The distance still has its default, so only the full form writes it.
        EXPECT_EQ(open.FindSub(u"PHMatcher")->FindSub(u"MaxAnchorDistance") != nullptr, full);
        std::shared_ptr<TableMatcher> again;
        try {
            again = Loaded(Xml(open));
        } catch (const Quelm::Errors& e) {
            FAIL() << Vexel::Testing::Describe(e) << Xml(open);
        }
        // The open form holds samples and sensor types but no weights, so even a trained matcher
        // comes back untrained.
        EXPECT_EQ(again->GetState(), Matcher::untrained);
        const auto& a = m->GetBand(TableMatcher::sectionTop).GetDatas();
        const auto& b = again->GetBand(TableMatcher::sectionTop).GetDatas();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].Ys, b[i].Ys);
            EXPECT_EQ(a[i].Sentences, b[i].Sentences);
            EXPECT_EQ(a[i].TrivialVGs, b[i].TrivialVGs);
        }
        ExProperty done(u"Matcher", 1, 0);
        m->Save(done, true, full);
        auto finalized = Loaded(Xml(done));
        EXPECT_EQ(finalized->GetState(), Matcher::finalized);
        for (int band = 0; band < TableMatcher::bandCount; ++band) {
            const SensorList& x = m->GetBand(TableMatcher::Band(band)).GetSensors();
            const SensorList& y = finalized->GetBand(TableMatcher::Band(band)).GetSensors();
            std::size_t k = 0;
            // The finalized form leaves out sensors of weight 0. k counts the others and must end
            // at the size of the loaded list, which proves that nothing was added, lost or put in
            // another order.
            for (const auto& s : x) {
                if (s->Weight == 0)
                    continue;
                ASSERT_LT(k, y.size());
                EXPECT_TRUE(s->IsEqual(*y[k]));
                EXPECT_DOUBLE_EQ(s->Weight, y[k]->Weight);
                ++k;
            }
            EXPECT_EQ(k, y.size());
        }
    }
}

TEST_F(TableMatcherTest, SameWeightsAtEveryThreadCountAndEvaluation)
{
    const std::string good = Fx::BandSample(100) + Fx::BandSample(300);
    // The same page marked at two places 2.5 apart on one page and not on
    // another: the bands cannot learn it.
    const std::string clash = Fx::BandSample(100) +
                              "<Data><Type>ContentAndYs</Type><ContentData>" +
                              Fx::Content("<Content.Sentence>" + Fx::Run(u"Total", 50, 98) + "</Content.Sentence>") +
                              "</ContentData><Y>400</Y></Data>";
    // The second matcher of the first pair gets mask 7, so only the three lowest sensor types take
    // part. In the second pair A could be learned alone and must still be set back when C fails.
    const std::vector<std::vector<std::string>> fixtures{
        {Fx::TableSection("A", good), Fx::TableSection("B", Fx::BandSample(200), 7)},
        {Fx::TableSection("A", good), Fx::TableSection("C", clash)},
    };
    const bool fails[] = {false, true};
    for (std::size_t n = 0; n < fixtures.size(); ++n) {
        const auto& f = fixtures[n];
        std::vector<std::vector<double>> expected;
        bool expectedFailed = false;
        bool first = true;
        // 8 threads come three times to give differences in scheduling a chance to show. With both
        // evaluations that makes ten runs for each pair, all compared with the first.
        for (int threads : {1, 2, 8, 8, 8}) {
            for (Evaluation e : {Evaluation::cached, Evaluation::plain}) {
                SetTrainingThreads(threads);
                SetEvaluation(e);
                std::vector<std::shared_ptr<TableMatcher>> list;
                // Loaded anew for each run, because training changes the matcher.
                for (const auto& s : f)
                    list.push_back(Loaded(s));
                bool failed = false;
                try {
                    TableMatcher::Train(list);
                } catch (const Quelm::Errors& errors) {
                    failed = true;
                    // Innermost first: the band, the table's band loop, the
                    // spreadsheet's loop.
                    ASSERT_EQ(errors.size(), 3u);
                    // Which band is reported depends on the schedule, so the test takes the name
                    // found and only asks that the two inner frames agree on it. The table is
                    // fixed: only C can fail.
                    const Quelm::WString band = errors[0].Data1;
                    EXPECT_TRUE(band == u"PH" || band == u"Y1" || band == u"Y2" || band == u"PF");
                    EXPECT_TRUE(HasFrames(errors, {{"Vexel::mlCannotTrain", "Zorvane::Vexel::ML::YMatcher::Train", band},
                                                   {"Vexel::mlCannotTrain", "Zorvane::Vexel::ML::TableMatcher::Train", band},
                                                   {"Vexel::mlCannotTrain", "Zorvane::Vexel::ML::TableMatcher::Train", u"C"}}));
                }
                if (failed) {
                    for (const auto& m : list)
                        EXPECT_EQ(m->GetState(), Matcher::untrained);
                }
                std::vector<std::vector<double>> weights;
                for (const auto& m : list) {
                    for (int band = 0; band < TableMatcher::bandCount; ++band) {
                        // One list for each band. After a failure the sensors are gone, so all
                        // lists are empty and the comparison below holds there as well.
                        weights.emplace_back();
                        for (const auto& s : m->GetBand(TableMatcher::Band(band)).GetSensors())
                            weights.back().push_back(s->Weight);
                    }
                }
                if (first) {
                    expected = weights;
                    expectedFailed = failed;
                    first = false;
                }
                EXPECT_EQ(failed, fails[n]);
                // Exact equality without tolerance: the weights must match to the last bit.
                EXPECT_EQ(weights, expected) << threads;
                EXPECT_EQ(failed, expectedFailed) << threads;
            }
        }
    }
}

} // namespace
} // namespace Zorvane::Vexel::ML
