/*
 * Checks the name dictionary, its name-tree nodes and the content sets against tables of cases.
 * Each case gives the source of a dictionary and either the text it is written back as or the
 * error it must raise. The checks after the tables look at the handles themselves, for what the
 * written text does not show, such as whether a reference was opened.
 */
#include "folian/adp/document/Dictionary_Name.h"

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/document/Dictionary_CatalogEntries.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/media/Dictionary_Rendition.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;
using Testing::Parse;

std::unique_ptr<Document> NamesFile()
{
    // Object 3 is a name for use as a tree key, 4 a node of a JavaScript tree and 5 the action it
    // holds. Many cases put 4 under keys of other types, where the reference comes back as it was.
    return Testing::OpenWith({{3, "/Foo"}, {4, "<< /Names [(a) 5 0 R] >>"}, {5, "<< /S /JavaScript /JS (x) >>"}});
}

// The error text spells out the template instance, so this constant and the next differ just in
// the value type.
const char* const kRenditionNode =
    "Zorvane::Folian::ADP::Dictionary_NameTreeNode<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
    "Zorvane::Folian::ADP::Dictionary_Rendition> >::Dictionary_NameTreeNode";
const char* const kJavaScriptNode =
    "Zorvane::Folian::ADP::Dictionary_NameTreeNode<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
    "Zorvane::Folian::ADP::Dictionary_Action> >::Dictionary_NameTreeNode";

TEST(NameDictionary, Table)
{
    auto doc = NamesFile();
    const std::string renditionNode = std::string("! Folian::ERR_PDF_SYNTAX ") + kRenditionNode;
    const std::string javaScriptNode = std::string("! Folian::ERR_PDF_SYNTAX ") + kJavaScriptNode;
    // A direct tree is read with its owner: the odd list [(a) 5 0 R (b)] fails the dictionary,
    // while a name or an array in place of a tree just drops the key. Tree entries are not sorted,
    // so (b) stays before (a).
    ExpectCases<Dictionary_Name>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /Dests /D /Renditions [1 2] /Type /Names /Other 4 0 R >>", "<< >>"},
        {"<< /EmbeddedFiles 4 0 R /Templates 4 0 R /Pages 4 0 R >>",
         "<< /Pages 4 0 R /Templates 4 0 R /EmbeddedFiles 4 0 R >>"},
        // The table's order, whatever the file's.
        {"<< /Renditions 4 0 R /AlternatePresentations 4 0 R /EmbeddedFiles 4 0 R /URLS 4 0 R /IDS 4 0 R "
         "/Templates 4 0 R /Pages 4 0 R /JavaScript 4 0 R /AP 4 0 R /Dests 4 0 R >>",
         "<< /Dests 4 0 R /AP 4 0 R /JavaScript 4 0 R /Pages 4 0 R /Templates 4 0 R /IDS 4 0 R /URLS 4 0 R "
         "/EmbeddedFiles 4 0 R /AlternatePresentations 4 0 R /Renditions 4 0 R >>"},
        {"<< /JavaScript << /Names [(a) 5 0 R (b)] >> >>", javaScriptNode},
        {"<< /JavaScript << /Names [(b) 5 0 R (a) << /S /JavaScript /JS (y) >>] >> >>",
         "<< /JavaScript << /Names [(b) 5 0 R (a) << /Type /Action /S /JavaScript /JS (y) >>] >> >>"},
    });
    // A node takes keys and values in pairs, so three items fail. A direct name is no key, but 3 0
    // R resolves to /Foo and is written as (Foo). Limits needs exactly two strings, yet (z) before
    // (a) passes because their order is not compared.
    ExpectCases<Dictionary_NameTreeNode<SwapablePtr<Dictionary_Rendition>>>(doc.get(), {
        {"<< /Names [(b) 1 0 R (a) 2 0 R] >>", "<< /Names [(b) 1 0 R (a) 2 0 R] >>"},
        {"<< /Names [(b) 1 0 R (a)] >>", renditionNode},
        {"<< /Names [] >>", "<< >>"},
        {"<< /Names [/Foo 1 0 R] >>", renditionNode},
        {"<< /Names [3 0 R 1 0 R] >>", "<< /Names [(Foo) 1 0 R] >>"},
        // A value that gives no handle is written as null.
        {"<< /Names [(a) null (b) << /Type /Action >>] >>", "<< /Names [(a) null (b) null] >>"},
        {"<< /Kids [5 0 R /X << >>] >>", "<< /Kids [5 0 R null << >>] >>"},
        {"<< /Kids << >> >>", renditionNode},
        {"<< /Limits [(a)] >>", renditionNode},
        {"<< /Limits [(a) (b) (c)] >>", renditionNode},
        {"<< /Limits [(a) 3] >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /Limits [(z) (a)] >>", "<< /Limits [(z) (a)] >>"},
        {"<< /Kids [4 0 R] /Names [(a) 1 0 R] >>", "<< /Kids [4 0 R] /Names [(a) 1 0 R] >>"},
    });
    // "AP" takes streams only; slideshows take any dictionary.
    ExpectCases<AppearanceTree>(doc.get(), {{"<< /Names [(a) << /Type /XObject >>] >>", "<< /Names [(a) null] >>"}});
    const PresentationTree shows(doc.get(), Parse("<< /Names [(a) << /Type /Other >> (b) << >>] >>"));
    EXPECT_TRUE(shows.names[0].value.IsSet() && shows.names[1].value.IsSet());

    // One reference under two keys: one shared record, never built.
    const Dictionary_Name names(doc.get(), Parse("<< /Pages 4 0 R /Templates 4 0 R >>"));
    EXPECT_EQ(names.Pages.GetRep(), names.Templates.GetRep());
    // A null Object shows that reading the owner did not open node 4, so its actions were not held
    // against the page type.
    EXPECT_EQ(names.Pages.GetRep()->Object, nullptr);
}

TEST(ContentSet, Table)
{
    auto doc = NamesFile();
    // A partial date comes back complete, (D:2001) as (D:20010101000000Z). In a list of sources
    // the 7 becomes null, so the items after it do not shift, but << /S 1 >> there fails the whole
    // set.
    ExpectCases<Dictionary_WebCapture_ContentSet>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /R [1 2] /CT (text/html) /S /SPS /Type /SpiderContentSet /X 1 >>",
         "<< /Type /SpiderContentSet /S /SPS /CT (text/html) /R [1 2] >>"},
        {"<< /R 3 /SI << /AU (http://x) >> /TS (D:2001) >>", "<< /SI << /AU (http://x) >> /TS (D:20010101000000Z) /R 3 >>"},
        {"<< /CT /x >>", From("ERR_PDF_SYNTAX", "GetString")},
        {"<< /SI [<< /AU (a) >> << /AU (b) >> 7 4 0 R] >>", "<< /SI [<< /AU (a) >> << /AU (b) >> null 4 0 R] >>"},
        {"<< /SI 4 0 R >>", "<< /SI 4 0 R >>"},
        {"<< /SI 3 >>", "<< >>"},
        {"<< /SI [<< /S 1 >>] >>", Own("ERR_PDF_STRUCTURE", "Dictionary_SourceInformation")},
    });
    // One source sets the single handle, a list only the list.
    const Dictionary_WebCapture_ContentSet one(doc.get(), Parse("<< /SI << /AU (x) >> >>"));
    EXPECT_TRUE(one.SI.IsSet() && !one.SIList.IsSet());
    const Dictionary_WebCapture_ContentSet two(doc.get(), Parse("<< /SI [<< /AU (x) >> << /AU (y) >>] >>"));
    EXPECT_TRUE(!two.SI.IsSet() && two.SIList.IsSet());
    EXPECT_EQ(two.SIList->items.size(), 2U);
}

} // namespace
} // namespace Zorvane::Folian::ADP
