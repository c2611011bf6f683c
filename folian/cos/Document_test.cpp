/*
 * Builds small PDF files as text in memory, opens them as documents and checks what opening
 * accepts, refuses and derives from them. PdfText assembles the objects, cross-reference section
 * and trailer, often by way of SimpleFile or EncryptedFile, and OpenDocument turns the text into a
 * document. A refusal is matched by RaisesFrame on error code, raising function and line number
 * together, so changing one of these in the document code means changing the expectation here.
 * Encrypted files are opened with a fake security handler, whose recorded values show what the
 * document passed on.
 */
#include "folian/cos/Document.h"

#include <gtest/gtest.h>

#include "folian/ErrorCodes.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Module.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::OpenDocument;
using Testing::PdfText;

// The function expected in a refusal raised by the constructor itself; refusals from functions it
// calls name those functions instead.
const char* const kCtor = "Zorvane::Folian::COS::Document::Document";

// Size is 4 even when `more` is empty and object 3 is not written. Number 3 is then free, which
// the test of the reserved Info number depends on.
std::string SimpleFile(const std::string& header, const std::string& catalogEntries = {},
                       const std::string& more = {})
{
    PdfText t(header);
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
    t.Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    if (!more.empty())
        t.Obj(3, more);
    // The order matters: the table can list only objects already added, and the start offset
    // closes the file.
    t.XRef().Trailer("/Size 4 /Root 1 0 R").StartXRef();
    return t.Text();
}

TEST(DocumentOpen, HeaderAnywhereAndOffsetsAsTheyAre)
{
    // The junk shifts every object; the table's offsets count it, so they
    // are right only when used as they stand.
    const std::string text = SimpleFile("garbage before the header\n%PDF-1.4\n");
    const auto document = OpenDocument(text);
    EXPECT_EQ(document->GetMinorVersion(), 4);
    // The first "xref" in the text is the table's keyword, since "startxref" comes after it. The
    // expected offset therefore includes the junk before the header.
    EXPECT_EQ(document->GetStartXRef(), static_cast<std::int64_t>(text.find("xref")));
    EXPECT_EQ(Testing::DumpObject(*document, ObjID(2, 0)), "<</Type /Pages /Kids [] /Count 0>>");
}

TEST(DocumentOpen, RefusedFiles)
{
    // Code and function alone do not tell all cases apart: "no header" and "no Root" share both
    // and differ only in the line, 336 against 358.
    struct Case {
        const char* name;
        std::string text;
        const char* code;
        const char* function;
        int line;
    };
    const Case cases[] = {
        {"no header", "1 0 obj << >> endobj", "Folian::ERR_PDF_STRUCTURE", kCtor, 336},
        {"PDF 2.0", SimpleFile("%PDF-2.0\n"), "Folian::ERR_PDF_SYNTAX", kCtor, 347},
        {"PDF 1.8", SimpleFile("%PDF-1.8\n"), "Folian::ERR_WRONG_PARAM",
         "Zorvane::Folian::COS::Document::GetVersionInt", 3410},
        {"ends after %PDF-1", "%PDF-1", "Folian::ERR_PDF_SYNTAX", kCtor, 347},
        {"no Root", PdfText().Obj(1, "<< >>").XRef().Trailer("/Size 2").StartXRef().Text(),
         "Folian::ERR_PDF_STRUCTURE", kCtor, 358},
        {"Root not a reference", PdfText().Obj(1, "<< >>").XRef().Trailer("/Size 2 /Root 1").StartXRef().Text(),
         "Folian::ERR_PDF_STRUCTURE", "Zorvane::Folian::COS::Document::CRTReadTrailerDic", 1175},
        {"catalog Version 2.0", SimpleFile("%PDF-1.4\n", "/Version /2.0"), "Folian::ERR_WRONG_PARAM",
         "Zorvane::Folian::COS::Document::GetVersionInt", 3410},
        {"startxref not a number", "%PDF-1.4\n1 0 obj << >> endobj\nstartxref\n/Name\n%%EOF",
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::COS::Document::CRTLoad", 613},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RaisesFrame([&] { OpenDocument(c.text); }, c.code, c.function, c.line));
    }
}

TEST(DocumentOpen, EmptyStreamAndDataOfErrors)
{
    EXPECT_TRUE(RaisesFrame([] { Document(nullptr, nullptr, nullptr, {}); }, "Folian::ERR_WRONG_PARAM", kCtor, 317));
    EXPECT_TRUE(RaisesFrame([] { OpenDocument(""); }, "Folian::ERR_WRONG_PARAM", kCtor, 317));
    // Receives the raised errors, so that the data of the last one can be checked besides its
    // frame.
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([] { OpenDocument(SimpleFile("%PDF-1.9\n")); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Document::GetVersionInt", 3410, &raised));
    EXPECT_EQ(raised.back().Data1, u"1.9");
    EXPECT_TRUE(RaisesFrame([] { OpenDocument("%PDF-1.4\nstartxref\n(12)\n"); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Document::CRTLoad", 613, &raised));
    // The string (12) is refused although its content is all digits: the kind of token counts.
    // Data1 carries the content without the parentheses.
    EXPECT_EQ(raised.back().Data1, u"12");
}

// The expected minor version is the highest that applies: a 1.4 header with a catalog Version of
// 1.6 gives 6, with 1.2 it stays 4. Values that are not names are passed over without an error.
TEST(DocumentOpen, MinorVersion)
{
    struct Case {
        const char* name;
        std::string text;
        int minor;
    };
    // The Version entry points to object 3, which holds the name /1.7, so the reference has to be
    // followed to get 7.
    PdfText byReference("%PDF-1.4\n");
    byReference.Obj(1, "<< /Type /Catalog /Version 3 0 R >>").Obj(3, "/1.7");
    byReference.XRef().Trailer("/Size 4 /Root 1 0 R").StartXRef();
    // The header says 1.4 and the catalog has no Version, so the expected 5 can come only from the
    // cross-reference stream.
    PdfText withStream("%PDF-1.4\n");
    withStream.Obj(1, "<< /Type /Catalog >>").XRefStream(2, "/Root 1 0 R").StartXRef();
    const Case cases[] = {
        {"1.3 never asks the catalog", SimpleFile("%PDF-1.3\n", "/Version /1.6"), 3},
        {"catalog raises 1.4 to 1.6", SimpleFile("%PDF-1.4\n", "/Version /1.6"), 6},
        {"catalog never lowers", SimpleFile("%PDF-1.4\n", "/Version /1.2"), 4},
        {"a number is no version", SimpleFile("%PDF-1.4\n", "/Version 1.6"), 4},
        {"null is no version", SimpleFile("%PDF-1.4\n", "/Version null"), 4},
        {"Version by reference", byReference.Text(), 7},
        {"a cross-reference stream needs 1.5", withStream.Text(), 5},
        {"1.7 header", SimpleFile("%PDF-1.7\n"), 7},
        {"1.0 header", SimpleFile("%PDF-1.0\n"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenDocument(c.text)->GetMinorVersion(), c.minor);
    }
}

TEST(DocumentOpen, CatalogReadForItsVersionMustBeReadable)
{
    // A 1.4 file reads its catalog while opening, so one that cannot be
    // read keeps the file shut; a 1.3 file opens and reads the default.
    PdfText t14("%PDF-1.4\n");
    // Root names object 5, while the file holds only object 1.
    t14.Obj(1, "<< /Type /Catalog >>").XRef().Trailer("/Size 2 /Root 5 0 R").StartXRef();
    EXPECT_TRUE(RaisesFrame([&] { OpenDocument(t14.Text()); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            "Zorvane::Folian::COS::Document::CRTGetObjEntry", 1809));
    PdfText t13("%PDF-1.3\n");
    t13.Obj(1, "<< /Type /Catalog >>").XRef().Trailer("/Size 2 /Root 5 0 R").StartXRef();
    const auto document = OpenDocument(t13.Text());
    // The default stands in for the missing object 5; the catalog in object 1 is not used, and
    // Pages is null.
    EXPECT_EQ(Testing::DumpObject(*document, ObjID(5, 0)), "<</Type /Catalog /Pages null>>");
}

TEST(DocumentOpen, GivesItsDocumentIdBackEvenWhenItFails)
{
    // Kept outside the block below, because the document must be destroyed, and its number
    // released, before the later opens.
    int first = 0;
    {
        const auto document = OpenDocument(SimpleFile("%PDF-1.4\n"));
        first = document->GetDocumentID();
        EXPECT_GT(first, 0);
    }
    // If failed opens kept their numbers, these 150 would use up the one released above and the
    // last open would get a different one.
    for (int i = 0; i < 150; ++i)
        EXPECT_ANY_THROW(OpenDocument(SimpleFile("%PDF-2.0\n")));
    const auto again = OpenDocument(SimpleFile("%PDF-1.4\n"));
    EXPECT_EQ(again->GetDocumentID(), first);
}

TEST(DocumentOpen, ReservesAnInfoNumberWhenTheTrailerHasNone)
{
    const auto document = OpenDocument(SimpleFile("%PDF-1.4\n"));
    // The number follows the highest object in the file, 2, and is not taken from Size, which is
    // 4.
    EXPECT_EQ(document->GetInfoID(), ObjID(3, 0));
    // Reserving the number already counts as a change, though nobody edited the document; the file
    // with its own Info below stays unmodified.
    EXPECT_TRUE(document->IsModified());
    const ObjectPtr info = document->ReadIndirectObjectByID(ObjID(3, 0));
    // An assertion that stops the test, so that the Producer entry is not dereferenced when the
    // dictionary is not as expected.
    ASSERT_EQ(info->Entries.Count(), 1u);
    EXPECT_EQ(info->Entries.Get("Producer")->Text, GetProducerString());
    // The reserved number is in use, with nothing in the file behind it.
    EXPECT_TRUE(document->CheckIfObjectIDExists(ObjID(3, 0)));
    // ReadIndirectObjectByID supplied a dictionary for this number above, but this direct call to
    // the internal reader raises.
    EXPECT_TRUE(RaisesFrame([&] { document->ReadIndirectObjectInternal(ObjID(3, 0), false, false, true); },
                            "Folian::ERR_PDF_STRUCTURE",
                            "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2249));

    PdfText withInfo;
    withInfo.Obj(1, "<< /Type /Catalog >>").Obj(2, "<< /Producer (me) >>");
    withInfo.XRef().Trailer("/Size 3 /Root 1 0 R /Info 2 0 R").StartXRef();
    const auto other = OpenDocument(withInfo.Text());
    EXPECT_EQ(other->GetInfoID(), ObjID(2, 0));
    EXPECT_FALSE(other->IsModified());
}

// Encrypted documents: what the document reads itself and hands to the
// handler.
std::string EncryptedFile(const std::string& encrypt, bool byReference = false, const std::string& header = "%PDF-1.6\n")
{
    PdfText t(header);
    t.Obj(1, "<< /Type /Catalog >>");
    // The two ID strings are the bytes 01 02 and 03 04, which the handler is expected to receive
    // in this order. There is no Info entry, so opening such a file also reserves a number for it.
    std::string trailer = "/Size 3 /Root 1 0 R /ID [<0102> <0304>] /Encrypt ";
    // By reference the dictionary becomes object 2; otherwise it sits in the trailer and the file
    // has object 1 alone.
    if (byReference) {
        t.Obj(2, "<< " + encrypt + " >>");
        trailer += "2 0 R";
    } else {
        trailer += "<< " + encrypt + " >>";
    }
    t.XRef().Trailer(trailer).StartXRef();
    return t.Text();
}

TEST(DocumentOpen, EncryptionSettings)
{
    struct Case {
        const char* name;
        std::string encrypt;
        const char* code; // null: opens
        int line;
    };
    // V 0 and V 5 fail at the same line, while a missing V is accepted. EFF is refused as not
    // implemented when it names another filter than StmF, even though CF defines both.
    const Case cases[] = {
        {"V 2", "/Filter /Standard /V 2 /Length 128", nullptr, 0},
        {"no V", "/Filter /Standard", nullptr, 0},
        {"V 4 with crypt filters", "/V 4 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /StdCF", nullptr, 0},
        {"V a name", "/V /Two", "Folian::ERR_PDF_SYNTAX", 468},
        {"V 5 (AES-256) refused", "/V 5 /R 6", "Folian::ERR_PDF_SYNTAX", 473},
        {"V 0", "/V 0", "Folian::ERR_PDF_SYNTAX", 473},
        {"CF not a dictionary", "/V 4 /CF [1]", "Folian::ERR_PDF_SYNTAX", 512},
        {"StmF not a name", "/V 4 /StmF (x)", "Folian::ERR_PDF_SYNTAX", 520},
        {"StrF not a name", "/V 4 /StrF 1", "Folian::ERR_PDF_SYNTAX", 528},
        {"EFF not a name", "/V 4 /EFF 1", "Folian::ERR_PDF_SYNTAX", 536},
        {"EFF of its own", "/V 4 /StmF /StdCF /EFF /Other /CF << /StdCF << >> /Other << >> >>",
         "Folian::ERR_NOT_IMPLEMENTED", 548},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new handler for each case, so that values recorded by an earlier one cannot satisfy
        // the checks.
        auto handler = std::make_shared<Testing::FakeSecurityHandler>();
        if (c.code) {
            EXPECT_TRUE(RaisesFrame([&] { OpenDocument(EncryptedFile(c.encrypt), handler); }, c.code, kCtor, c.line));
            continue;
        }
        const auto document = OpenDocument(EncryptedFile(c.encrypt), handler);
        EXPECT_EQ(handler->Encrypt.substr(0, 2), "<<");
        // Comes from the default header of EncryptedFile, %PDF-1.6.
        EXPECT_EQ(handler->MinorVersion, 6);
        EXPECT_EQ(handler->FirstID, "\x01\x02");
        EXPECT_EQ(handler->SecondID, "\x03\x04");
        // Compared with the document and not with a number, so the check also covers the case
        // without V.
        EXPECT_EQ(handler->V, document->GetV());
    }
}

TEST(DocumentOpen, EncryptDictionaryByReference)
{
    auto handler = std::make_shared<Testing::FakeSecurityHandler>();
    const auto document = OpenDocument(EncryptedFile("/Filter /Standard /V 1 /O (owner) /U (user)", true), handler);
    // Read without decryption, and never offered as an ordinary object.
    EXPECT_EQ(handler->Encrypt, "<</Filter /Standard /V 1 /O \"owner\" /U \"user\">>");
    EXPECT_EQ(handler->V, 1);
    // No call was recorded while opening, which shows that the dictionary's strings did not pass
    // through the handler.
    EXPECT_TRUE(handler->Calls.empty());
    EXPECT_FALSE(document->CheckIfObjectIDExists(ObjID(2, 0)));
    std::vector<ObjID> ids;
    document->GetIndirectObjectIDs(ids);
    // Object 2, the encryption dictionary, is left out, and 3 is the number reserved for Info.
    EXPECT_EQ(ids, (std::vector<ObjID>{ObjID(1, 0), ObjID(3, 0)}));
    EXPECT_TRUE(RaisesFrame([&] { document->ReadIndirectObjectByID(ObjID(2, 0)); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal", 2057));
}

TEST(DocumentOpen, EncryptedWithoutHandlerOrPassword)
{
    // No handler is given, so the constructor refuses the file before a password could matter.
    EXPECT_TRUE(RaisesFrame([] { OpenDocument(EncryptedFile("/Filter /Standard /V 1")); },
                            "Folian::ERR_PDF_NO_SEC_HANDLER", kCtor, 415));
    auto handler = std::make_shared<Testing::FakeSecurityHandler>();
    handler->RefusePassword = true;
    EXPECT_TRUE(RaisesFrame([&] { OpenDocument(EncryptedFile("/Filter /Standard /V 1"), handler); },
                            "Folian::ERR_PDF_WRONG_PASSWORD",
                            "Zorvane::Folian::COS::Testing::FakeSecurityHandler::OnDocumentOpen", 1));
}

} // namespace
} // namespace Zorvane::Folian::COS
