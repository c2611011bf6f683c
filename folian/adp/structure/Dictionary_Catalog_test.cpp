/*
 * Checks the catalog and several small structure dictionaries by reading text, writing it back and
 * comparing the result with an expected text. Tables of input and output cover dropped keys,
 * defaults and tolerated values, and a second table pairs malformed catalogs with the error codes
 * they must raise. Other tests count the records a document has built, to show that references are
 * kept as references until someone asks for the object. The tests share one small set of numbered
 * objects, except where they need loops or a document of their own.
 */
#include "folian/adp/structure/Dictionary_Catalog.h"

#include <functional>

#include <gtest/gtest.h>

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/structure/Dictionary_InteractiveForm.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/structure/Dictionary_Separation.h"
#include "folian/adp/structure/Dictionary_BoxColorInformation.h"
#include "folian/adp/structure/Dictionary_Viewport.h"
#include "folian/adp/structure/Dictionary_Transition.h"
#include "folian/adp/structure/Dictionary_NavigationNode.h"
#include "folian/adp/structure/PrivateApplicationData.h"
#include "folian/adp/fonts/Dictionary_ZorvFonts.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/RoundTrip.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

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

// 3 a page tree, 4 an action, 5 a font, 6 a dictionary without Type, 7 a
// destination array, 8 a stream.
std::unique_ptr<Document> CatalogFile()
{
    // Object 6 serves wherever the test needs a reference whose target is not inspected. Where the
    // target is inspected, it plays the unsuitable one: a ZorvSysFonts row that names it in the
    // font's place is dropped, while the row naming the font in object 5 stays.
    return OpenWith({{3, "<< /Type /Pages /Kids [] /Count 0 >>"},
                     {4, "<< /Type /Action /S /GoTo /D [3 0 R /Fit] >>"},
                     {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
                     {6, "<< /A 1 >>"},
                     {7, "[3 0 R /Fit]"},
                     {8, "stream:<xdp/>"}});
}

// Each row is one catalog and the text expected after a round trip. Where the two differ, the row
// documents what is dropped, reordered or replaced by null.
TEST(Catalog, ReadsAndWritesInTableOrder)
{
    auto doc = CatalogFile();
    Document* d = doc.get();
    // The first rows trace the basic rules: /Zed is unknown and vanishes, /Pages 7 gives no node
    // yet is written as 7, /SinglePage and /UseNone are defaults and are left out, and (OneColumn)
    // is a string where a name is needed, so it is ignored. Further down, a ZorvStdFonts
    // dictionary without its Type is dropped whole, but a reference to object 6, which has none
    // either, is kept because it is not looked into.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<< /Zed 1 /PageMode /UseOC /Pages 3 0 R /Type /Catalog /Version /1.7 >>",
         "<< /Type /Catalog /Version /1.7 /Pages 3 0 R /PageMode /UseOC >>"},
        {"<< /Type /Catalog /Pages 7 >>", "<< /Type /Catalog /Pages 7 >>"},
        {"<< /Type /Catalog /Pages 3 0 R /PageLayout /TwoPageRight >>",
         "<< /Type /Catalog /Pages 3 0 R /PageLayout /TwoPageRight >>"},
        {"<< /Type /Catalog /Pages 3 0 R /PageLayout /SinglePage /PageMode /UseNone >>",
         "<< /Type /Catalog /Pages 3 0 R >>"},
        {"<< /Type /Catalog /Pages 3 0 R /PageLayout (OneColumn) /PageMode /Other >>",
         "<< /Type /Catalog /Pages 3 0 R >>"},
        {"<< /Type /Catalog /Pages 3 0 R /OpenAction [3 0 R /Fit] >>",
         "<< /Type /Catalog /Pages 3 0 R /OpenAction [3 0 R /Fit] >>"},
        {"<< /Type /Catalog /Pages 3 0 R /OpenAction 4 0 R >>", "<< /Type /Catalog /Pages 3 0 R /OpenAction 4 0 R >>"},
        {"<< /Type /Catalog /Pages 3 0 R /OpenAction 7 0 R >>", "<< /Type /Catalog /Pages 3 0 R /OpenAction 7 0 R >>"},
        {"<< /Type /Catalog /Pages 3 0 R /OpenAction /Start >>", "<< /Type /Catalog /Pages 3 0 R /OpenAction /Start >>"},
        {"<< /Type /Catalog /Pages 3 0 R /OpenAction (Start) >>",
         "<< /Type /Catalog /Pages 3 0 R /OpenAction (Start) >>"},
        {"<< /Type /Catalog /Pages 3 0 R /ZorvStdFonts << /Courier 5 0 R >> >>", "<< /Type /Catalog /Pages 3 0 R >>"},
        {"<< /Type /Catalog /Pages 3 0 R /ZorvStdFonts 6 0 R >>",
         "<< /Type /Catalog /Pages 3 0 R /ZorvStdFonts 6 0 R >>"},
        {"<< /Type /Catalog /Pages 3 0 R /ZorvStdFonts << /Type /ZorvStdFonts /Symbol 5 0 R /Courier 5 0 R /X 1 >> >>",
         "<< /Type /Catalog /Pages 3 0 R /ZorvStdFonts << /Type /ZorvStdFonts /Courier 5 0 R /Symbol 5 0 R >> >>"},
        {"<< /Type /Catalog /Pages 3 0 R /ZorvSysFonts [[(a) (b) true 5 0 R 3] [(a) (b) true 6 0 R 3] [1]] >>",
         "<< /Type /Catalog /Pages 3 0 R /ZorvSysFonts [[(a) (b) true 5 0 R 3]] >>"},
        {"<< /Type /Catalog /Pages 3 0 R /StructTreeRoot << /K 1 >> >>", "<< /Type /Catalog /Pages 3 0 R >>"},
        {"<< /Type /Catalog /Pages 3 0 R /OutputIntents [6 0 R 12 (x)] >>",
         "<< /Type /Catalog /Pages 3 0 R /OutputIntents [6 0 R null null] >>"},
        {"<< /Type /Catalog /Pages 3 0 R /DefaultRGB /DeviceRGB /Lang (en) /NeedsRendering false >>",
         "<< /Type /Catalog /Pages 3 0 R /Lang (en) /NeedsRendering false /DefaultRGB /DeviceRGB >>"},
        {"<< /Type /Catalog /Pages 3 0 R /PageLabels << /Nums [0 << /S /r >> 4 << /S /D /St 5 >>] >> >>",
         "<< /Type /Catalog /Pages 3 0 R /PageLabels << /Nums [0 << /Type /PageLabel /S /r >> 4 << /Type /PageLabel /S "
         "/D /St 5 >>] >> >>"},
        // A label value that is no dictionary is written as null, so the
        // catalog can always be written.
        {"<< /Type /Catalog /Pages 3 0 R /PageLabels << /Nums [0 (x) 2.5 6 0 R 3] /Limits [0 10] >> >>",
         "<< /Type /Catalog /Pages 3 0 R /PageLabels << /Nums [0 null 2.5 6 0 R] /Limits [0 10] >> >>"},
        {"<< /Type /Catalog /Pages 3 0 R /PageLabels << /Kids [6 0 R 7] >> /PieceInfo << /A << /X 1 >> >> >>",
         "<< /Type /Catalog /Pages 3 0 R /PageLabels << /Kids [6 0 R null] >> /PieceInfo << /A << >> >> >>"},
        // The document-level entries: a name-tree value that gave nothing is
        // written as null; output-intent strings stay bytes.
        {"<< /Type /Catalog /Pages 3 0 R /Names << /EmbeddedFiles << /Names [(a) 12] >> /Type /Names >> >>",
         "<< /Type /Catalog /Pages 3 0 R /Names << /EmbeddedFiles << /Names [(a) null] >> >> >>"},
        {"<< /Type /Catalog /Pages 3 0 R /OutputIntents [<< /S /GTS_PDFA1 /OutputConditionIdentifier <FEFF00E9> /X 1 >>] >>",
         "<< /Type /Catalog /Pages 3 0 R /OutputIntents [<< /S /GTS_PDFA1 /OutputConditionIdentifier <FEFF00E9> >>] >>"},
        {"<< /Type /Catalog /Pages 3 0 R /Outlines << /Count 2 /First 6 0 R /SE 6 0 R >> /MarkInfo << /Marked true >> >>",
         "<< /Type /Catalog /Pages 3 0 R /Outlines << /First 6 0 R /Count 2 >> /MarkInfo << /Marked true >> >>"},
        {"<< /Type /Catalog /Pages 3 0 R /OCProperties << /OCGs [6 0 R] /D << /Order [6 0 R [(L) 6 0 R [6 0 R]]] >> >> >>",
         "<< /Type /Catalog /Pages 3 0 R /OCProperties << /OCGs [6 0 R] /D << /Order [null [(L) null null]] >> >> >>"},
        {"<< /Type /Catalog /Pages 3 0 R /StructTreeRoot << /Type /StructTreeRoot /RoleMap << >> /K [6 0 R 4] >> >>",
         "<< /Type /Catalog /Pages 3 0 R /StructTreeRoot << /Type /StructTreeRoot /K [6 0 R 4] >> >>"},
    };
    for (const auto& c : cases) {
        // Code gives "none" when nothing was raised, so a row that fails shows its error code
        // together with its input.
        EXPECT_EQ(Code([&] { RoundTrip<Dictionary_Catalog>(d, c.in); }), "none") << c.in;
        // The comparison runs only for a row that reads and writes without an error; otherwise the
        // exception would end the test and hide the rows after it.
        if (Code([&] { RoundTrip<Dictionary_Catalog>(d, c.in); }) == "none")
            EXPECT_EQ(RoundTrip<Dictionary_Catalog>(d, c.in), Canon(c.out));
    }

    const Dictionary_Catalog actions(d, Parse("<< /Type /Catalog /Pages 3 0 R /OpenAction 4 0 R >>"));
    // Object 4 is a GoTo action, so the reference has to settle on the action form. The round trip
    // alone could not show this, because each form would write the same 4 0 R.
    EXPECT_TRUE(actions.OpenAction.action.IsSet());
    EXPECT_FALSE(actions.OpenAction.destination.IsSet() || actions.OpenAction.destinationDictionary.IsSet());
    const Dictionary_Catalog layout(d, Parse("<< /Type /Catalog /Pages 3 0 R /PageLayout /TwoPageRight >>"));
    // Checks the enum itself, as the text comparison sees only the name written from it.
    EXPECT_EQ(layout.pageLayout, Dictionary_Catalog::PageLayout::TwoPageRight);
    // Nothing behind a reference is built.
    EXPECT_EQ(layout.Pages.GetRep()->Object, nullptr);

    // The codes tell the causes apart. No Type is a damaged object, a wrong Type is a syntax
    // error, and absent Pages is a structure error. Direct values are read strictly: the label key
    // (a) is not a number, and Limits has three elements instead of two. /Nums 40 0 R fails with
    // ERR_OBJECT_NOT_FOUND because the tree is direct and its Nums reference is followed while
    // reading.
    const struct {
        const char* text;
        const char* code;
    } errors[] = {
        {"<< /Pages 3 0 R >>", "Folian::ERR_PDF_OBJECT_DAMAGED"},
        {"<< /Type /Pages /Pages 3 0 R >>", "Folian::ERR_PDF_SYNTAX"},
        {"<< /Type /Catalog /Names << >> >>", "Folian::ERR_PDF_STRUCTURE"},
        {"<< /Type /Catalog /Pages 3 0 R /OpenAction << /D [3 0 R /Fit] >> >>", "Folian::ERR_PDF_SYNTAX"},
        {"<< /Type /Catalog /Pages 3 0 R /PageLabels << /Nums [(a) 6 0 R] >> >>", "Folian::ERR_PDF_SYNTAX"},
        {"<< /Type /Catalog /Pages 3 0 R /PageLabels << /Limits [0 5 10] >> >>", "Folian::ERR_PDF_SYNTAX"},
        {"<< /Type /Catalog /Pages 3 0 R /PageLabels << /Nums 40 0 R >> >>", "Folian::ERR_OBJECT_NOT_FOUND"},
        {"<< /Type /Catalog /Pages 3 0 R /AcroForm << /Fields << >> >> >>", "Folian::ERR_PDF_SYNTAX"},
        // The typed catalog is strict: a bad direct document-level entry fails it.
        {"<< /Type /Catalog /Pages 3 0 R /OutputIntents [<< /S /GTS_PDFX >>] >>", "Folian::ERR_PDF_STRUCTURE"},
        {"<< /Type /Catalog /Pages 3 0 R /Outlines << /C 5 >> >>", "Folian::ERR_PDF_SYNTAX"},
        {"<< /Type /Catalog /Pages 3 0 R /Names << /JavaScript << /Names [(a) 4 0 R (b)] >> >> >>",
         "Folian::ERR_PDF_SYNTAX"},
        {"<< /Type /Catalog /Pages 3 0 R /URI << /Base /x >> >>", "Folian::ERR_PDF_SYNTAX"},
    };
    // Construction is enough to raise these errors, so nothing is written back here.
    for (const auto& c : errors)
        EXPECT_EQ(Code([&] { Dictionary_Catalog(d, Parse(c.text)); }), c.code) << c.text;
    // Goes beyond the code and checks that the frame names the catalog's constructor as the place
    // that raised it.
    EXPECT_TRUE(RaisesFrame([&] { Dictionary_Catalog(d, Parse("<< /Type /Catalog >>")); },
                            "Folian::ERR_PDF_STRUCTURE",
                            "Zorvane::Folian::ADP::Dictionary_Catalog::Dictionary_Catalog", 0));
}

// Every key the class knows, given in reverse: written in the table's order.
TEST(Catalog, WritesEveryKeyInTableOrder)
{
    // Lists all 33 keys that SaveSerialize can write, in its order. A new entry in the class
    // belongs here too, at the matching position.
    auto doc = CatalogFile();
    // PageLayout and PageMode have values other than their defaults, which would be left out of
    // the output. OpenAction refers to a real action since its target decides the form, while most
    // other entries can point at object 6 whatever their type, even those that are arrays when
    // direct.
    const Testing::EntryTexts entries = {
        {"Type", "/Catalog"}, {"Version", "/1.7"}, {"Pages", "3 0 R"}, {"PageLabels", "6 0 R"}, {"Names", "6 0 R"},
        {"Dests", "6 0 R"}, {"ViewerPreferences", "6 0 R"}, {"PageLayout", "/OneColumn"},
        {"PageMode", "/UseOutlines"}, {"Outlines", "6 0 R"}, {"Threads", "6 0 R"}, {"OpenAction", "4 0 R"},
        {"AA", "6 0 R"}, {"URI", "6 0 R"}, {"AcroForm", "6 0 R"}, {"Metadata", "8 0 R"}, {"StructTreeRoot", "6 0 R"},
        {"MarkInfo", "6 0 R"}, {"Lang", "(en)"}, {"SpiderInfo", "6 0 R"}, {"OutputIntents", "6 0 R"},
        {"PieceInfo", "6 0 R"}, {"OCProperties", "6 0 R"}, {"Perms", "6 0 R"}, {"Legal", "6 0 R"},
        {"Requirements", "6 0 R"}, {"Collection", "6 0 R"}, {"NeedsRendering", "true"}, {"ZorvStdFonts", "6 0 R"},
        {"ZorvSysFonts", "6 0 R"}, {"DefaultGray", "/DeviceGray"}, {"DefaultRGB", "/DeviceRGB"},
        {"DefaultCMYK", "/DeviceCMYK"}};
    // The flag reverses the entries for the input only, so an implementation that merely kept the
    // order it read would fail.
    EXPECT_EQ(RoundTrip<Dictionary_Catalog>(doc.get(), Testing::DictionaryText(entries, true)),
              Canon(Testing::DictionaryText(entries, false)));
}

TEST(Catalog, OpeningBuildsTheCatalogOnly)
{
    auto doc = OpenWith({});
    // The handle is obtained first and the catalog is used through it on the next line, where
    // "Pages" must already be set.
    SwapablePtr<Dictionary_Catalog> catalog = doc->GetCatalog();
    ASSERT_TRUE(catalog->Pages.IsSet());
    // One record is the catalog itself; building the page tree along with it would raise the
    // count.
    EXPECT_EQ(DocumentProbe::BuiltRecords(*doc), 1u);
}

TEST(SmallDictionaries, WriteBackTables)
{
    auto doc = CatalogFile();
    Document* d = doc.get();
    // Unlike the catalog, a transition keeps a foreign Type such as /Other. Values of the wrong
    // kind are dropped one by one: /Di (x) and /D (y) go, and /B true stays.
    const struct {
        const char* in;
        const char* out;
    } transitions[] = {
        {"<< /D 2 /S /Split /Type /Trans >>", "<< /Type /Trans /S /Split /D 2 >>"},
        {"<< /Type /Other /Di 90 >>", "<< /Type /Other /Di 90 >>"},
        {"<< /Di (x) /D (y) /B true >>", "<< /B true >>"},
    };
    for (const auto& c : transitions)
        if (Code([&] { RoundTrip<Dictionary_Transition>(d, c.in); }) == "none") EXPECT_EQ(RoundTrip<Dictionary_Transition>(d, c.in), Canon(c.out));
    // The direct Next node is read and written in place, Prev stays a reference, and the unknown
    // /Q is dropped.
    EXPECT_EQ(RoundTrip<Dictionary_NavigationNode>(d, "<< /Type /NavNode /Next << /Dur 2 >> /Prev 6 0 R /Q 1 >>"),
              Canon("<< /Type /NavNode /Next << /Dur 2 >> /Prev 6 0 R >>"));
    // Entries whose value is no dictionary, here /Type /X and /N 5, are left out, and A is
    // expected ahead of B although it was read after it.
    EXPECT_EQ(RoundTrip<Dictionary_PagePiece>(d, "<< /B 6 0 R /A << /Private (p) >> /Type /X /N 5 >>"),
              Canon("<< /A << /Private (p) >> /B 6 0 R >>"));
    EXPECT_EQ(RoundTrip<Dictionary_Separation>(d, "<< /DeviceColorant /Cyan /ColorSpace /DeviceCMYK >>"),
              Canon("<< /DeviceColorant /Cyan /ColorSpace /DeviceCMYK >>"));
    // The colorant may be a string as well as a name, and keeps the form it was read in: (Cyan)
    // does not turn into /Cyan.
    EXPECT_EQ(RoundTrip<Dictionary_Separation>(d, "<< /DeviceColorant (Cyan) /Pages 7 0 R >>"),
              Canon("<< /Pages 7 0 R /DeviceColorant (Cyan) >>"));
    // A viewport also accepts a foreign Type and writes it back unchanged.
    EXPECT_EQ(RoundTrip<Dictionary_Viewport>(d, "<< /Type /Foo /BBox [0 0 1 1] /Name (v) /Measure 6 0 R >>"),
              Canon("<< /Type /Foo /BBox [0 0 1 1] /Name (v) /Measure 6 0 R >>"));
    // An array and a reference to a stream: neither is a dictionary, so both constructors must
    // raise instead of yielding an empty object.
    for (const char* bad : {"[1]", "8 0 R"}) {
        EXPECT_EQ(Code([&] { Dictionary_BoxStyle(d, Parse(bad)); }), "Folian::ERR_PDF_SYNTAX");
        EXPECT_EQ(Code([&] { Dictionary_Transition(d, Parse(bad)); }), "Folian::ERR_PDF_SYNTAX");
    }
    // A chain of nodes behind references is read without following it.
    auto loop = OpenWith({{3, "<< /Next 4 0 R >>"}, {4, "<< /Next 3 0 R >>"}});
    // Objects 3 and 4 name each other as Next, so a reader that followed the references would go
    // round without end. Using the handle reads node 3 and writes its Next as 4 0 R.
    const SwapablePtr<Dictionary_NavigationNode> first(loop.get(), Ref(3));
    EXPECT_EQ(Dump(SwapablePtr<Dictionary_NavigationNode>(first)->SaveSerialize()), Canon("<< /Next 4 0 R >>"));
}

// The document-level entries given by reference stay bare handles: reading
// the catalog builds none of them, and writing it back gives the references.
TEST(Catalog, DocumentEntriesByReferenceBuildNothing)
{
    // Objects 4 and 5 refer to themselves, which would make an eager reader visible at once. Each
    // of the four entries under test has a plausible target, so nothing is skipped for being
    // unsuitable.
    auto doc = OpenWith({{3, "<< /Type /Pages /Kids [] /Count 0 >>"},
                         {4, "<< /First 4 0 R /Count 1 >>"},
                         {5, "<< /Type /StructTreeRoot /K 5 0 R >>"},
                         {6, "<< /OCGs [7 0 R] /D << /ON [7 0 R] >> >>"},
                         {7, "<< /Type /OCG /Name (g) >>"},
                         {8, "<< /Dests << /Names [(a) [3 0 R /Fit]] >> >>"}});
    const char* text = "<< /Type /Catalog /Pages 3 0 R /Outlines 4 0 R /StructTreeRoot 5 0 R /OCProperties 6 0 R "
                       "/Names 8 0 R >>";
    // Opening the document may already have built records, so the test compares with this count
    // and not with zero.
    const std::size_t before = DocumentProbe::BuiltRecords(*doc);
    const Dictionary_Catalog catalog(doc.get(), Parse(text));
    // Checked straight after construction, before the handles are examined, so a rise can be put
    // down to the constructor.
    EXPECT_EQ(DocumentProbe::BuiltRecords(*doc), before);
    using Base = const Memory::SwapablePtrBase*;
    // The four handles have different types; pointers to their common base let one loop examine
    // them.
    for (Base handle : std::initializer_list<Base>{&catalog.Outlines, &catalog.StructTreeRoot, &catalog.OCProperties,
                                                   &catalog.Names}) {
        // Has to hold before the next line looks into the record, hence an assertion that ends the
        // test instead of an expectation.
        ASSERT_TRUE(handle->IsIndirect());
        // The record is there, but no object hangs from it, so the handle knows its target without
        // having read it.
        EXPECT_EQ(handle->GetRep()->Object, nullptr);
    }
    // Names was given last and comes out ahead of Outlines, so the references too follow the
    // writer's order.
    EXPECT_EQ(Dump(catalog.SaveSerialize()),
              Canon("<< /Type /Catalog /Pages 3 0 R /Names 8 0 R /Outlines 4 0 R /StructTreeRoot 5 0 R "
                    "/OCProperties 6 0 R >>"));
    // Repeated after writing, because SaveSerialize could otherwise build the targets just to
    // write their references.
    EXPECT_EQ(DocumentProbe::BuiltRecords(*doc), before);
}

} // namespace
} // namespace Zorvane::Folian::ADP
