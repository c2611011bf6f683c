/*
 * Tests training, state changes and the saved form of DocMatcher, with matchers built from XML
 * text. Loaded turns a section into a matcher, Run trains a list of them and hands back the
 * weights, and DocMatcherXml writes a saved tree as XML that Loaded can read again. Failures are
 * compared as lists of frames, the innermost first. Thread count and evaluation are process-wide,
 * so a test that sets them counts on TearDown to put the defaults back.
 */
#include "vexel/ml/doc/DocMatcher.h"

#include <gtest/gtest.h>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Trees.h"
#include "vexel/ml/base/Training.h"
#include "vexel/ml/doc/DocSensors.h"
#include "vexel/ml/testing/Sections.h"

namespace Zorvane::Vexel::ML {
namespace {

using Vexel::Testing::Frame;
using Vexel::Testing::HasFrames;
using Vexel::Testing::Raised;
namespace Fx = ML::Testing;

const char* const kDocMatcherLoad = "Zorvane::Vexel::ML::DocMatcher::Load";
const char* const kTrain = "Zorvane::Vexel::ML::DocMatcher::Train";
const char* const kData = "Zorvane::Vexel::ML::DocMatcher::Data::Data";

class DocMatcherTest : public Quelm::Testing::QuelmInit {
protected:
    void TearDown() override
    {
        SetTrainingThreads(0);
        SetEvaluation(Evaluation::cached);
        QuelmInit::TearDown();
    }
    std::shared_ptr<DocMatcher> Loaded(const std::string& xml)
    {
        auto m = std::make_shared<DocMatcher>();
        try {
            m->Load(trees_.Tree(xml));
        } catch (const Quelm::Errors& e) {
            ADD_FAILURE() << Vexel::Testing::Describe(e);
            throw;
        }
        return m;
    }
    // Loads the sections, trains them and returns the weights (or the
    // failure) for comparison between runs.
    std::vector<std::vector<double>> Run(const std::vector<std::string>& sections, bool& failed)
    {
        std::vector<std::shared_ptr<DocMatcher>> list;
        for (const auto& s : sections)
            list.push_back(Loaded(s));
        failed = false;
        try {
            DocMatcher::Train(list);
        } catch (const Quelm::Errors&) {
            failed = true;
        }
        // After a failed joint training the sensors are gone, so each matcher adds an empty row;
        // the flag tells this from a group that trained without sensors.
        std::vector<std::vector<double>> weights;
        for (const auto& m : list) {
            weights.emplace_back();
            for (const auto& s : m->GetSensors())
                weights.back().push_back(s->Weight);
        }
        return weights;
    }
    Vexel::Testing::Trees trees_;
};

TEST_F(DocMatcherTest, FiftySmallStepsPassTheThreshold)
{
    auto m = Loaded(Fx::DocSection("a", Fx::DocSample("t", 3), 64));
    // The vector type is spelled out because a bare {} would fit both overloads of Train.
    m->Train(std::vector<const DocMatcher::Data*>{}, nullptr);
    EXPECT_EQ(m->GetState(), Matcher::trained);
    ASSERT_EQ(m->GetSensors().size(), 1u);
    EXPECT_EQ(m->GetSensors()[0]->Weight, 0.5000000000000002);
}

TEST_F(DocMatcherTest, SamplesAndSections)
{
    // A raise inside the child loop of a sample gives two frames, the first with the offending
    // text; a missing Type or page count gives one. Mask 256 is bit 8, beyond the eight kinds, and
    // 0 names no kind. The last four entries fail in Matcher::Load, before DocMatcher looks at
    // IsFinalized.
    const std::pair<std::string, std::vector<Frame>> cases[] = {
        {Fx::DocSection("a", Fx::DocSample("t", 0)), {{"Vexel::wrongFormat", kData}}},
        {Fx::DocSection("a", "<Data><Type>MetadataAndFirstPageContent</Type></Data>"), {{"Vexel::wrongFormat", kData}}},
        {Fx::DocSection("a", "<Data><Metadata.PagesNum>1</Metadata.PagesNum></Data>"), {{"Vexel::wrongFormat", kData}}},
        {Fx::DocSection("a", Fx::DocSample("t", 1, "<Other/>")),
         {{"Vexel::wrongFormat", kData, u"Other"}, {"Vexel::wrongFormat", kData}}},
        {Fx::DocSection("a", "<Data><Type>Content</Type></Data>"),
         {{"Vexel::wrongFormat", kData, u"Content"}, {"Vexel::wrongFormat", kData}}},
        {Fx::DocSection("a", "", 256), {{"Vexel::wrongFormat", kDocMatcherLoad, u"a", u"256"}}},
        {Fx::DocSection("a", "", 0), {{"Vexel::wrongFormat", kDocMatcherLoad, u"a"}}},
        {"<Matcher><Type>Doc</Type><Name>a</Name><IsFinalized>false</IsFinalized></Matcher>",
         {{"Vexel::wrongFormat", kDocMatcherLoad, u"a"}}},
        {"<Matcher><Type>Doc</Type><Name>a</Name><IsFinalized>true</IsFinalized></Matcher>",
         {{"Vexel::wrongFormat", kDocMatcherLoad, u"a"}}},
        {"<Matcher><Type>Doc</Type><Name>a</Name><IsFinalized>true</IsFinalized><Sensors><X/></Sensors></Matcher>",
         {{"Vexel::wrongFormat", kDocMatcherLoad, u"a", u"X"}}},
        {"<Matcher><Type>Doc</Type><Name>a</Name></Matcher>",
         {{"Vexel::operationNotAvailable", "Zorvane::Vexel::Property::GetSub", u"IsFinalized"}}},
        {"<Matcher><Type>Table</Type><Name>a</Name></Matcher>",
         {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::Load", u"Table"}}},
        {"<Matcher><Name>a</Name></Matcher>", {{"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::Load"}}},
        {"<Matcher><Type>Doc</Type><Scripts/></Matcher>", {{"Vexel::notImplemented", "Zorvane::Vexel::ML::Matcher::Load"}}},
        {"<Matcher><Type>Doc</Type><Name> a</Name></Matcher>",
         {{"Vexel::wrongParam", "Zorvane::Vexel::ML::Matcher::SetName", u" a"},
          {"Vexel::wrongFormat", "Zorvane::Vexel::ML::Matcher::Load"}}},
    };
    for (const auto& [xml, frames] : cases) {
        SCOPED_TRACE(xml);
        DocMatcher m;
        // Built outside Raised, so that an error in the XML itself is not taken for one from Load.
        const Property p = trees_.Tree(xml);
        EXPECT_TRUE(HasFrames(Raised([&] { m.Load(p); }), frames));
    }
    // The last name wins; a sample without first page content proposes no
    // sentence.
    auto m = Loaded("<Matcher><Type>Doc</Type><Name>a</Name><Name>b</Name><IsFinalized>0</IsFinalized>"
                    "<SensorTypes>128</SensorTypes>" + Fx::DocSample("t", 1) + "</Matcher>");
    EXPECT_EQ(m->GetName(), u"b");
    // Mask 128 is p1Sentence alone, so no sensor is made and training ends as trained without a
    // single pass.
    m->Train(std::vector<const DocMatcher::Data*>{}, nullptr);
    EXPECT_TRUE(m->GetSensors().empty());
    EXPECT_EQ(m->GetState(), Matcher::trained);
    EXPECT_EQ(Loaded(Fx::DocSection("a", "", 255))->GetSensorTypes().size(), 8u);
}

// Within a, the own sample must score above 0.5 and b's identical one must not, so no pass is free
// of changes and the hundred run out. The same holds for b, while c has a sample of its own but is
// set back with them.
TEST_F(DocMatcherTest, IdenticalSamplesCannotBothTrain)
{
    const std::string same = Fx::DocSample("Invoice", 2);
    std::vector<std::shared_ptr<DocMatcher>> list{Loaded(Fx::DocSection("a", same)), Loaded(Fx::DocSection("b", same)),
                                                  Loaded(Fx::DocSection("c", Fx::DocSample("Report", 5)))};
    const Quelm::Errors e = Raised([&] { DocMatcher::Train(list); });
    ASSERT_EQ(e.size(), 2u);
    // Either may be the last one caught, depending on the threads, so the name is taken from the
    // first frame and then expected in both. Two frames are left, not four, because a later
    // failure replaces the earlier one.
    const Quelm::WString name = e[0].Data1;
    EXPECT_TRUE(name == u"a" || name == u"b");
    EXPECT_TRUE(HasFrames(e, {{"Vexel::mlCannotTrain", kTrain, name}, {"Vexel::mlCannotTrain", kTrain, name}}));
    for (const auto& m : list) {
        EXPECT_EQ(m->GetState(), Matcher::untrained);
        EXPECT_TRUE(m->GetSensors().empty());
    }
    // All metadata empty and only metadata kinds: every score stays 0.
    auto blank = Loaded(Fx::DocSection("z", Fx::DocSample("", 1), 63));
    // Mask 63 takes the six string kinds. Without any sensors Train would end as trained, so the
    // raise also shows that empty strings do propose sensors.
    EXPECT_TRUE(HasFrames(Raised([&] { DocMatcher::Train({blank}); }),
                          {{"Vexel::mlCannotTrain", kTrain, u"z"}, {"Vexel::mlCannotTrain", kTrain, u"z"}}));

    // One argument fits the static overload alone, since the member's second parameter has no
    // default.
    EXPECT_TRUE(HasFrames(Raised([] { DocMatcher::Train({}); }), {{"Vexel::wrongParam", kTrain}}));
    EXPECT_TRUE(HasFrames(Raised([&] { DocMatcher::Train({list[0], nullptr}); }), {{"Vexel::wrongParam", kTrain, u"1"}}));
    auto done = Loaded("<Matcher><Type>Doc</Type><Name>f</Name><IsFinalized>true</IsFinalized><Sensors/></Matcher>");
    EXPECT_TRUE(HasFrames(Raised([&] { DocMatcher::Train({list[0], done}); }),
                          {{"Vexel::operationNotAvailable", kTrain, u"f", u"1"}}));
}

TEST_F(DocMatcherTest, States)
{
    const char* const fn = "Zorvane::Vexel::ML::DocMatcher::SetState";
    auto m = Loaded(Fx::DocSection("a", Fx::DocSample("t", 1)));
    // 2 asks for finalized, 1 for trained, and 7 is no state at all; its number joins the name in
    // the frame.
    EXPECT_TRUE(HasFrames(Raised([&] { m->SetState(2); }), {{"Vexel::operationNotAvailable", fn, u"a"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { m->SetState(1); }), {{"Vexel::wrongParam", fn, u"a"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { m->SetState(7); }), {{"Vexel::wrongParam", fn, u"a", u"7"}}));
    ExProperty out(u"Matcher", 1, 0);
    EXPECT_TRUE(HasFrames(Raised([&] { m->Save(out, true, false); }),
                          {{"Vexel::operationNotAvailable", "Zorvane::Vexel::ML::DocMatcher::Save", u"a"}}));
    DocMatcher::Train({m});
    m->SetState(2);
    EXPECT_TRUE(m->GetDatas().empty());
    EXPECT_FALSE(m->GetSensors().empty());
    EXPECT_TRUE(HasFrames(Raised([&] { m->SetState(0); }), {{"Vexel::operationNotAvailable", fn, u"a"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { m->Train(std::vector<const DocMatcher::Data*>{}, nullptr); }),
                          {{"Vexel::operationNotAvailable", kTrain, u"a"}}));
    // The base class raises this, as DocMatcher::Save calls it before writing anything of its own.
    DocMatcher nameless;
    EXPECT_TRUE(HasFrames(Raised([&] { nameless.Save(out, false, false); }),
                          {{"Vexel::inconsistency", "Zorvane::Vexel::ML::Matcher::Save"}}));
}

// Saved and read back through the property tree: the same matcher.
void ExpectSame(const DocMatcher& a, const DocMatcher& b)
{
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetState(), b.GetState());
    EXPECT_EQ(a.GetSensorTypeMask(), b.GetSensorTypeMask());
    // Asserted before the loop, which indexes both lists by the same i; the same goes for the
    // sensors below.
    ASSERT_EQ(a.GetDatas().size(), b.GetDatas().size());
    for (std::size_t i = 0; i < a.GetDatas().size(); ++i) {
        const auto& x = a.GetDatas()[i];
        const auto& y = b.GetDatas()[i];
        EXPECT_EQ(x.Title, y.Title);
        EXPECT_EQ(x.Producer, y.Producer);
        EXPECT_EQ(x.PagesNum, y.PagesNum);
        EXPECT_EQ(x.FirstPageContent.Sentences, y.FirstPageContent.Sentences);
    }
    ASSERT_EQ(a.GetSensors().size(), b.GetSensors().size());
    for (std::size_t i = 0; i < a.GetSensors().size(); ++i) {
        EXPECT_TRUE(a.GetSensors()[i]->IsEqual(*b.GetSensors()[i]) || a.GetSensors()[i]->Name == u"Metadata.Author");
        EXPECT_EQ(a.GetSensors()[i]->Weight, b.GetSensors()[i]->Weight);
    }
}

// Writes a node as XML, its own text before its children, and calls itself for each of these.
// Escaping < and & is enough for text between tags, and going byte by byte works for UTF-8, since
// the bytes of longer characters are all 0x80 or above.
std::string DocMatcherXml(const ExProperty& node)
{
    std::string name, value;
    Quelm::U16ToU8(node.Name, name);
    Quelm::U16ToU8(node.Value, value);
    std::string out = "<" + name + ">";
    for (char c : value)
        out += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    for (const ExProperty& sub : node.Subs)
        out += DocMatcherXml(sub);
    return out + "</" + name + ">";
}

TEST_F(DocMatcherTest, SaveAndLoadAgree)
{
    const std::string content = "<FirstPageContent>" +
                                Fx::Content("<Content.Sentence>" + Fx::Run(u"Invoice", 50, 100) + "</Content.Sentence>") +
                                "</FirstPageContent>";
    // The second sample has a producer and a page count but no first page, so Save has to leave
    // FirstPageContent out for it to load again.
    const std::string section =
        Fx::DocSection("a", Fx::DocSample("Invoice: 2023", 2, content) +
                                "<Data><Type>MetadataAndFirstPageContent</Type><Metadata.Producer>p</Metadata.Producer>"
                                "<Metadata.PagesNum>4</Metadata.PagesNum></Data>");
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        auto m = Loaded(section);
        ExProperty out(u"Matcher", 1, 0);
        m->Save(out, false, full);
        std::shared_ptr<DocMatcher> back;
        try {
            // Goes through text, not the tree in memory, so number and string conversions are
            // covered in both directions.
            back = Loaded(DocMatcherXml(out));
        } catch (const Quelm::Errors& e) {
            FAIL() << Vexel::Testing::Describe(e) << DocMatcherXml(out);
        }
        ExpectSame(*m, *back);

        auto other = Loaded(Fx::DocSection("b", Fx::DocSample("Report", 5)));
        DocMatcher::Train({m, other});
        ExProperty finalized(u"Matcher", 1, 0);
        m->Save(finalized, true, full);
        const ExProperty* sensors = finalized.FindSub(u"Sensors");
        ASSERT_NE(sensors, nullptr);
        // Zero weights are left out.
        std::size_t nonZero = 0;
        for (const auto& s : m->GetSensors())
            nonZero += s->Weight != 0;
        EXPECT_EQ(sensors->Subs.size(), nonZero);
        auto loaded = Loaded(DocMatcherXml(finalized));
        EXPECT_EQ(loaded->GetState(), Matcher::finalized);
        ASSERT_EQ(loaded->GetSensors().size(), nonZero);
        // Pairs by position, which works because training sorted the weights largest first: of
        // 0.3, 0.2 and 0 the first two are saved. A negative weight would sort behind the zeros
        // and break the match.
        for (std::size_t i = 0; i < nonZero; ++i) {
            EXPECT_TRUE(loaded->GetSensors()[i]->IsEqual(*m->GetSensors()[i]));
            // Weights are stored with 15 significant digits.
            EXPECT_DOUBLE_EQ(loaded->GetSensors()[i]->Weight, m->GetSensors()[i]->Weight);
        }
        // Empty strings stay out unless full.
        EXPECT_EQ(out.Subs[4].FindSub(u"Metadata.Author") != nullptr, full);
    }
}

TEST_F(DocMatcherTest, SameWeightsAtEveryThreadCountAndEvaluation)
{
    const std::string content = [] {
        std::string items;
        for (int i = 0; i < 30; ++i)
            items += "<Content.Sentence>" + Fx::Run(i % 3 ? u"Total" : u"Sum", 50 + i, 100 + 7 * i) + "</Content.Sentence>";
        return "<FirstPageContent>" + Fx::Content(items) + "</FirstPageContent>";
    }();
    std::vector<std::string> fixture;
    for (int m = 0; m < 6; ++m) {
        std::string samples;
        // Even matchers use Report, odd ones Invoice, page counts go from 1 to 3, and one sample
        // in four has content. The third sample of a and the first of c are both Report with 3
        // pages and no content, which is why the six cannot be trained together.
        for (int s = 0; s < 4; ++s)
            samples += Fx::DocSample(m % 2 ? "Invoice" : "Report", 1 + (m + s) % 3, s == m % 4 ? content : "");
        fixture.push_back(Fx::DocSection(std::string(1, char('a' + m)), samples));
    }
    const std::vector<std::vector<std::string>> fixtures{
        fixture, {fixture[0], fixture[1]}, {Fx::DocSection("x", Fx::DocSample("t", 1)), Fx::DocSection("y", Fx::DocSample("t", 1))}};
    // The pair a and b differs by title and trains; x and y share one sample and fail.
    const bool fails[] = {true, false, true};
    for (std::size_t n = 0; n < fixtures.size(); ++n) {
        const auto& f = fixtures[n];
        bool failed = false;
        SetTrainingThreads(1);
        const auto expected = Run(f, failed);
        const bool expectedFailed = failed;
        EXPECT_EQ(failed, fails[n]);
        if (!failed) {
            // A failed run yields empty rows, so this makes sure that the one that trains has
            // weights to compare.
            EXPECT_FALSE(expected[0].empty());
        }
        // Eight threads run three times, since the schedule may differ from run to run.
        for (int threads : {1, 2, 8, 8, 8}) {
            for (Evaluation e : {Evaluation::cached, Evaluation::plain}) {
                SetTrainingThreads(threads);
                SetEvaluation(e);
                // Doubles are compared exactly: neither the team size nor the evaluation may
                // change the order of a sum.
                EXPECT_EQ(Run(f, failed), expected) << threads;
                EXPECT_EQ(failed, expectedFailed);
            }
        }
    }
}

} // namespace
} // namespace Zorvane::Vexel::ML
