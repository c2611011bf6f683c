/*
 * Checks how action dictionaries are read and written back. Most cases are table rows that pair an
 * input with the text it should serialise to, or with the error it should raise, and they run
 * against a small document whose objects serve as targets for references. After each table, a few
 * direct checks look at typed members that the text alone can't show, such as which handle is set
 * or how many elements an array kept. The last test turns to "Next" chains that loop or nest too
 * deeply.
 */
#include "folian/adp/interactive/Dictionary_Action.h"

#include <string>

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;
using Testing::Parse;

// 10 and 12 groups, 11 a dictionary of another type, 13 an array of
// states, 14 an action, 15 a number.
std::unique_ptr<Document> ActionDocument()
{
    // The tables refer to these objects by number, so renumbering one changes what the rows mean.
    // Object 14 has no /Type and still counts as an action, while 11 and 15 stand for references
    // that lead to the wrong kind of object.
    return Testing::OpenWith({{10, "<< /Type /OCG /Name (A) >>"},
                              {11, "<< /Type /Font >>"},
                              {12, "<< /Type /OCG /Name (B) >>"},
                              {13, "[/OFF 10 0 R /Toggle 12 0 R]"},
                              {14, "<< /S /URI /URI (http://a.example/) >>"},
                              {15, "7"}});
}

// Expected texts show the writer's normal form: /Type /Action and /S come first, and optional
// values equal to their defaults are left out. A Sound volume of 2.5 is dropped, leaving the
// default 1.0, while -0.5 is kept. A missing or mistyped URI becomes an empty string, but a string
// given for the name /N of a Named action raises.
TEST(Action, TypesAndTheirEntries)
{
    auto doc = ActionDocument();
    // Expected where an entry the action cannot do without is absent: /F of GoToR and SubmitForm
    // here. GoToE without /F is accepted, so the rule differs between action types.
    const std::string structure = Own("ERR_PDF_STRUCTURE", "Dictionary_Action");
    // Flag rows show the masks at work. SubmitForm turns 65535 (0xFFFF) into 12287 (0x2FFF),
    // losing bits 0x1000, 0x4000 and 0x8000. ResetForm keeps bit 0 alone, so 3 becomes 1, and 2
    // becomes 0 and is then not written.
    ExpectCases<Dictionary_Action>(doc.get(), {
        {"<< /S /GoTo /D /chap1 >>", "<< /Type /Action /S /GoTo /D /chap1 >>"},
        {"<< /S /GoTo /D [3 0 R /XYZ] >>", "<< /Type /Action /S /GoTo /D [3 0 R /XYZ null null null] >>"},
        {"<< /S /GoTo /D (chap2) /SD 3 >>", "<< /Type /Action /S /GoTo /D (chap2) >>"},
        {"<< /S /GoTo3DView /V 9 0 R >>", "<< /Type /Action /S /GoTo3DView /V 9 0 R >>"},
        {"<< /S /GoToR /D [0 /Fit] >>", structure},
        {"<< /S /GoToR /F (other.pdf) /D [0 /Fit] /NewWindow true >>",
         "<< /Type /Action /S /GoToR /F (other.pdf) /D [0 /Fit] /NewWindow true >>"},
        // A required entry of a wrong kind is kept as read.
        {"<< /S /GoToR /F 7 /D [0 /Fit] >>", "<< /Type /Action /S /GoToR /F 7 /D [0 /Fit] >>"},
        {"<< /S /ImportData /F 15 0 R >>", "<< /Type /Action /S /ImportData /F 15 0 R >>"},
        {"<< /S /GoToE /D [0 /Fit] >>", "<< /Type /Action /S /GoToE /D [0 /Fit] >>"},
        {"<< /S /GoToE /F (x.pdf) >>", "<< /Type /Action /S /GoToE >>"},
        {"<< /S /GoToE /T << /R /C /N (a.pdf) >> >>", "<< /Type /Action /S /GoToE /T << /R /C /N (a.pdf) >> >>"},
        {"<< /S /Launch /F (app.exe) /Win << /F (app.exe) /O (print) >> /Mac (m) /Unix (u) >>",
         "<< /Type /Action /S /Launch /F (app.exe) /Win << /F (app.exe) /O (print) >> >>"},
        {"<< /S /Thread /D 2 /B 0 >>", "<< /Type /Action /S /Thread /D 2 /B 0 >>"},
        {"<< /S /URI /URI (http://x.example/) /IsMap true >>",
         "<< /Type /Action /S /URI /URI (http://x.example/) /IsMap true >>"},
        {"<< /S /URI /URI (http://caf\\351.example/) >>", "<< /Type /Action /S /URI /URI (http://caf\\351.example/) >>"},
        {"<< /S /URI /URI /name >>", "<< /Type /Action /S /URI /URI () >>"},
        {"<< /S /URI >>", "<< /Type /Action /S /URI /URI () >>"},
        {"<< /S /Sound /Sound 5 0 R /Volume 2.5 >>", "<< /Type /Action /S /Sound /Sound 5 0 R >>"},
        {"<< /S /Sound /Volume -0.5 /Mix true /Repeat false >>", "<< /Type /Action /S /Sound /Volume -0.5 /Mix true >>"},
        {"<< /S /Movie /Operation /Rewind /T (clip) >>", "<< /Type /Action /S /Movie /T (clip) >>"},
        {"<< /S /Movie /Operation /Pause >>", "<< /Type /Action /S /Movie /Operation /Pause >>"},
        {"<< /S /Hide /T (field) >>", "<< /Type /Action /S /Hide /T (field) >>"},
        {"<< /S /Hide /T [(a) (b)] /H false >>", "<< /Type /Action /S /Hide /T [(a) (b)] /H false >>"},
        {"<< /S /Named /N /NextPage >>", "<< /Type /Action /S /Named /N /NextPage >>"},
        {"<< /S /Named >>", "<< /Type /Action /S /Named /N / >>"},
        {"<< /S /Named /N (NextPage) >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /S /SubmitForm /F (http://s.example/) /Flags 65535 >>",
         "<< /Type /Action /S /SubmitForm /F (http://s.example/) /Flags 12287 >>"},
        {"<< /S /SubmitForm /Flags 4 >>", structure},
        {"<< /S /ResetForm /Flags 3 /Fields [(a) 15 0 R] >>", "<< /Type /Action /S /ResetForm /Fields [(a) null] /Flags 1 >>"},
        {"<< /S /ResetForm /Flags 2 >>", "<< /Type /Action /S /ResetForm >>"},
        {"<< /S /JavaScript /JS (app.alert\\(1\\)) >>", "<< /Type /Action /S /JavaScript /JS (app.alert\\(1\\)) >>"},
        {"<< /S /Rendition /OP 0 /AN 4 0 R >>", "<< /Type /Action /S /Rendition /AN 4 0 R /OP 0 >>"},
        {"<< /S /Trans /Trans << /S /Dissolve >> >>", "<< /Type /Action /S /Trans /Trans << /S /Dissolve >> >>"},
        {"<< /S /Nothing >>", Own("ERR_PDF_SYNTAX", "Dictionary_Action", "Nothing")},
        {"<< /D /x >>", Own("ERR_PDF_SYNTAX", "Dictionary_Action")},
        {"<< /S (GoTo) >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /Type /Annot /S /GoTo >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /S /GoTo /Next << /S /Named /N /FirstPage >> >>",
         "<< /Type /Action /S /GoTo /Next << /Type /Action /S /Named /N /FirstPage >> >>"},
        {"<< /S /GoTo /Next [<< /S /Named /N /A >> << /S /Named /N /B >> 3] >>",
         "<< /Type /Action /S /GoTo /Next [<< /Type /Action /S /Named /N /A >> << /Type /Action /S /Named /N /B >> null] >>"},
        {"<< /S /GoTo /Next 14 0 R >>", "<< /Type /Action /S /GoTo /Next 14 0 R >>"},
        {"<< /S /GoTo /Next 15 0 R >>", "<< /Type /Action /S /GoTo >>"},
    });
    // The same text raises in the table above when the action is built directly; through a handle
    // the wrong /Type just leaves the handle unset.
    EXPECT_FALSE(SwapablePtr<Dictionary_Action>(doc.get(), Parse("<< /Type /Annot /S /GoTo >>"), true).IsSet());
    // An array under /Next fills NextArray and leaves Next unset. The 3 is no action but still
    // holds its place, hence two items, and the matching table row writes it as null.
    const Dictionary_Action next(doc.get(), Parse("<< /S /GoTo /Next [<< /S /Named >> 3] >>"));
    EXPECT_FALSE(next.Next.IsSet());
    ASSERT_TRUE(next.NextArray.IsSet());
    EXPECT_EQ(next.NextArray->items.size(), 2u);
    // Octal 351 is the byte 0xE9. It must come through as that single byte, not converted to
    // UTF-8.
    const Dictionary_Action uri(doc.get(), Parse("<< /S /URI /URI (http://caf\\351.example/) >>"));
    ASSERT_NE(uri.Uri(), nullptr);
    EXPECT_EQ(*uri.Uri(), "http://caf\xe9.example/");
    EXPECT_EQ(uri.Type(), Dictionary_Action::ActionType::URI);
    // Without /H the record's default applies, and that default is true.
    const Dictionary_Action hide(doc.get(), Parse("<< /S /Hide >>"));
    EXPECT_TRUE(hide.As<Dictionary_Action::Hide>()->hide);
}

TEST(Action, SetOCGStateKeepsReferencedGroups)
{
    auto doc = ActionDocument();
    const std::string structure = Own("ERR_PDF_STRUCTURE", "Dictionary_Action");
    // A state name opens an entry and the elements up to the next name are its groups, so [/ON]
    // and [/ON /OFF 10 0 R] fail because a name has nothing after it. A group before the first
    // name, or a misspelt name such as /On, is a syntax error instead. An empty array is accepted
    // although a missing /State is not.
    ExpectCases<Dictionary_Action>(doc.get(), {
        {"<< /S /SetOCGState /State [/ON << /Type /OCG /Name (x) >> << /Name (y) >> /OFF << /Type /OCG /Name (z) >>] >>",
         "<< /Type /Action /S /SetOCGState /State [/ON << /Type /OCG /Name (x) >> null /OFF << /Type /OCG /Name (z) >>] >>"},
        {"<< /S /SetOCGState /State [] >>", "<< /Type /Action /S /SetOCGState /State [] >>"},
        {"<< /S /SetOCGState /State [/ON 10 0 R 12 0 R /Toggle 10 0 R] /PreserveRB false >>",
         "<< /Type /Action /S /SetOCGState /State [/ON 10 0 R 12 0 R /Toggle 10 0 R] /PreserveRB false >>"},
        {"<< /S /SetOCGState /State 13 0 R >>", "<< /Type /Action /S /SetOCGState /State [/OFF 10 0 R /Toggle 12 0 R] >>"},
        // An element that gives no group keeps its place.
        {"<< /S /SetOCGState /State [/ON 11 0 R 10 0 R 4] >>",
         "<< /Type /Action /S /SetOCGState /State [/ON null 10 0 R null] >>"},
        {"<< /S /SetOCGState /State [/ON] >>", structure},
        {"<< /S /SetOCGState /State [/ON /OFF 10 0 R] >>", structure},
        {"<< /S /SetOCGState /State [/On 10 0 R] >>", Own("ERR_PDF_SYNTAX", "Dictionary_Action", "On")},
        {"<< /S /SetOCGState /State [10 0 R] >>", Own("ERR_PDF_SYNTAX", "Dictionary_Action")},
        {"<< /S /SetOCGState /State 15 0 R >>", structure},
        {"<< /S /SetOCGState >>", structure},
    });
    const Dictionary_Action action(doc.get(), Parse("<< /S /SetOCGState /State [/ON 10 0 R /OFF 12 0 R] >>"));
    const auto* state = action.As<Dictionary_Action::SetOCGState>();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->state.size(), 2u);
    EXPECT_EQ(state->state[1].state, Dictionary_Action::OCState::OFF);
    // The group is checked by its object number, which the handle gives without the group being
    // dereferenced.
    EXPECT_EQ(state->state[0].groups[0].GetObjID().Number, 10);
}

TEST(AdditionalActions, TwentyTriggers)
{
    auto doc = ActionDocument();
    // Triggers come out in the order the class declares them, whatever the input order: /K before
    // /Fo is written as /Fo, then /K. A direct value of the wrong kind or /Type is dropped, yet a
    // dictionary that passes as an action and lacks /S still raises from the action's constructor.
    ExpectCases<Dictionary_AdditionalActions>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /K 14 0 R /Fo 14 0 R >>", "<< /Fo 14 0 R /K 14 0 R >>"},
        {"<< /C 14 0 R /O 14 0 R >>", "<< /O 14 0 R /C 14 0 R >>"},
        {"<< /WC << /S /Named /N /Quit >> /K 14 0 R /Bl 14 0 R >>",
         "<< /Bl 14 0 R /K 14 0 R /WC << /Type /Action /S /Named /N /Quit >> >>"},
        {"<< /E 3 >>", "<< >>"},
        {"<< /E << /Type /Annot >> >>", "<< >>"},
        {"<< /E << /D /x >> >>", Own("ERR_PDF_SYNTAX", "Dictionary_Action")},
        {"<< /DP 14 0 R /WP 14 0 R /DS 14 0 R /WS 14 0 R /V 14 0 R /F 14 0 R /PI 14 0 R /PV 14 0 R /PC 14 0 R "
         "/PO 14 0 R /U 14 0 R /D 14 0 R /X 14 0 R /E 14 0 R >>",
         "<< /E 14 0 R /X 14 0 R /D 14 0 R /U 14 0 R /PO 14 0 R /PC 14 0 R /PV 14 0 R /PI 14 0 R /F 14 0 R "
         "/V 14 0 R /WS 14 0 R /DS 14 0 R /WP 14 0 R /DP 14 0 R >>"},
    });
    // Object 15 is a number, yet C is set: references are stored here without a look at their
    // target. IsSet therefore doesn't tell whether the trigger leads to an action.
    const Dictionary_AdditionalActions page(doc.get(), Parse("<< /O 14 0 R /C 15 0 R >>"));
    EXPECT_TRUE(page.O.IsSet());
    EXPECT_TRUE(page.C.IsSet());
}

// A direct "Next" chain far beyond the nesting limit ends in an error
// frame; one through references builds without loading anything.
TEST(Action, HostileChains)
{
    auto doc = Testing::OpenWith({{20, "<< /S /GoTo /D /a /Next 21 0 R >>"}, {21, "<< /S /GoTo /D /b /Next 20 0 R >>"}});
    const Dictionary_Action loop(doc.get(), Testing::Target(*doc, 20));
    ASSERT_TRUE(loop.Next.IsSet());
    // Building object 20 leaves its Next unloaded, which is what keeps the 20 to 21 to 20 loop
    // from recursing. The dereference below loads 21 and stops at its reference back to 20.
    EXPECT_EQ(loop.Next.GetRep()->Object, nullptr);
    EXPECT_EQ(loop.Next->Next.GetObjID().Number, 20);

    const int depth = 100000;
    std::string text;
    // A level adds 25 characters on the way in and 3 on the way out, so 30 per level leaves room
    // for the innermost dictionary too.
    text.reserve(depth * 30);
    for (int i = 0; i < depth; ++i)
        text += "<< /S /Named /N /A /Next ";
    text += "<< /S /Named >>";
    for (int i = 0; i < depth; ++i)
        text += " >>";
    // The lambda covers both the parse and the construction, so the test holds whichever of them
    // raises.
    EXPECT_EQ(Testing::Code([&] { Dictionary_Action action(doc.get(), Parse(text)); }), "Folian::ERR_PDF_SYNTAX");
    // This chain is linked in memory from dictionaries parsed one at a time, so no parsed text is
    // nested and the depth must be caught by the action itself. The loop wraps the innermost
    // dictionary limit + 2 times, which puts the chain past the limit.
    const std::uint32_t limit = Quelm::GetLimits().directObjectNesting;
    COS::ObjectPtr chain = Parse("<< /S /Named >>");
    for (std::uint32_t i = 0; i < limit + 2; ++i) {
        COS::ObjectPtr outer = Parse("<< /S /Named /N /A >>");
        outer->Entries.Set("Next", chain);
        chain = outer;
    }
    // The error has to name the action's constructor, which shows that the depth check works
    // without the parser's help.
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { Dictionary_Action(doc.get(), chain); }, "Folian::ERR_PDF_SYNTAX",
                                             "Zorvane::Folian::ADP::Dictionary_Action::Dictionary_Action", 0));
}

} // namespace
} // namespace Zorvane::Folian::ADP
