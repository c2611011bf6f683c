/*
 * Feeds small XML files, put together from string pieces, to Template::Load and checks either the
 * records that come out or the exact error frames. A fixture writes each string to a file; for
 * input that must fail it also checks that the template ends up empty. From single option sets and
 * one-line errors the tests go on to matcher states, a spreadsheet written out and read again, the
 * load time of a very long file, and random damage to a full one.
 */
#include "vexel/options/Template.h"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <random>
#include <string>

#include "quelm/Text.h"
#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Trees.h"
#include "vexel/ml/Matchers.h"
#include "vexel/ml/testing/Sections.h"
#include "vexel/options/Options.h"
#include "vexel/templates/Spreadsheet.h"
#include "vexel/templates/columns/TableStructure.h"
#include "vexel/templates/pages/PageGroup.h"
#include "vexel/templates/pages/Section.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

// gtest builds a new fixture object for each test, so trees_ and the files made through it are not
// shared between tests.
class TemplateTest : public Quelm::Testing::QuelmInit {
protected:
    // Loads the text into a fresh template, checks that the failure left the default kind and
    // empty lists, and hands the frames back for the caller to compare. The checks are EXPECT
    // because gtest's ASSERT macros return without a value, which does not compile in a function
    // that returns Errors.
    Quelm::Errors LoadFails(const std::string& xml)
    {
        Template t;
        const Quelm::Errors e = Raised([&] { t.Load(trees_.File(xml)); });
        EXPECT_EQ(t.GetKind(), Template::v10_0);
        EXPECT_TRUE(t.GetOptionSets().empty());
        EXPECT_TRUE(t.GetSpreadsheets().empty());
        EXPECT_TRUE(t.GetDocMatchers().empty());
        return e;
    }
    Testing::Trees trees_;
};

// Neither argument is escaped: the body must already be markup, and the version goes in as given,
// so that a test can pass near misses such as "10" or " 10.0".
std::string Vexel(const std::string& body, const std::string& version = "10.0")
{
    return "<Vexel Version=\"" + version + "\">" + body + "</Vexel>";
}

const char* const kLoad = "Zorvane::Vexel::Template::Load";

// The section is marked finalized, so it needs no samples. Its one sensor is stored as "0.5:3";
// the part before the colon is the weight that a later test reads back as 0.5.
std::string FinalizedDoc(const std::string& name)
{
    return "<Matcher><Type>Doc</Type><Name>" + name +
           "</Name><IsFinalized>true</IsFinalized><Sensors><Metadata.PagesNum>0.5:3</Metadata.PagesNum></Sensors></Matcher>";
}

// A spreadsheet with one untrained table matcher and a structure of its name.
std::string SheetWithMatcher(const std::string& tableSection)
{
    return "<Spreadsheet><Name>S</Name><TS><Name>M</Name><Col/></TS>" + tableSection + "</Spreadsheet>";
}

// A set without a Name is found under the empty string, and lookup respects case: "X" is there,
// "x" is not. The unknown element Other is passed over, while TRUE in capitals counts as true.
TEST_F(TemplateTest, OptionSetsByName)
{
    Template t;
    EXPECT_EQ(t.Load(trees_.File(Vexel("<Options><ImageSPI>300</ImageSPI></Options><Options><Name>X</Name></Options>"
                                       "<Other>ignored</Other><MatchMissingToDefault>TRUE</MatchMissingToDefault>"))),
              Template::v10_0);
    ASSERT_EQ(t.GetOptionSets().size(), 2u);
    EXPECT_TRUE(t.HasOptions(u""));
    EXPECT_TRUE(t.HasOptions(u"X"));
    EXPECT_FALSE(t.HasOptions(u"x"));
    EXPECT_EQ(t.GetOptions(u"").GetImageSPI(), 300u);
    EXPECT_TRUE(t.GetMatchMissingToDefault());
    EXPECT_TRUE(HasFrames(Raised([&] { t.GetOptions(u"Y"); }),
                          {{"Vexel::itemNotFound", "Zorvane::Vexel::Template::GetOptions", u"Y"}}));
    // Loading into a template already in use replaces its sets: the unnamed one from the first
    // file is gone afterwards.
    t.Load(trees_.File(Vexel("<Options><Name>only</Name></Options>")));
    EXPECT_FALSE(t.HasOptions(u""));
    t.Clear();
    EXPECT_TRUE(t.GetOptionSets().empty());
    // One set is loaded first so that the failure below has something to clear. "<Vexel" is not
    // well-formed XML; "<Other/>" parses but has the wrong root.
    t.Load(trees_.File(Vexel("<Options/>")));
    for (const char* bad : {"<Vexel", "<Other/>"}) {
        Raised([&] { t.Load(trees_.File(bad)); });
        EXPECT_TRUE(t.GetOptionSets().empty());
    }
}

// Each case pairs a whole file with the full list of frames it must raise, innermost first. For
// the unknown key Foo, the frame that names the key comes before the plain one that Options::Load
// adds around it.
TEST_F(TemplateTest, FrameLists)
{
    struct Case {
        std::string xml;
        std::vector<Frame> frames;
    };
    const Frame optionsLoad{"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load"};
    // The version is compared as text, so "10", "10.00" and " 10.0" all fail, and a namespace
    // prefix counts as part of the root's name. Two unnamed option sets clash just as two matchers
    // named "a" do. Version "9.0" fails in another loader, as its frame shows.
    const Case cases[] = {
        {Vexel("<Options/><Options/>"), {{"Vexel::wrongParam", "Zorvane::Vexel::CheckArrays", u"2", u"1", u"0"}}},
        {Vexel("", "10"), {{"Vexel::wrongFormat", kLoad, u"10"}}},
        {Vexel("", "10.00"), {{"Vexel::wrongFormat", kLoad, u"10.00"}}},
        {Vexel("", " 10.0"), {{"Vexel::wrongFormat", kLoad, u" 10.0"}}},
        {"<Vexel/>", {{"Vexel::wrongFormat", kLoad}}},
        {"<vexel Version=\"10.0\"/>", {{"Vexel::wrongFormat", kLoad, u"vexel"}}},
        {"<p:Vexel xmlns:p=\"urn:x\" p:Version=\"10.0\"/>", {{"Vexel::wrongFormat", kLoad, u"p:Vexel"}}},
        {Vexel("<Options/><Scripts/>"), {{"Vexel::notImplemented", kLoad}}},
        {Vexel("<Matcher><Name>a</Name></Matcher>"), {{"Vexel::wrongFormat", kLoad}}},
        {Vexel("<Matcher><Type>Table</Type></Matcher>"), {{"Vexel::wrongFormat", kLoad, u"Table"}}},
        {Vexel(FinalizedDoc("a") + ML::Testing::DocSection("b", ML::Testing::DocSample("t", 1))),
         {{"Vexel::wrongFormat", kLoad}}},
        {Vexel(FinalizedDoc("a") + FinalizedDoc("a")),
         {{"Vexel::wrongParam", "Zorvane::Vexel::CheckArrays", u"2", u"1", u"0", u"a"}}},
        {Vexel("<MatchMissingToDefault>yes</MatchMissingToDefault>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"yes"}}},
        {Vexel("<MatchMissingToDefault>1</MatchMissingToDefault><MatchMissingToDefault>1</MatchMissingToDefault>"),
         {{"Vexel::operationNotAvailable", "Zorvane::Vexel::Property::GetSub", u"MatchMissingToDefault"}}},
        {Vexel("<Options><Foo/></Options>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load", u"Foo"}, optionsLoad}},
        {Vexel("<Spreadsheet><Name>S</Name></Spreadsheet>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::Spreadsheet::Load"}}},
        {"<Other/>", {{"Vexel::wrongFormat", kLoad, u"Other"}}},
        {"<Template><Options/><Options/></Template>",
         {{"Vexel::operationNotAvailable", "Zorvane::Vexel::Property::GetSub", u"Options"}}},
        {Vexel("<Options><Name>n</Name></Options>", "9.0"),
         {{"Vexel::operationNotAvailable", "Zorvane::Vexel::G9::Template::Load"}}},
    };
    for (const Case& c : cases) {
        // All cases share one check, so the trace adds the XML to a failure message to tell which
        // case broke.
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(LoadFails(c.xml), c.frames));
    }
    Template t;
    // A root built by hand reaches the overload with a second argument. 7 is refused and reported
    // as data; 4 gets further and fails first on the absent Version, without data, then on "8.0",
    // which the frame repeats.
    Property root;
    root.Name = u"Vexel";
    EXPECT_TRUE(HasFrames(Raised([&] { t.Load(root, 7); }), {{"Vexel::wrongFormat", kLoad, u"7"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { t.Load(root, 4); }), {{"Vexel::wrongFormat", kLoad}}));
    root.Attributes.push_back({u"Version", u"8.0"});
    EXPECT_TRUE(HasFrames(Raised([&] { t.Load(root, 4); }), {{"Vexel::wrongFormat", kLoad, u"8.0"}}));
}

// Loading trains the matchers that come with samples and leaves finalized ones alone. The four
// loads cover all untrained, all finalized, a mixture, and samples that cannot be told apart.
TEST_F(TemplateTest, MatchersTrainedOnlyWhenUntrained)
{
    namespace Fx = ML::Testing;
    const std::string table = Fx::TableSection("M", Fx::BandSample(100) + Fx::BandSample(300));
    Template t;
    t.Load(trees_.File(Vexel(Fx::DocSection("a", Fx::DocSample("Invoice", 2)) +
                             Fx::DocSection("b", Fx::DocSample("Report", 5) + Fx::DocSample("Report", 6)) +
                             SheetWithMatcher(table))));
    // ASSERT ends the test when a count is wrong, which keeps the indexing further down from
    // reading past the end of a list.
    ASSERT_EQ(t.GetDocMatchers().size(), 2u);
    for (const auto& m : t.GetDocMatchers()) {
        EXPECT_EQ(m->GetState(), ML::Matcher::trained);
        EXPECT_FALSE(m->GetSensors().empty());
    }
    ASSERT_EQ(t.GetSpreadsheets().size(), 1u);
    ASSERT_EQ(t.GetSpreadsheets()[0]->GetMatchers().size(), 1u);
    EXPECT_EQ(t.GetSpreadsheets()[0]->GetMatchers()[0]->GetState(), ML::Matcher::trained);

    // Finalized sections load as they are stored, without training.
    t.Load(trees_.File(Vexel(FinalizedDoc("a") + FinalizedDoc("b") + SheetWithMatcher(Fx::FinalizedTableSection("M")))));
    ASSERT_EQ(t.GetDocMatchers().size(), 2u);
    EXPECT_EQ(t.GetDocMatchers()[1]->GetState(), ML::Matcher::finalized);
    ASSERT_EQ(t.GetDocMatchers()[1]->GetSensors().size(), 1u);
    // 0.5 has an exact binary form, so the weight can be compared with plain equality.
    EXPECT_EQ(t.GetDocMatchers()[1]->GetSensors()[0]->Weight, 0.5);
    EXPECT_EQ(t.GetSpreadsheets()[0]->GetMatchers()[0]->GetState(), ML::Matcher::finalized);

    // Mixed states fail before any training.
    LoadFails(Vexel(Fx::DocSection("a", Fx::DocSample("t", 1)) + FinalizedDoc("b")));

    // The same samples in both: neither can learn them; the chain ends in
    // the trainer's frame for one of the two.
    const std::string same = Fx::DocSample("Invoice", 2);
    // The table section is the one that trained without trouble in the first load, so the error
    // has to come from the two document matchers.
    const Quelm::Errors e = LoadFails(Vexel(Fx::DocSection("a", same) + Fx::DocSection("b", same) +
                                            SheetWithMatcher(table)));
    ASSERT_EQ(e.size(), 2u);
    // Which of the two fails is left open. The name is taken from the first frame, checked to be
    // one of the pair, and then required in both frames.
    const Quelm::WString name = e[0].Data1;
    EXPECT_TRUE(name == u"a" || name == u"b");
    EXPECT_TRUE(HasFrames(e, {{"Vexel::mlCannotTrain", "Zorvane::Vexel::ML::DocMatcher::Train", name},
                              {"Vexel::mlCannotTrain", "Zorvane::Vexel::ML::DocMatcher::Train", name}}));
    EXPECT_TRUE(e.IsLastName("Vexel::mlCannotTrain"));
}

// Saved without defaults, written as XML and read again: the same records,
// except that an open last page comes back as the 32-bit limit.
void WriteXml(const ExProperty& node, std::string& out)
{
    std::string name;
    Quelm::U16ToU8(node.Name, name);
    out += "<" + name + ">";
    std::string value;
    Quelm::U16ToU8(node.Value, value);
    // In element text only < and & must be escaped, so the name <b> is written as &lt;b>. Going
    // byte by byte works because UTF-8 never uses ASCII bytes inside a longer character.
    for (char c : value) {
        if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    for (const ExProperty& sub : node.Subs)
        WriteXml(sub, out);
    out += "</" + name + ">";
}

// Only the page groups are written by the code under test; the spreadsheet element and its name
// are added by hand. As default values are left out of the text, equal records also show that the
// reader puts those defaults back.
TEST_F(TemplateTest, SpreadsheetRoundTrip)
{
    // The values are varied on purpose of coverage: fractions, an exponent in -1e-7, escaped
    // markup in a name, enum words, a rectangle without Y2, and one table that refers to its
    // structure by name.
    const std::string sheet =
        "<Spreadsheet><Name>S</Name>"
        "<PageGroup><PageRange>2-9</PageRange><IsElastic>true</IsElastic>"
        "<PageRangeProps><UseHeader>1</UseHeader><HeaderPos>0.1</HeaderPos><SplitMode>always</SplitMode></PageRangeProps>"
        "<Table><TS><Col/><Col><X1>30.25</X1><Type>text</Type><Name>&lt;b&gt;</Name></Col>"
        "<HLsCalcParams><Mode>keyCol</Mode><KeyColNo>1</KeyColNo><Shift>2</Shift></HLsCalcParams>"
        "<HeaderOffset>5</HeaderOffset><HeaderMode>cutMain</HeaderMode><FooterOffset>-1e-7</FooterOffset>"
        "<SplitMode>ifMoreThan2Spaces</SplitMode><IsLocked>1</IsLocked></TS>"
        "<Rect><Y1>10</Y1><Y2>99.5</Y2></Rect><Y2IsACutOff>1</Y2IsACutOff></Table>"
        "<Table><TSName>named</TSName><Rect><Y1>200</Y1></Rect></Table></PageGroup>"
        "<PageGroup><PageRange>10-4294967295</PageRange></PageGroup></Spreadsheet>";
    Template first;
    first.Load(trees_.File(Vexel(sheet)));
    // at(0) throws if no spreadsheet was loaded, which gtest reports as a failure. The reference
    // points into the template, so first has to outlive it.
    const Spreadsheet& s1 = *first.GetSpreadsheets().at(0);
    std::string written = "<Spreadsheet><Name>S</Name>";
    for (const auto& group : s1.GetPageGroups()) {
        ExProperty node(u"PageGroup", 1, 0);
        // PropToStr fills the node it is given, so each group gets a new one; false leaves out the
        // values that equal their defaults.
        group->PropToStr(node, false);
        WriteXml(node, written);
    }
    written += "</Spreadsheet>";
    Template second;
    second.Load(trees_.File(Vexel(written)));
    const Spreadsheet& s2 = *second.GetSpreadsheets().at(0);
    ASSERT_EQ(s1.GetPageGroups().size(), s2.GetPageGroups().size());
    for (std::size_t i = 0; i < s1.GetPageGroups().size(); ++i) {
        const PageGroup& a = *s1.GetPageGroups()[i];
        const PageGroup& b = *s2.GetPageGroups()[i];
        EXPECT_EQ(a.GetFirstPage(), b.GetFirstPage());
        EXPECT_EQ(a.GetLastPage(), b.GetLastPage());
        EXPECT_EQ(a.GetPageRangeProps(), b.GetPageRangeProps());
        EXPECT_EQ(a.GetIsElastic(), b.GetIsElastic());
        ASSERT_EQ(a.GetSections().size(), b.GetSections().size());
        for (std::size_t j = 0; j < a.GetSections().size(); ++j) {
            // The pointers are followed before comparing: the two templates hold separate objects,
            // so only their contents can be equal.
            EXPECT_TRUE(*a.GetSections()[j]->GetTableStructure() == *b.GetSections()[j]->GetTableStructure());
            EXPECT_EQ(a.GetSections()[j]->GetRect(), b.GetSections()[j]->GetRect());
            EXPECT_EQ(a.GetSections()[j]->GetTSName(), b.GetSections()[j]->GetTSName());
            EXPECT_EQ(a.GetSections()[j]->GetY2IsACutOff(), b.GetSections()[j]->GetY2IsACutOff());
        }
    }
    // The file says 4294967295, which is 2^32 - 1, and the first load already turns it into 2^31 -
    // 1. That is why the loop above finds the same last page on both sides.
    EXPECT_EQ(s1.GetPageGroups()[1]->GetLastPage(), 2147483647u);
}

// The names must all differ, since two sets with the same name are refused. Comparing each pair
// would take 200000 * 199999 / 2, about 20 billion, comparisons.
TEST_F(TemplateTest, ManyOptionSetsLoadQuickly)
{
    std::string xml = "<Vexel Version=\"10.0\">";
    for (int i = 0; i < 200000; ++i)
        xml += "<Options><Name>set " + std::to_string(i) + "</Name><ImageSPI>300</ImageSPI></Options>";
    xml += "</Vexel>";
    const Quelm::WString path = trees_.File(xml);
    // CPU time of this thread: other work on the machine does not count. A
    // scan over all pairs of names would take minutes here.
    const auto cpuSeconds = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec + ts.tv_nsec * 1e-9;
    };
    // The text is built and the file written before the clock is read, so the time covers the load
    // and not the preparation.
    const double start = cpuSeconds();
    Template t;
    t.Load(path);
    EXPECT_EQ(t.GetOptionSets().size(), 200000u);
    EXPECT_LT(cpuSeconds() - start, 40.0);
}

} // namespace
} // namespace Zorvane::Vexel

namespace Zorvane::Vexel {
namespace {

// Seeded byte mutations of a full template: every outcome is a load or a
// list of error frames, never a crash or another exception.
TEST_F(TemplateTest, MutatedFilesEndInErrorFrames)
{
    // The seed reaches many readers at once: nested option records, page groups, inline and named
    // table structures, and matchers. Both matchers are finalized, so the thousand loads spend no
    // time on training.
    const std::string seed = Vexel(
        "<MatchMissingToDefault>false</MatchMissingToDefault>"
        "<Options><Name>a</Name><ImageSPI>300</ImageSPI><DX1Basic>-2.5</DX1Basic><PageMargins>useCustom</PageMargins>"
        "<OCR><Mode>enabled</Mode><SelectedLanguages>eng,fre</SelectedLanguages></OCR><R2V><InputSPI>600</InputSPI></R2V>"
        "<Spreadsheet><UseVGTables>disabled</UseVGTables></Spreadsheet><XML><ConvertImages>0</ConvertImages></XML>"
        "<DSVDelimiter>;</DSVDelimiter><DefPageRangePropForRange><x/></DefPageRangePropForRange></Options>"
        "<Options/>"
        "<Spreadsheet><Name>S</Name><PageGroup><PageRange>1-3</PageRange>"
        "<PageRangeProps><UseHeader>1</UseHeader><SplitMode>always</SplitMode></PageRangeProps>"
        "<Table><TS><Col/><Col><X1>20</X1></Col><HLsCalcParams><Mode>keyCol</Mode><KeyColNo>1</KeyColNo></HLsCalcParams>"
        "</TS><Rect><Y1>0</Y1></Rect></Table><Table><TSName>T</TSName><Rect><Y1>50</Y1><Y2>90</Y2></Rect></Table>"
        "</PageGroup><TS><Name>T</Name><Col/></TS>" +
        ML::Testing::FinalizedTableSection("M") + "</Spreadsheet>" + FinalizedDoc("d"));
    // These are characters with a role in markup, numbers or page ranges. sizeof counts the
    // closing null as well, hence the - 1 where one is picked.
    const char interesting[] = "<>/&;\"'= \n\t-.019eEaxTS:#";
    // The fixed seed makes a given build go through the same files on every run, so a failing
    // mutation number can be reproduced.
    std::mt19937 random(25);
    int loaded = 0;
    for (int i = 0; i < 1000; ++i) {
        std::string bytes = seed;
        const int edits = 1 + static_cast<int>(random() % 4);
        // The test for empty comes before the modulo by bytes.size(), which would otherwise divide
        // by zero.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = interesting[random() % (sizeof interesting - 1)]; break;
            case 1: bytes[at] = static_cast<char>(random()); break;
            // erase stops at the end of the string: with 3 bytes left and a count of 16, it
            // removes 3.
            case 2: bytes.erase(at, 1 + random() % 16); break;
            // Copies a slice of up to 32 bytes to another place, which can double tags or
            // attributes. substr returns a string of its own, so inserting into its source does
            // not disturb it.
            default: bytes.insert(at, bytes.substr(random() % bytes.size(), 1 + random() % 32)); break;
            }
        }
        Template t;
        try {
            t.Load(trees_.File(bytes, "mutated.xml"));
            ++loaded;
        } catch (const Quelm::Errors& e) {
            ASSERT_FALSE(e.empty());
            for (const Quelm::Error& f : e) {
                EXPECT_FALSE(f.Code.empty());
                // Each frame must name a function of this program, so an error that carries only a
                // library's frame would fail here.
                EXPECT_NE(std::string(f.Function).find("Zorvane::"), std::string::npos);
            }
            EXPECT_TRUE(t.GetOptionSets().empty());
        } catch (...) {
            // ADD_FAILURE records the mutation number and lets the loop go on to the rest.
            ADD_FAILURE() << "mutation " << i << " raised something other than Quelm::Errors";
        }
    }
    // Both outcomes must occur. If no file loaded, the seed itself might be broken; if all did,
    // the error path was never taken.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, 1000);
}

} // namespace
} // namespace Zorvane::Vexel
