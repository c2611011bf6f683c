/*
 * Checks pages, page tree nodes, resource dictionaries and the two tree walks against small
 * documents built in memory. Most cases parse a dictionary, build the typed object and compare its
 * saved text with the expected text in canonical form, so reading and writing are tested together.
 * Other tests count how often the document looked at an object, to pin down when annotations are
 * tested, or expect an error with a given code and raising function. The tree tests use loops,
 * shared nodes and very long chains, where a walk without its bounds would not end in reasonable
 * time.
 */
#include "folian/adp/structure/Dictionary_Page.h"

#include <cfloat>

#include <gtest/gtest.h>

#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/structure/Dictionary_Separation.h"
#include "folian/adp/structure/Dictionary_BoxColorInformation.h"
#include "folian/adp/structure/Dictionary_Viewport.h"
#include "folian/adp/structure/Dictionary_Transition.h"
#include "folian/adp/structure/Dictionary_NavigationNode.h"
#include "folian/adp/structure/PrivateApplicationData.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/RoundTrip.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::OpenWith;
using Testing::Parse;
using Testing::Canon;
using Testing::Code;
using Testing::Ref;
using Testing::RoundTrip;

// 3 a page, 4 a node, 5 a content stream, 6 an array of contents, 7 a
// number, 8 a widget, 9 a link annotation, 10 a resource dictionary.
std::unique_ptr<Document> PagesFile()
{
    // Objects 3 and 4 refer to each other as page and parent. Numbers such as 40 and 99 are left
    // undefined, so tests can use them as references that lead nowhere.
    return OpenWith({{3, "<< /Type /Page /Parent 4 0 R >>"},
                     {4, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                     {5, "stream:q Q"},
                     {6, "[5 0 R 5 0 R]"},
                     {7, "12"},
                     {8, "<< /Subtype /Widget /Rect [0 0 1 1] >>"},
                     {9, "<< /Subtype /Link /Rect [0 0 1 1] >>"},
                     {10, "<< /Font << >> >>"}});
}

TEST(PageTreeNode, ClassificationAndKids)
{
    auto doc = PagesFile();
    Document* d = doc.get();
    const char* node = "Zorvane::Folian::ADP::Dictionary_PageTreeNode::Dictionary_PageTreeNode";
    // "Page" with non-empty direct Kids is a node; with empty Kids it is not.
    EXPECT_EQ(RoundTrip<Dictionary_PageTreeNode>(d, "<< /Type /Page /Kids [3 0 R] /Count 1 >>"),
              Canon("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"));
    // The constructor raises with the number 58, yet this passes with 0, so a 0 as last argument
    // leaves the number unchecked. The tests that pass 142 do check it.
    EXPECT_TRUE(RaisesFrame([&] { Dictionary_PageTreeNode(d, Parse("<< /Type /Page /Kids [] /Count 0 >>")); },
                            "Folian::ERR_INCONSISTENCY", node, 0));
    // The misspelling is repaired and not written back.
    EXPECT_EQ(RoundTrip<Dictionary_PageTreeNode>(d, "<< /Types /Pages /Kids [] /Count 0 >>"),
              Canon("<< /Type /Pages /Kids [] /Count 0 >>"));
    // Kids that are neither: an unreadable reference, a number, a stream.
    const Dictionary_PageTreeNode mixed(d, Parse("<< /Type /Pages /Kids [3 0 R 40 0 R 7 0 R 5 0 R 4 0 R << /Type "
                                                 "/Page >>] /Count 1 /Rotate 45 >>"));
    // Six elements give six items: an element that fits neither kind still takes its slot, so the
    // indexes below match positions in the array.
    ASSERT_EQ(mixed.Kids.items.size(), 6u);
    // In each item, first is the node handle and second the page handle. Item 0 is page 3, so
    // second is set.
    EXPECT_TRUE(mixed.Kids.items[0].second.IsSet());
    // 40 0 R has no object behind it. That does not fail the node; it just leaves both halves
    // unset.
    EXPECT_FALSE(mixed.Kids.items[1].first.IsSet() || mixed.Kids.items[1].second.IsSet());
    EXPECT_TRUE(mixed.Kids.items[4].first.IsSet());
    // The unusable kids at 1, 2 and 3 come back as null, the direct page stays direct, and Count
    // stays 1 although there are six items, since saving does not recount. Rotate 45 passes
    // through unchanged.
    EXPECT_EQ(Dump(mixed.SaveSerialize()),
              Canon("<< /Type /Pages /Kids [3 0 R null null null 4 0 R << /Type /Page >>] /Count 1 /Rotate 45 >>"));
    // Kids through a reference to an array; not an array at all.
    EXPECT_EQ(Dictionary_PageTreeNode(d, Parse("<< /Type /Pages /Kids 6 0 R /Count 2 >>")).Kids.items.size(), 2u);
    // Here 7 is the number itself, not a reference to object 7. Kids that are no array raise,
    // unlike a single bad element inside an array.
    EXPECT_EQ(Code([&] { Dictionary_PageTreeNode(d, Parse("<< /Type /Pages /Kids 7 /Count 0 >>")); }),
              "Folian::ERR_PDF_SYNTAX");
    // Required keys and the strict count.
    const struct {
        // text is the dictionary to parse; code is the error its construction must raise.
        const char* text;
        const char* code;
    } cases[] = {
        {"<< /Type /Pages /Count 0 >>", "Folian::ERR_PDF_OBJECT_DAMAGED"},
        {"<< /Type /Pages /Kids [] >>", "Folian::ERR_PDF_OBJECT_DAMAGED"},
        {"<< /Type /Pages /Kids [] /Count -1 >>", "Folian::ERR_OUT_OF_RANGE"},
        {"<< /Type /Pages /Kids [] /Count /N >>", "Folian::ERR_PDF_SYNTAX"},
        {"<< /Type /Page /Contents 5 0 R >>", "Folian::ERR_INCONSISTENCY"},
        {"[1]", "Folian::ERR_PDF_SYNTAX"},
    };
    // The first two rows lack a required key and give the damaged-object error. The next two have
    // a Count that is present but unusable, and the codes differ: -1 is out of range, a name is a
    // syntax error. The last two fail earlier, one for being classified as a page and one for not
    // being a dictionary.
    for (const auto& c : cases)
        EXPECT_EQ(Code([&] { Dictionary_PageTreeNode(d, Parse(c.text)); }), c.code) << c.text;
    // A kid that is both a node and a page cannot be told apart; none of
    // the classifications gives both, so the factories stay exclusive.
    EXPECT_FALSE(SwapablePtr<Dictionary_PageTreeNode>(d, Ref(3), true).IsSet());
    EXPECT_TRUE(SwapablePtr<Dictionary_Page>(d, Ref(3), true).IsSet());
}

TEST(Page, MembersAndWriteBack)
{
    auto doc = PagesFile();
    Document* d = doc.get();
    // Contents in its two forms, and a direct dictionary that is neither.
    const Dictionary_Page stream(d, Parse("<< /Type /Page /Contents 5 0 R >>"));
    // A reference to a stream fills Contents and leaves the array form unset, so callers have to
    // look at both members.
    EXPECT_TRUE(stream.Contents.IsSet());
    EXPECT_FALSE(stream.ContentsArray.IsSet());
    const Dictionary_Page array(d, Parse("<< /Type /Page /Contents [5 0 R 5 0 R] >>"));
    // The same key holding a direct array fills the other member.
    EXPECT_FALSE(array.Contents.IsSet());
    ASSERT_TRUE(array.ContentsArray.IsSet());
    // Object 6 is an array behind a reference, so being a reference does not by itself select the
    // stream form; the target does.
    const Dictionary_Page arrayRef(d, Parse("<< /Type /Page /Contents 6 0 R >>"));
    EXPECT_FALSE(arrayRef.Contents.IsSet());
    EXPECT_TRUE(arrayRef.ContentsArray.IsSet());
    // A direct dictionary is neither form. The page is still built, and the key is missing from
    // the saved text.
    EXPECT_EQ(RoundTrip<Dictionary_Page>(d, "<< /Type /Page /Contents << /A 1 >> >>"), Canon("<< /Type /Page >>"));
    EXPECT_EQ(RoundTrip<Dictionary_Page>(d, "<< /Type /Page /Contents 6 0 R >>"),
              Canon("<< /Type /Page /Contents 6 0 R >>"));

    // Each row gives a page as read and as saved. Where the two differ, the row shows a default
    // left out, a value dropped or a spelling put in order.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<< /Type /Page /UserUnit 2.5 >>", "<< /Type /Page /UserUnit 2.5 >>"},
        {"<< /Type /Page /UserUnit 1 >>", "<< /Type /Page >>"},
        {"<< /Type /Page /UserUnit 1.000000000000000001 >>", "<< /Type /Page >>"},
        {"<< /Type /Page /UserUnit 0.99999999999 >>", "<< /Type /Page >>"},
        {"<< /Type /Page /UserUnit /Big >>", "<< /Type /Page >>"},
        {"<< /Type /Page /Rotate 45 /Tabs /Q >>", "<< /Type /Page /Rotate 45 /Tabs /Q >>"},
        {"<< /Type /Pages /Contents 5 0 R >>", "<< /Type /Page /Contents 5 0 R >>"},
        {"<< /Type /Page /VP [<< /Type /Viewport >> 5] >>", "<< /Type /Page /VP [<< /Type /Viewport >> null] >>"},
        {"<< /Zed 1 /MediaBox [10 10 0 0] /Type /Page >>", "<< /Type /Page /MediaBox [0 0 10 10] >>"},
        {"<< /Type /Page /Group << /S /Transparency >> /Rotate 90 >>",
         "<< /Type /Page /Rotate 90 /Group << /Type /Group /S /Transparency >> >>"},
        {"<< /Type /Page /Group 5 0 R >>", "<< /Type /Page /Group 5 0 R >>"},
        {"<< /Type /Page /Annots [8 0 R 9 0 R 7 0 R] >>", "<< /Type /Page /Annots [8 0 R 9 0 R null] >>"},
        {"<< /Type /Page /Trans << /S /Wipe /Di /Up >> /PresSteps << /Next 3 0 R /X 1 >> >>",
         "<< /Type /Page /Trans << /S /Wipe /Di /Up >> /PresSteps << /Next 3 0 R >> >>"},
        {"<< /Type /Page /PieceInfo << /B 3 0 R /A << /Private (x) >> /Type /PagePiece >> >>",
         "<< /Type /Page /PieceInfo << /A << /Private (x) >> /B 3 0 R >> >>"},
        {"<< /Type /Page /SeparationInfo << /Pages [3 0 R null 3 0 R] /DeviceColorant 5 >> >>",
         "<< /Type /Page /SeparationInfo << /Pages [3 0 R null 3 0 R] >> >>"},
        {"<< /Type /Page /BoxColorInfo << /TrimBox 5 /CropBox << /W 1 /S /D /C [1 0 0] >> >> >>",
         "<< /Type /Page /BoxColorInfo << /CropBox << /W 1 /S /D /C [1 0 0] >> >> >>"},
    };
    // UserUnit rows that would be written as 1 lose the key. The 5 in VP becomes null, so the
    // array keeps its length, while a bad TrimBox inside BoxColorInfo loses its key. MediaBox [10
    // 10 0 0] has its corners sorted to [0 0 10 10]. A direct Group gains its Type, but one behind
    // a reference is written as the reference, even though object 5 is no group.
    for (const auto& c : cases)
        EXPECT_EQ(RoundTrip<Dictionary_Page>(d, c.in), Canon(c.out));

    // A number beyond the double range is the largest finite one of its
    // sign, and writes back.
    const std::string huge(400, '9');
    // 400 nines are far beyond the double range, which ends near 1.8e308. The three spellings
    // cover an integer, a real and a negative real.
    for (const std::string& text : {huge, huge + ".5", "-" + huge + ".0"}) {
        const double largest = text[0] == '-' ? -DBL_MAX : DBL_MAX;
        const std::string page = "<< /Type /Page /UserUnit " + text + " >>";
        EXPECT_EQ(Dictionary_Page(d, Parse(page)).UserUnit, largest);
        // The expected text comes from a COS object made from the same double, so the test does
        // not fix how many digits are written.
        EXPECT_EQ(RoundTrip<Dictionary_Page>(d, page),
                  Canon("<< /Type /Page /UserUnit " + COS::Object(largest).Text + " >>"));
    }

    // Widgets become fields, other annotations annotations.
    const Dictionary_Page annotated(d, Parse("<< /Type /Page /Annots [8 0 R 9 0 R] >>"));
    // Copying already uses the annotations, so the array is built on this line and the copy shares
    // it.
    auto annots = annotated.Annots;
    ASSERT_EQ(annots->items.size(), 2u);
    EXPECT_TRUE(annots->items[0].first.IsSet());
    EXPECT_TRUE(annots->items[1].second.IsSet());
}

// An array of references in "Annots" is tested on first use, not when the
// page is built; a direct dictionary among them builds with the page.
TEST(Page, AnnotsTestedOnFirstUse)
{
    auto doc = PagesFile();
    Document* d = doc.get();
    // Taken before the page is built. The checks below compare against this number, so what
    // opening the document cost does not matter.
    const std::size_t before = DocumentProbe::KeptLooks(*d);
    Dictionary_Page page(d, Parse("<< /Type /Page /Annots [8 0 R 9 0 R 7 0 R 99 0 R] >>"));
    // Parsing and building the page looked at none of the four targets.
    EXPECT_EQ(DocumentProbe::KeptLooks(*d), before);
    // True from the waiting array alone; nothing has been tested yet.
    EXPECT_TRUE(page.Annots.IsSet());
    // Copies share the array the first use builds.
    const auto first = page.Annots;
    const auto second = page.Annots;
    // Objects 8, 9 and 7 each add one look, while 99 does not exist and adds none. The second copy
    // adds nothing either, because the first has already built the array.
    EXPECT_EQ(DocumentProbe::KeptLooks(*d), before + 3);
    ASSERT_EQ(first->items.size(), 4u);
    // Equal addresses, not just equal contents: the copies and the page lead to one array, so a
    // change made through one is seen through the others.
    EXPECT_EQ(&first->items, &second->items);
    EXPECT_EQ(&first->items, &page.Annots->items);
    EXPECT_TRUE(first->items[0].first.IsSet());
    EXPECT_TRUE(first->items[1].second.IsSet());
    // Items 2 and 3 are the number and the missing object. Both stay in place with neither handle
    // set.
    for (std::size_t i : {2u, 3u})
        EXPECT_FALSE(first->items[i].first.IsSet() || first->items[i].second.IsSet()) << i;

    const struct {
        // annots is the value of the key, set is what IsSet must say, and items is the array
        // length, compared just when set is true.
        const char* annots;
        bool set;
        std::size_t items;
        std::size_t looks; // when the page is built
    } cases[] = {
        {"[]", true, 0, 0},
        {"[null 7]", true, 2, 0},
        {"[<< /Subtype /Link /Rect [0 0 1 1] >> 9 0 R]", true, 2, 1},
        {"6 0 R", true, 2, 0},
        {"7", false, 0, 0},
        {"<< /Subtype /Link /Rect [0 0 1 1] >>", false, 0, 0},
    };
    // Each case opens its own document, because looks are kept and would otherwise add to the
    // count of the next case.
    for (const auto& c : cases) {
        auto fresh = PagesFile();
        Document* f = fresh.get();
        const Dictionary_Page built(f, Parse(std::string("<< /Type /Page /Annots ") + c.annots + " >>"));
        // The row with a direct link annotation costs one look: the direct dictionary makes the
        // whole array build with the page, and 9 0 R is looked at then. For 6 0 R the handle is
        // made at once, but the array behind it is loaded on use, so the count is still 0.
        EXPECT_EQ(DocumentProbe::KeptLooks(*f), c.looks) << c.annots;
        // A number and a bare dictionary are not arrays, so the handle made for them is empty and
        // the page has no annotations. An empty array still counts as set.
        EXPECT_EQ(built.Annots.IsSet(), c.set) << c.annots;
        EXPECT_EQ(static_cast<bool>(built.Annots), c.set) << c.annots;
        if (c.set)
            EXPECT_EQ(built.Annots->items.size(), c.items) << c.annots;
    }

    // A failing direct annotation still fails its page.
    EXPECT_TRUE(RaisesFrame([&] { Dictionary_Page(d, Parse("<< /Type /Page /Annots [9 0 R << /Subtype /Popup >>] >>")); },
                            "Folian::ERR_PDF_OBJECT_DAMAGED",
                            "Zorvane::Folian::ADP::Dictionary_Annotation::Dictionary_Annotation", 0));

    // A page without Type is refused; the factory leaves the handle empty.
    EXPECT_TRUE(RaisesFrame([&] { Dictionary_Page(d, Parse("<< /MediaBox [0 0 1 1] >>")); },
                            "Folian::ERR_INCONSISTENCY", "Zorvane::Folian::ADP::Dictionary_Page::Dictionary_Page", 0));
    EXPECT_FALSE(SwapablePtr<Dictionary_Page>(d, Parse("<< /MediaBox [0 0 1 1] >>"), false).IsSet());
}

// Every key each class knows, given in reverse: written in the table's
// order.
TEST(PageTreeNode, WritesEveryKeyInTableOrder)
{
    auto doc = PagesFile();
    Document* d = doc.get();
    // Listed in the order the node must write them. The flag passed to DictionaryText picks the
    // reversed text for the input and this order for the expected text. A class that gains a key
    // needs it added here at its place in the saved order.
    const Testing::EntryTexts node = {{"Type", "/Pages"},       {"Parent", "4 0 R"},      {"Kids", "[3 0 R]"},
                                      {"Count", "1"},           {"Resources", "10 0 R"},  {"MediaBox", "[0 0 1 1]"},
                                      {"CropBox", "[0 0 2 2]"}, {"Rotate", "90"}};
    EXPECT_EQ(RoundTrip<Dictionary_PageTreeNode>(d, Testing::DictionaryText(node, true)),
              Canon(Testing::DictionaryText(node, false)));
    // Many values are references whose targets do not fit the key, such as 10 0 R, a resource
    // dictionary, for Trans. They come back unchanged because a reference is written as a
    // reference, which keeps the test about key order. UserUnit has to differ from 1 here, or it
    // would be left out, and Contents needs a target that really is a stream.
    const Testing::EntryTexts page = {
        {"Type", "/Page"}, {"Parent", "4 0 R"}, {"LastModified", "(D:20200101000000Z)"}, {"Resources", "10 0 R"},
        {"MediaBox", "[0 0 1 1]"}, {"CropBox", "[0 0 2 2]"}, {"BleedBox", "[0 0 3 3]"}, {"TrimBox", "[0 0 4 4]"},
        {"ArtBox", "[0 0 5 5]"}, {"BoxColorInfo", "10 0 R"}, {"Contents", "5 0 R"}, {"Rotate", "90"},
        {"Group", "10 0 R"}, {"Thumb", "5 0 R"}, {"B", "6 0 R"}, {"Dur", "2.5"}, {"Trans", "10 0 R"},
        {"Annots", "6 0 R"}, {"AA", "10 0 R"}, {"Metadata", "5 0 R"}, {"PieceInfo", "10 0 R"},
        {"StructParents", "7"}, {"ID", "(id)"}, {"PZ", "1.5"}, {"SeparationInfo", "10 0 R"}, {"Tabs", "/R"},
        {"TemplateInstantiated", "/T1"}, {"PresSteps", "10 0 R"}, {"UserUnit", "2"}, {"VP", "6 0 R"}};
    EXPECT_EQ(RoundTrip<Dictionary_Page>(d, Testing::DictionaryText(page, true)),
              Canon(Testing::DictionaryText(page, false)));
}

// n nodes, each the only kid of the one before; the last holds a page.
std::unique_ptr<Document> DictionaryPageChain(std::int64_t n, bool cycle)
{
    std::vector<std::pair<std::int64_t, std::string>> objects;
    for (std::int64_t i = 0; i < n; ++i) {
        // Node numbers start at 3, so node i has number 3 + i and the top of the chain is 3 0 R.
        const std::int64_t number = 3 + i;
        // With n = 3 the nodes are 3, 4 and 5. Node 5 points to page 6 in the plain chain and back
        // to 3 in the cycle.
        const std::int64_t kid = (i + 1 < n) ? number + 1 : (cycle ? 3 : n + 3);
        objects.emplace_back(number, "<< /Type /Pages /Kids [" + std::to_string(kid) + " 0 R] /Count 1 >>");
    }
    // The page is added for the cycle as well, where no node leads to it.
    objects.emplace_back(n + 3, "<< /Type /Page >>");
    return OpenWith(objects);
}

TEST(PageTreeWalk, OrderInheritanceAndBounds)
{
    // The tree is root 3 with kids 4 and 5, where 4 is a node holding page 6 and 5 is a page. The
    // huge Count disagrees with the tree on purpose: a walk that reserved room by it would ask for
    // a billion leaves.
    auto doc = OpenWith({{3, "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 999999999 /Rotate 90 /MediaBox [0 0 5 5] "
                             "/Resources 8 0 R >>"},
                         {4, "<< /Type /Pages /Parent 3 0 R /Kids [6 0 R] /Count 1 /Rotate 180 >>"},
                         {5, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 7 7] >>"},
                         {6, "<< /Type /Page /Parent 4 0 R >>"},
                         {8, "<< >>"}});
    const SwapablePtr<Dictionary_PageTreeNode> root(doc.get(), Ref(3), false);
    const std::vector<PageTreeLeaf> leaves = CollectPages(root);
    ASSERT_EQ(leaves.size(), 2u);
    // Page 6 comes before page 5 although it lies deeper, because node 4 is listed first and is
    // finished before the root's second kid.
    EXPECT_EQ(leaves[0].page.GetObjID().Number, 6);
    // Node 4's own 180 replaces the root's 90 for its page.
    EXPECT_EQ(leaves[0].Rotate->value, 180);
    // Neither page 6 nor node 4 states a MediaBox, so the root's [0 0 5 5] comes down two levels.
    EXPECT_EQ(leaves[0].MediaBox->urx.AsReal(), 5);
    // Page 5 gets the root's 90. The 180 set in the sibling subtree must not leak into it.
    EXPECT_EQ(leaves[1].Rotate->value, 90);
    EXPECT_EQ(leaves[1].MediaBox->urx.AsReal(), 7);
    EXPECT_EQ(leaves[1].Resources.GetObjID().Number, 8);
    // The nodes are 4 and 3. The count leaves out the page the search starts from.
    EXPECT_EQ(ParentChain(leaves[0].page->Parent).size(), 2u);

    // A cycle, a chain beyond the depth bound and a 100,000-deep chain end
    // in the structure error.
    for (const auto& [depth, cycle] : {std::pair<std::int64_t, bool>{3, true}, {300, false}, {100000, false}}) {
        // The 3-node cycle is short enough for the depth limit and must be caught by the repeated
        // node. The chains of 300 and 100,000 have no repeat and must be caught by depth.
        auto chain = DictionaryPageChain(depth, cycle);
        const SwapablePtr<Dictionary_PageTreeNode> top(chain.get(), Ref(3), false);
        EXPECT_TRUE(RaisesFrame([&] { CollectPages(top); }, "Folian::ERR_PDF_STRUCTURE",
                                "Zorvane::Folian::ADP::CollectPages", 0))
            << depth;
    }
    // Within the bound the chain is walked.
    auto chain = DictionaryPageChain(100, false);
    // Together with the 300-node case this places the depth limit in force between the two
    // lengths, so changing the default limit may mean changing these numbers.
    EXPECT_EQ(CollectPages(SwapablePtr<Dictionary_PageTreeNode>(chain.get(), Ref(3), false)).size(), 1u);

    // A Parent chain that loops.
    auto loop = OpenWith({{3, "<< /Type /Pages /Parent 4 0 R /Kids [] /Count 0 >>"},
                          {4, "<< /Type /Pages /Parent 3 0 R /Kids [] /Count 0 >>"}});
    // The chain takes 3, then 4, and meets 3 again, where the insert fails.
    EXPECT_TRUE(RaisesFrame([&] { ParentChain(SwapablePtr<Dictionary_PageTreeNode>(loop.get(), Ref(3), false)); },
                            "Folian::ERR_PDF_STRUCTURE", "Zorvane::Folian::ADP::ParentChain", 0));
    // A Parent chain of 100,000 nodes ends at the depth bound.
    std::vector<std::pair<std::int64_t, std::string>> parents;
    // Nodes 3 to 100002 each name the next number as Parent, and 100003 ends the chain. Since it
    // does end, the error can come from the depth bound alone.
    for (std::int64_t n = 3; n < 100003; ++n)
        parents.emplace_back(n, "<< /Type /Pages /Parent " + std::to_string(n + 1) + " 0 R /Kids [] /Count 0 >>");
    parents.emplace_back(100003, "<< /Type /Pages /Kids [] /Count 0 >>");
    auto tall = OpenWith(parents);
    EXPECT_TRUE(RaisesFrame([&] { ParentChain(SwapablePtr<Dictionary_PageTreeNode>(tall.get(), Ref(3), false)); },
                            "Folian::ERR_PDF_STRUCTURE", "Zorvane::Folian::ADP::ParentChain", 0));
    // A node reached again by another path: a tree of 24 levels whose every
    // node lists its one kid twice (16.7 million paths) ends at the second
    // visit, and so does a node shared by two parents at different depths.
    std::vector<std::pair<std::int64_t, std::string>> shared;
    // Nodes 3 to 26 make the 24 levels. The walk goes down the first kids to 26, takes page 27
    // twice, which is allowed, returns to node 25 and finds its second kid, 26, already walked.
    // The error therefore comes after 24 nodes, not after 2^24 paths.
    for (std::int64_t n = 3; n < 27; ++n) {
        const std::string kid = std::to_string(n + 1) + " 0 R";
        shared.emplace_back(n, "<< /Type /Pages /Kids [" + kid + " " + kid + "] /Count 2 >>");
    }
    shared.emplace_back(27, "<< /Type /Page >>");
    auto doubled = OpenWith(shared);
    // The number 142 matters here: it is the repeated-node error. The depth error from the same
    // function carries 140 and would not do.
    EXPECT_TRUE(RaisesFrame([&] { CollectPages(SwapablePtr<Dictionary_PageTreeNode>(doubled.get(), Ref(3), false)); },
                            "Folian::ERR_PDF_STRUCTURE", "Zorvane::Folian::ADP::CollectPages", 142));
    // Node 5 is first reached through node 4, two levels down, and then again as the root's own
    // second kid. There is no cycle, so a check of the current path alone would let it pass.
    auto diamond = OpenWith({{3, "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>"},
                             {4, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>"},
                             {5, "<< /Type /Pages /Kids [6 0 R] /Count 1 >>"},
                             {6, "<< /Type /Page >>"}});
    EXPECT_TRUE(RaisesFrame([&] { CollectPages(SwapablePtr<Dictionary_PageTreeNode>(diamond.get(), Ref(3), false)); },
                            "Folian::ERR_PDF_STRUCTURE", "Zorvane::Folian::ADP::CollectPages", 142));
    // A page listed twice, in one node or in two, stays listed twice.
    auto twice = OpenWith({{3, "<< /Type /Pages /Kids [6 0 R 4 0 R 6 0 R] /Count 3 >>"},
                           {4, "<< /Type /Pages /Kids [6 0 R] /Count 1 >>"},
                           {6, "<< /Type /Page >>"}});
    // The leaves are page 6 from the root, page 6 from node 4 and page 6 from the root again. The
    // walked set holds nodes and not pages, so none of them is refused.
    const std::vector<PageTreeLeaf> repeated =
        CollectPages(SwapablePtr<Dictionary_PageTreeNode>(twice.get(), Ref(3), false));
    ASSERT_EQ(repeated.size(), 3u);
    for (const PageTreeLeaf& leaf : repeated)
        EXPECT_EQ(leaf.page.GetObjID().Number, 6);

    // A kid that is neither a node nor a page stops the walk.
    auto broken = OpenWith({{3, "<< /Type /Pages /Kids [7 0 R] /Count 1 >>"}, {7, "12"}});
    // Building node 3 succeeds and leaves the slot for the number 12 empty; the error comes when
    // the walk reaches that slot.
    EXPECT_TRUE(RaisesFrame([&] { CollectPages(SwapablePtr<Dictionary_PageTreeNode>(broken.get(), Ref(3), false)); },
                            "Folian::ERR_PDF_STRUCTURE", "Zorvane::Folian::ADP::CollectPages", 0));
}

// 3 a font, 4 a font map, 5 an optional-content group, 6 a colour space,
// 7 a stream, 8 an image, 9 a form, 10 a PostScript XObject, 11 a tiling
// pattern.
std::unique_ptr<Document> ResourcesFile()
{
    // Several objects serve two purposes: font 3 also acts as a dictionary of no fitting kind, as
    // in the /N and /S entries of the tests below, and stream 7 is the profile stream of colour
    // space 6.
    return OpenWith({{3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                    {4, "<< /F1 3 0 R >>"},
                    {5, "<< /Type /OCG /Name (a) >>"},
                    {6, "[/ICCBased 7 0 R]"},
                    {7, "stream:x"},
                    {8, "streamdict:/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray|x"},
                    {9, "streamdict:/Subtype /Form /BBox [0 0 1 1]|q Q"},
                    {10, "streamdict:/Subtype /PS|x"},
                    {11, "streamdict:/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 "
                         "/Resources << >>|q Q"}});
}

TEST(Resource, MapsAndProcSet)
{
    auto doc = ResourcesFile();
    Document* d = doc.get();
    // Each row gives a resource dictionary as read and as saved. A category whose value has the
    // wrong kind, or whose map ends up empty, disappears.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<< /ProcSet [/Text /PDF /Text /ImageQ] >>", "<< /ProcSet [/PDF /Text] >>"},
        {"<< /ProcSet /PDF >>", "<< >>"},
        {"<< /Font 4 0 R >>", "<< /Font << /F1 3 0 R >> >>"},
        {"<< /Font << /F2 5 /F1 3 0 R >> >>", "<< /Font << /F1 3 0 R >> >>"},
        {"<< /Properties << /P << /Type /X >> /Q 5 0 R /R 6 0 R >> >>", "<< /Properties << /Q 5 0 R /R 6 0 R >> >>"},
        {"<< /ColorSpace << /Z /DeviceRGB /A 6 0 R >> /XObject [1] >>",
         "<< /ColorSpace << /A 6 0 R /Z /DeviceRGB >> >>"},
        {"<< /Shading 4 0 R /ExtGState << /G 3 0 R >> /Pattern << >> >>", "<< /ExtGState << /G 3 0 R >> /Shading << /F1 3 0 R >> >>"},
        {"<< /XObject << /I 8 0 R /F 9 0 R /P 10 0 R /N 3 0 R /D << /Subtype /Form >> >> >>",
         "<< /XObject << /I 8 0 R /P 10 0 R /F 9 0 R /N 3 0 R >> >>"},
        {"<< /Pattern << /T 11 0 R /S 3 0 R >> >>", "<< /Pattern << /T 11 0 R /S 3 0 R >> >>"},
    };
    // ProcSet is kept as a set, so the second /Text and the unknown /ImageQ vanish and the order
    // becomes fixed. A category map behind a reference, like Font 4 0 R, is saved inline, while
    // the entries inside it stay references. Unusable entries such as /F2 5 or the direct /D are
    // dropped without failing the dictionary.
    for (const auto& c : cases)
        EXPECT_EQ(RoundTrip<Dictionary_Resource>(d, c.in), Canon(c.out));
    const Dictionary_Resource properties(d, Parse("<< /Properties << /P << /Type /X >> /Q 5 0 R /R 6 0 R >> >>"));
    // /Q, an optional-content group, lands in the first map and /R, an array, in the third. /P is
    // in neither, matching its absence from the saved text above.
    EXPECT_EQ(properties.Properties.firstEntries.size(), 1u);
    EXPECT_EQ(properties.Properties.thirdEntries.size(), 1u);
    const Dictionary_Resource xobjects(d, Parse("<< /XObject << /I 8 0 R /F 9 0 R /P 10 0 R /N 3 0 R >> >>"));
    // The maps split XObjects by kind: images first, PostScript second and the rest third. That
    // explains the saved order I, P, F, N, which is not alphabetical across kinds.
    EXPECT_EQ(xobjects.XObject.firstEntries.count("I"), 1u);
    EXPECT_EQ(xobjects.XObject.secondEntries.count("P"), 1u);
    // The form /F and also /N, whose target is a font dictionary: a reference that is neither
    // image nor PostScript is kept here and not refused.
    EXPECT_EQ(xobjects.XObject.thirdEntries.size(), 2u);
    // Nothing behind a reference is built.
    EXPECT_EQ(xobjects.XObject.thirdEntries.at("F").GetRep()->Object, nullptr);
    // An object made without a source starts with all five ProcSet names, so it writes a ProcSet.
    // One read from a dictionary without a usable ProcSet writes none.
    EXPECT_EQ(Dump(Dictionary_Resource().SaveSerialize()), Canon("<< /ProcSet [/PDF /Text /ImageB /ImageC /ImageI] >>"));
    Dictionary_Resource odd;
    // 7 matches none of the names that can be written. The insert itself succeeds, and the error
    // comes at saving.
    odd.ProcSet.insert(7);
    EXPECT_TRUE(RaisesFrame([&] { odd.SaveSerialize(); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::ADP::Dictionary_Resource::SaveSerialize", 0));
}

// Every category, given in reverse: written in the table's order, each
// map's entries in their kinds' order and then by name.
TEST(Resource, WritesEveryKeyInTableOrder)
{
    auto doc = ResourcesFile();
    // Keys are listed in the order they must be saved. Entries inside the maps are deliberately
    // out of order where sorting shows, as with /Z before /A.
    const Testing::EntryTexts entries = {{"ExtGState", "<< /G 3 0 R >>"},
                                         {"ColorSpace", "<< /Z /DeviceRGB /A 6 0 R >>"},
                                         {"Pattern", "<< /T 11 0 R /S 3 0 R >>"},
                                         {"Shading", "<< /S 3 0 R >>"},
                                         {"XObject", "<< /I 8 0 R /P 10 0 R /F 9 0 R >>"},
                                         {"Font", "<< /F1 3 0 R >>"},
                                         {"ProcSet", "[/PDF /ImageC]"},
                                         {"Properties", "<< /Q 5 0 R >>"}};
    // The expected text is spelled out and not generated from the list, because the order inside
    // ColorSpace changes: /A comes before /Z. XObject keeps I, P, F since kind comes before name.
    EXPECT_EQ(RoundTrip<Dictionary_Resource>(doc.get(), Testing::DictionaryText(entries, true)),
              Canon("<< /ExtGState << /G 3 0 R >> /ColorSpace << /A 6 0 R /Z /DeviceRGB >> "
                    "/Pattern << /T 11 0 R /S 3 0 R >> /Shading << /S 3 0 R >> "
                    "/XObject << /I 8 0 R /P 10 0 R /F 9 0 R >> /Font << /F1 3 0 R >> /ProcSet [/PDF /ImageC] "
                    "/Properties << /Q 5 0 R >> >>"));
}

} // namespace
} // namespace Zorvane::Folian::ADP
