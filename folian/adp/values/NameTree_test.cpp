/*
 * Checks that name-tree nodes survive a round trip and that bad input raises the expected error
 * from the expected place. Most cases parse a node from text, build Files or Dests on it and
 * compare either the dump of SaveSerialize or the code, function and line of the raised error.
 * Files stands for the single-handle template and Dests for the three-handle one. References are
 * resolved against the small document from TreeFile. Since lines are compared, the numbers passed
 * to Raise in the header and those listed here must change together.
 */
#include "folian/adp/values/NameTree.h"

#include <gtest/gtest.h>

#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::OpenWith;
using Testing::Parse;

using Files = Dictionary_NameTreeNode<SwapablePtr<Dictionary_FileSpecification>>;
using Dests =
    Dictionary_NameTreeNode3<SwapablePtr<Destination>, SwapablePtr<Dictionary_Destination>, SwapablePtr<Dictionary_Action>>;

// These must match, character for character, the names the header builds with ContainerMember,
// including the "class " prefixes and the space in "> >".
const char* const kFilesCtor =
    "Zorvane::Folian::ADP::Dictionary_NameTreeNode<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
    "Zorvane::Folian::ADP::Dictionary_FileSpecification> >::Dictionary_NameTreeNode";
const char* const kFilesSave =
    "Zorvane::Folian::ADP::Dictionary_NameTreeNode<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
    "Zorvane::Folian::ADP::Dictionary_FileSpecification> >::SaveSerialize";
const char* const kDestsCtor =
    "Zorvane::Folian::ADP::Dictionary_NameTreeNode3<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
    "Zorvane::Folian::ADP::Destination>,class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
    "Zorvane::Folian::ADP::Dictionary_Destination>,class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
    "Zorvane::Folian::ADP::Dictionary_Action> >::Dictionary_NameTreeNode3";

// 3 and 4 file specifications, 5 a string, 6 a number, 7 an array, 8 a
// destination dictionary, 9 an action, 10 a Names array, 11 the string
// (c), 12 a node.
std::unique_ptr<Document> TreeFile()
{
    // Object 13 is the page that the destinations point to. Number 40 is not defined, so that the
    // tests can refer to something the document lacks.
    return OpenWith({{3, "<< /Type /Filespec /F (a.txt) >>"},
                     {4, "<< /F (b.txt) >>"},
                     {5, "(name)"},
                     {6, "12"},
                     {7, "[13 0 R /Fit]"},
                     {8, "<< /D [13 0 R /Fit] >>"},
                     {9, "<< /S /GoTo /D [13 0 R /Fit] >>"},
                     {10, "[(x) 3 0 R]"},
                     {11, "(c)"},
                     {12, "<< /Names [(k) 4 0 R] >>"},
                     {13, "<< /Type /Page >>"}});
}

TEST(NameTrees, ReadAndWriteInFileOrder)
{
    auto doc = TreeFile();
    Document* d = doc.get();
    // The cases cover duplicate and unsorted names, reversed limits, and empty arrays, which are
    // dropped. In the Kids case the bare 5 is a number, not a reference, so it comes back as null.
    // The direct file specification gains a Type because it is parsed and written anew, not
    // copied.
    const struct {
        const char* node;
        const char* written;
    } cases[] = {
        {"<< >>", "<<>>"},
        {"<< /Names [(b) 3 0 R (a) 4 0 R (b) 3 0 R] /Limits [(z) (a)] >>",
         "<</Names [\"b\" 3 0 R \"a\" 4 0 R \"b\" 3 0 R] /Limits [\"z\" \"a\"]>>"},
        {"<< /Limits [(a) (b)] /Kids [12 0 R null 5] >>", "<</Kids [12 0 R null null] /Limits [\"a\" \"b\"]>>"},
        {"<< /Names [] /Kids [] >>", "<<>>"},
        {"<< /Names 10 0 R >>", "<</Names [\"x\" 3 0 R]>>"},
        {"<< /Names [11 0 R 4 0 R] >>", "<</Names [\"c\" 4 0 R]>>"},
        {"<< /Names [(d) << /F (direct) >>] >>", "<</Names [\"d\" <</Type /Filespec /F \"direct\">>]>>"},
        {"<< /Kids [<< /Names [(in) 3 0 R] >>] >>", "<</Kids [<</Names [\"in\" 3 0 R]>>]>>"},
        {"<< /Limits [5 0 R (b)] >>", "<</Limits [\"name\" \"b\"]>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const Files node(d, Parse(c.node));
        EXPECT_EQ(Dump(node.SaveSerialize()), c.written);
    }
    // Looks at the handles themselves, since a dump cannot tell an unparsed kid from a parsed one.
    const Files node(d, Parse("<< /Kids [12 0 R null] /Names [(b) 3 0 R (a) 4 0 R] >>"));
    ASSERT_EQ(node.kids.size(), 2u);
    EXPECT_TRUE(node.kids[0].IsIndirect());
    EXPECT_EQ(node.kids[0].GetRep()->Object, nullptr) << "an indirect kid is not parsed";
    EXPECT_FALSE(node.kids[1].IsSet());
    ASSERT_EQ(node.names.size(), 2u);
    EXPECT_EQ(node.names[0].name, "b");
    EXPECT_EQ(node.names[1].value.GetObjID(), COS::ObjID(4, 0));
    // A node that is not a dictionary reads as empty.
    EXPECT_EQ(Dump(Files(d, Parse("[1]")).SaveSerialize()), "<<>>");
    // The factory: references unchecked, direct dictionaries only.
    EXPECT_TRUE(SwapablePtr<Files>(d, Testing::Ref(6)).IsSet());
    // An array is turned away by Accepts, whereas the reference above passes although object 6 is
    // a number.
    EXPECT_FALSE(SwapablePtr<Files>(d, Parse("[]")).IsSet());
    EXPECT_FALSE(SwapablePtr<Files>(d, nullptr).IsSet());
}

// The line numbers tell apart failures that share a code: 101 is an odd count, 116 a name of the
// wrong kind, 123 a Names entry that is not an array.
TEST(NameTrees, Failures)
{
    auto doc = TreeFile();
    Document* d = doc.get();
    const struct {
        const char* node;
        const char* code;
        int line;
    } cases[] = {
        {"<< /Names [(a)] >>", "Folian::ERR_PDF_SYNTAX", 101},
        {"<< /Names [/a 3 0 R] >>", "Folian::ERR_PDF_SYNTAX", 116},
        {"<< /Names (a) >>", "Folian::ERR_PDF_SYNTAX", 123},
        {"<< /Names 6 0 R >>", "Folian::ERR_PDF_SYNTAX", 123},
        {"<< /Kids 6 0 R >>", "Folian::ERR_PDF_SYNTAX", 79},
        {"<< /Limits [(a)] >>", "Folian::ERR_PDF_SYNTAX", 136},
        {"<< /Limits [(a) (b) (c)] >>", "Folian::ERR_PDF_SYNTAX", 136},
        {"<< /Names [(a) 3 0 R] /Limits [(a) 5] >>", "Folian::ERR_PDF_SYNTAX", 0},
        {"<< /Kids [<< /Names [(a)] >>] >>", "Folian::ERR_PDF_SYNTAX", 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_TRUE(RaisesFrame([&] { Files(d, Parse(c.node)); }, c.code,
                                c.line ? kFilesCtor : "Zorvane::Folian::ADP::GetString", c.line ? c.line : 615));
    }
    // References the document cannot produce raise its own error.
    for (const char* node : {"<< /Kids 40 0 R >>", "<< /Names 40 0 R >>", "<< /Names [40 0 R 3 0 R] >>"}) {
        SCOPED_TRACE(node);
        // Only the exception type is checked here, not a code or a line.
        EXPECT_THROW(Files(d, Parse(node)), Quelm::Errors);
    }

    // A file named by a plain string stands as an empty value, written back
    // as null.
    const Files strings(d, Parse("<< /Names [(f) (file.txt) (g) 5 0 R] >>"));
    // Both names are kept although only the second has a value.
    ASSERT_EQ(strings.names.size(), 2u);
    EXPECT_FALSE(strings.names[0].value.IsSet());
    EXPECT_TRUE(strings.names[1].value.IsSet()) << "a reference is taken unchecked";
    EXPECT_EQ(Dump(strings.SaveSerialize()), Dump(Parse("<< /Names [(f) null (g) 5 0 R] >>")));
    Files limits(d, Parse("<< >>"));
    // Set by hand, because the constructor would already have refused a single limit; this reaches
    // the check in the writer.
    limits.limits = {"a"};
    EXPECT_TRUE(RaisesFrame([&] { limits.SaveSerialize(); }, "Folian::ERR_INCONSISTENCY", kFilesSave, 194));
}

// Checks which of the three handles take each kind of value, then what is written for it, then the
// errors.
TEST(NameTrees, DestinationsRouteByThreeTests)
{
    auto doc = TreeFile();
    Document* d = doc.get();
    const Dests node(d, Parse("<< /Names [(arr) [13 0 R /XYZ] (ref) 7 0 R (dd) 8 0 R (act) 9 0 R"
                              " (dact) << /S /GoTo /D [13 0 R /Fit] >> (ddir) << /D [13 0 R /Fit] /S /GoTo >>] >>"));
    ASSERT_EQ(node.names.size(), 6u);
    // The columns are first, second and third; the rows follow the names above. Only "dd" fills
    // two columns: object 8 has D but no S, and both dictionary types take it through the
    // reference. "ddir" differs from "dact" only in key order, which must not matter.
    const int expected[6][3] = {{1, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(node.names[i].name);
        EXPECT_EQ(node.names[i].first.IsSet(), expected[i][0] == 1);
        EXPECT_EQ(node.names[i].second.IsSet(), expected[i][1] == 1);
        EXPECT_EQ(node.names[i].third.IsSet(), expected[i][2] == 1);
    }
    // References come back as they were, but direct values are rebuilt: the XYZ array is padded
    // with three nulls and the direct actions gain a Type.
    EXPECT_EQ(Dump(node.SaveSerialize()),
              "<</Names [\"arr\" [13 0 R /XYZ null null null] \"ref\" 7 0 R \"dd\" 8 0 R \"act\" 9 0 R \"dact\" "
              "<</Type /Action /S /GoTo /D [13 0 R /Fit]>> \"ddir\" <</Type /Action /S /GoTo /D [13 0 R /Fit]>>]>>");
    const struct {
        const char* node;
        const char* code;
        const char* function;
        int line;
    } cases[] = {
        {"<< /Names [(n) 6 0 R] >>", "Folian::ERR_PDF_SYNTAX", kDestsCtor, 614},
        {"<< /Names [(n) 40 0 R] >>", "Folian::ERR_PDF_SYNTAX", kDestsCtor, 614},
        {"<< /Names [(n)] >>", "Folian::ERR_PDF_SYNTAX", kDestsCtor, 592},
        {"<< /Names [/n 7 0 R] >>", "Folian::ERR_PDF_SYNTAX", kDestsCtor, 607},
        {"<< /Names 5 >>", "Folian::ERR_PDF_SYNTAX", kDestsCtor, 624},
        {"<< /Kids (k) >>", "Folian::ERR_PDF_SYNTAX", kDestsCtor, 570},
        {"<< /Limits [(a)] >>", "Folian::ERR_PDF_SYNTAX", kDestsCtor, 637},
        // A direct dictionary without S is a destination dictionary, whose
        // destination refuses an empty array.
        {"<< /Names [(n) << /D [] >>] >>", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::Destination::Destination",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_TRUE(RaisesFrame([&] { Dests(d, Parse(c.node)); }, c.code, c.function, c.line));
    }
}

TEST(NameTrees, DirectKidsStayWithinTheNestingLimit)
{
    // A chain of direct kids three nodes deep, and one of four.
    const COS::ObjectPtr three = Parse("<< /Kids [<< /Kids [<< /Names [(a) [1 /Fit]] >>] >>] >>");
    // The innermost empty dictionary is the fourth node; it holds nothing, so depth alone can make
    // it fail.
    const COS::ObjectPtr four = Parse("<< /Kids [<< /Kids [<< /Kids [<< >>] >>] >>] >>");
    Quelm::Limits limits;
    limits.directObjectNesting = 3;
    // Set after both texts are parsed, so that only building and writing run under the lowered
    // limit, which holds until the test ends.
    Quelm::ScopedLimits scoped(limits);
    // The outer node counts as the first level, so two nested kids reach 3 and still pass. The
    // null document is enough because the text holds no references to resolve.
    EXPECT_EQ(Dump(Dests(nullptr, three).SaveSerialize()),
              "<</Kids [<</Kids [<</Names [\"a\" [1 /Fit]]>>]>>]>>");
    EXPECT_TRUE(RaisesFrame([&] { Dests(nullptr, four); }, "Folian::ERR_PDF_SYNTAX", kDestsCtor, 551));
    EXPECT_TRUE(RaisesFrame([&] { Files(nullptr, four); }, "Folian::ERR_PDF_SYNTAX", kFilesCtor, 60));
}

} // namespace
} // namespace Zorvane::Folian::ADP
