/*
 * Builds small PDF texts whose strings and streams are stored already encrypted, opens them as a
 * Document with a fake security handler, and checks what reading an object gives back. The fake's
 * ciphers are plain XORs with a different value for each method, so a wrong choice of crypt filter
 * or a second decryption shows up as garbled text. The handler also records its calls, which lets
 * the tests check the object id, key and method used. Malformed filters and unsupported V values
 * are matched against the exact error frame. The last test looks into the memory of a destroyed
 * document for its key.
 */
#include "folian/cos/Document.h"

#include <algorithm>
#include <new>

#include <gtest/gtest.h>

#include "folian/cos/Object.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::Dump;
using Testing::FakeSecurityHandler;
using Testing::Hex;
using Testing::OpenDocument;
using Testing::PdfText;
using Testing::Xor;

// DecryptObjectData's helpers raise under this one name too, so the number passed with it is what
// tells one error from another.
const char* const kDecrypt = "Zorvane::Folian::COS::Document::DecryptObjectData";

// RC4 in the fake handler XORs with 1, AES with 2.
std::string Rc4(const std::string& s) { return Xor(s, 1); }
// XOR undoes itself, so the same call that the handler uses to decrypt also prepares the stored
// bytes.
std::string Aes(const std::string& s) { return Xor(s, 2); }

// Streams default to StdCF (AES, method 1) and strings to StrCF (RC4, method 0), so mixing up StmF
// and StrF cannot go unnoticed. NoneCF and BadCF are reached only by a stream that names them in
// its own Crypt filter.
const std::string kV4 = "/Filter /Standard /V 4 /R 4 /StmF /StdCF /StrF /StrCF /CF << /StdCF << /CFM /AESV2 >> "
                        "/StrCF << /CFM /V2 >> /NoneCF << /CFM /None >> /BadCF << /CFM /Foo >> >>";

// Keeps the handler beside the document so that a test can inspect the recorded calls after
// reading.
struct Encrypted {
    std::shared_ptr<FakeSecurityHandler> Handler = std::make_shared<FakeSecurityHandler>();
    std::unique_ptr<Document> Doc;
};

// Finishes the file and opens it. The cross-reference table and trailer are appended to t here, so
// every object must have been added before.
Encrypted Open(PdfText& t, const std::string& encrypt, bool encryptMetadata = true)
{
    // Encrypt is a direct dictionary in the trailer, so the document takes it as it is, without
    // reading an indirect object first.
    t.XRef().Trailer("/Root 1 0 R /ID [(first) (second)] /Encrypt << " + encrypt + " >>").StartXRef();
    Encrypted e;
    // Must be set before the document is opened: the constructor asks the handler once whether
    // metadata is encrypted and keeps the answer.
    e.Handler->EncryptMetadata = encryptMetadata;
    e.Doc = OpenDocument(t.Text(), e.Handler);
    return e;
}

// One object per route through the choice of crypt filter, all read from a single V 4 document.
TEST(DocumentDecrypt, CryptFiltersOfAV4Document)
{
    // Stream 3 needs both filters, StrF for its Note and StmF for its data. In 4 only the leading
    // Crypt and its parameters are taken off, while in 9 nothing is left, so Filter and
    // DecodeParms go altogether. Stream 5 passes whole to the handler's Decrypt, which here puts
    // "none:" in front; Length stays 14 although the data has grown. Stream 7 is skipped together
    // with its dictionary, and 10 names no filter, which means Identity.
    PdfText t("%PDF-1.6\n");
    t.Obj(1, "<< /Type /Catalog /Title " + Hex(Rc4("title")) + " >>");
    t.Obj(2, "[" + Hex(Rc4("one")) + " << /Two " + Hex(Rc4("two")) + " >> ()]");
    t.Stream(3, "/Note " + Hex(Rc4("note")), Aes("stream data"));
    t.Stream(4, "/Filter [/Crypt /FlateDecode] /DecodeParms [<< /Name /Identity >> null]", "plain");
    t.Stream(5, "/Filter /Crypt /DecodeParms << /Name /NoneCF >>", "by the handler");
    t.Stream(6, "/Type /Metadata /Subtype /XML", Aes("<xmp/>"));
    t.Stream(7, "/Type /XRef /ID [(clear)]", "rows");
    t.Stream(8, "/Filter [/FlateDecode] /DecodeParms << /Predictor 12 >>", Aes("deflated"));
    t.Stream(9, "/Filter [/Crypt] /DecodeParms [<< /Name /StrCF >>]", Rc4("via StrCF"));
    t.Stream(10, "/Filter /Crypt", "identity");
    t.Stream(11, "/Filter []", Aes("empty chain"));
    t.Stream(12, "", "");
    const Encrypted e = Open(t, kV4);
    Document& d = *e.Doc;
    struct Case {
        std::int64_t number;
        std::string expected;
    };
    const Case cases[] = {
        {1, "<</Type /Catalog /Title \"title\">>"},
        {2, "[\"one\" <</Two \"two\">> \"\"]"},
        {3, "stream<</Note \"note\" /Length 11>>\"stream\\x20data\""},
        {4, "stream<</Filter [/FlateDecode] /DecodeParms [null] /Length 5>>\"plain\""},
        {5, "stream<</Length 14>>\"none:by\\x20the\\x20handler\""},
        {6, "stream<</Type /Metadata /Subtype /XML /Length 6>>\"<xmp/>\""},
        {7, "stream<</Type /XRef /ID [\"clear\"] /Length 4>>\"rows\""},
        {8, "stream<</Filter [/FlateDecode] /DecodeParms <</Predictor 12>> /Length 8>>\"deflated\""},
        {9, "stream<</Length 9>>\"via\\x20StrCF\""},
        {10, "stream<</Length 8>>\"identity\""},
        {11, "stream<</Filter [] /Length 11>>\"empty\\x20chain\""},
        {12, "stream<</Length 0>>\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Dump(d.ReadIndirectObjectByID(ObjID(c.number, 0))), c.expected);
    }
    // Every string and stream of one object goes under that object's id;
    // keys come once per crypt filter.
    e.Handler->Calls.clear();
    // Calls was emptied just before, so only this read is counted. The object holds three strings,
    // but the empty one returns before the handler is asked, which leaves two calls.
    d.ReadIndirectObjectByID(ObjID(2, 0));
    ASSERT_EQ(e.Handler->Calls.size(), 2u);
    for (const FakeSecurityHandler::Call& call : e.Handler->Calls) {
        // The string in the nested dictionary also goes under the id of the enclosing object,
        // since it has none of its own.
        EXPECT_EQ(call.ID, ObjID(2, 0));
        EXPECT_EQ(call.Key, "key-V2");
        EXPECT_EQ(call.Method, 0);
    }
    // Not reset above, so this covers all the reads: one request for StdCF and one for StrCF,
    // although streams 3, 6, 8 and 11 share the first.
    EXPECT_EQ(e.Handler->KeyRequests, 2);
}

// The document takes the setting from the handler, not from the Encrypt entry, hence the extra
// argument to Open. Stream 3 shows that other streams are still decrypted.
TEST(DocumentDecrypt, MetadataInTheClear)
{
    PdfText t("%PDF-1.6\n");
    t.Obj(1, "<< /Type /Catalog >>");
    t.Stream(2, "/Type /Metadata /Subtype /XML", "<xmp/>");
    t.Stream(3, "", Aes("other"));
    const Encrypted e = Open(t, kV4 + " /EncryptMetadata false", false);
    EXPECT_EQ(e.Doc->ReadIndirectObjectByID(ObjID(2, 0))->Text, "<xmp/>");
    EXPECT_EQ(e.Doc->ReadIndirectObjectByID(ObjID(3, 0))->Text, "other");
}

TEST(DocumentDecrypt, CompressedObjectsComeFromTheDecryptedObjectStream)
{
    PdfText t("%PDF-1.6\n");
    t.Obj(1, "<< /Type /Catalog >>");
    // Object 3 at offset 0 after First; the pair is four bytes long, which is why First is 4.
    const std::string header = "3 0 ";
    t.Stream(2, "/Type /ObjStm /N 1 /First 4", Aes(header + "(inside)"));
    // Taken before the cross-reference stream is added, because startxref must give the offset
    // where that object begins.
    const std::int64_t at = t.Size();
    const std::vector<int> w{1, 4, 2};
    // Index [1 3] makes the rows stand for objects 1 to 3. The first two hold type 1, a file
    // offset and a generation; the last, {2, 2, 0}, puts object 3 in object stream 2 at index 0.
    t.Stream(9, "/Type /XRef /Size 4 /W [1 4 2] /Index [1 3] /Root 1 0 R /ID [(a) (b)] /Encrypt << " + kV4 + " >>",
             PdfText::StreamRow(w, {1, static_cast<std::uint64_t>(t.Offset(1)), 0}) +
                 PdfText::StreamRow(w, {1, static_cast<std::uint64_t>(t.Offset(2)), 0}) +
                 PdfText::StreamRow(w, {2, 2, 0}));
    t.StartXRef(at);
    auto handler = std::make_shared<FakeSecurityHandler>();
    const auto document = OpenDocument(t.Text(), handler);
    EXPECT_EQ(Dump(document->ReadIndirectObjectByID(ObjID(3, 0))), "\"inside\"");
    // A single call, for the object stream under its own id. The string inside must not be
    // decrypted again: StrF would garble text that is already plain.
    ASSERT_EQ(handler->Calls.size(), 1u);
    EXPECT_EQ(handler->Calls[0].ID, ObjID(2, 0));
    EXPECT_EQ(handler->Calls[0].Method, 1);
}

TEST(DocumentDecrypt, CatalogInAnEncryptedObjectStream)
{
    // The catalog's Version can be read only after the handler has opened
    // the document, since its object stream must be decrypted first.
    PdfText t("%PDF-1.5\n");
    const std::string header = "1 0 ";
    t.Stream(2, "/Type /ObjStm /N 1 /First 4", Aes(header + "<< /Type /Catalog /Version /1.7 >>"));
    const std::int64_t at = t.Size();
    const std::vector<int> w{1, 4, 2};
    // Without Index the rows start at object 0, so the first is the free entry and the second
    // places the catalog in object stream 2.
    t.Stream(9, "/Type /XRef /Size 3 /W [1 4 2] /Root 1 0 R /ID [(a) (b)] /Encrypt << " + kV4 + " >>",
             PdfText::StreamRow(w, {0, 0, 65535}) + PdfText::StreamRow(w, {2, 2, 0}) +
                 PdfText::StreamRow(w, {1, static_cast<std::uint64_t>(t.Offset(2)), 0}));
    t.StartXRef(at);
    auto handler = std::make_shared<FakeSecurityHandler>();
    const auto document = OpenDocument(t.Text(), handler);
    // The handler was opened with the header's 5; the catalog's 1.7 raised the document's version
    // only afterwards.
    EXPECT_EQ(handler->MinorVersion, 5);
    EXPECT_EQ(document->GetMinorVersion(), 7);
    EXPECT_EQ(Dump(document->ReadIndirectObjectByID(ObjID(1, 0))), "<</Type /Catalog /Version /1.7>>");
}

// A signature's Contents is read as it stands, at any depth of the object;
// dictionaries that only look like signatures are decrypted throughout.
TEST(DocumentDecrypt, SignatureContentsStayAsStored)
{
    // The length is given because the last byte is zero, where a plain literal would end after
    // three bytes.
    const std::string sig("\x30\x82\x01\x00", 4);
    // Values expected as stored are written without Rc4, so decrypting them by mistake would
    // change them. In the nested case the outer field has no ByteRange and its Contents is
    // decrypted, while the inner dictionary is judged by itself; there even an empty ByteRange
    // counts.
    const struct {
        const char* name;
        std::string stored;
        const char* expected;
    } cases[] = {
        {"signature", "<< /Type /Sig /ByteRange [0 1 2 3] /Contents " + Hex(sig) + " /Name " + Hex(Rc4("me")) + " >>",
         "<</Type /Sig /ByteRange [0 1 2 3] /Contents \"0\\x82\\x01\\x00\" /Name \"me\">>"},
        {"inside an array and a field", "[<< /FT /Sig /Contents " + Hex(Rc4("field")) +
                                            " /V << /Type /Sig /ByteRange [] /Contents (raw) >> >>]",
         "[<</FT /Sig /Contents \"field\" /V <</Type /Sig /ByteRange [] /Contents \"raw\">>>>]"},
        {"no ByteRange", "<< /Type /Sig /Contents " + Hex(Rc4("sig")) + " >>", "<</Type /Sig /Contents \"sig\">>"},
        {"not Type Sig", "<< /Type /DocTimeStamp /ByteRange [0 1 2 3] /Contents " + Hex(Rc4("stamp")) + " >>",
         "<</Type /DocTimeStamp /ByteRange [0 1 2 3] /Contents \"stamp\">>"},
        {"Contents not a string", "<< /Type /Sig /ByteRange [0 1 2 3] /Contents [" + Hex(Rc4("a")) + "] >>",
         "<</Type /Sig /ByteRange [0 1 2 3] /Contents [\"a\"]>>"},
        {"field merged with its value", "<< /FT /Sig /T " + Hex(Rc4("f")) + " /ByteRange [0 1 2 3] /Contents " +
                                            Hex(sig) + " >>",
         "<</FT /Sig /T \"f\" /ByteRange [0 1 2 3] /Contents \"0\\x82\\x01\\x00\">>"},
        {"field with a ByteRange, no Contents", "<< /FT /Sig /ByteRange [0 1 2 3] /TU " + Hex(Rc4("tip")) + " >>",
         "<</FT /Sig /ByteRange [0 1 2 3] /TU \"tip\">>"},
        {"FT not Sig", "<< /FT /Tx /ByteRange [0 1 2 3] /Contents " + Hex(Rc4("text")) + " >>",
         "<</FT /Tx /ByteRange [0 1 2 3] /Contents \"text\">>"},
    };
    // V 2 uses the default key and V 4 the StrCF filter, but both end in RC4, so the same stored
    // bytes and expected results serve for both.
    for (const std::string& encrypt : {std::string("/Filter /Standard /V 2 /Length 128"), kV4}) {
        SCOPED_TRACE(encrypt);
        PdfText t("%PDF-1.6\n");
        t.Obj(1, "<< /Type /Catalog >>");
        std::int64_t n = 2;
        for (const auto& c : cases)
            t.Obj(n++, c.stored);
        const Encrypted e = Open(t, encrypt);
        // Back to the first case's object; number 1 is the catalog.
        n = 2;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Dump(e.Doc->ReadIndirectObjectByID(ObjID(n++, 0))), c.expected);
        }
    }
}

// The first eight cases fail while the filter name is being chosen, the last two when that name is
// looked up and applied. For example, [1 2] has two parameters for one filter and gives 2774,
// whereas [5] matches in count but is neither a dictionary nor null and gives 2792.
TEST(DocumentDecrypt, CryptFilterErrors)
{
    PdfText t("%PDF-1.6\n");
    t.Obj(1, "<< /Type /Catalog >>");
    struct Case {
        std::string entries;
        const char* code;
        int line;
    };
    const Case cases[] = {
        {"/Filter [/FlateDecode /Crypt]", "Folian::ERR_NOT_IMPLEMENTED", 2782},
        {"/Filter 5", "Folian::ERR_PDF_SYNTAX", 2840},
        {"/Filter /Crypt /DecodeParms [1]", "Folian::ERR_PDF_SYNTAX", 2745},
        {"/Filter /Crypt /DecodeParms << /Name (x) >>", "Folian::ERR_PDF_SYNTAX", 2760},
        {"/Filter [/Crypt] /DecodeParms [1 2]", "Folian::ERR_PDF_SYNTAX", 2774},
        {"/Filter [1]", "Folian::ERR_PDF_SYNTAX", 2788},
        {"/Filter [/Crypt] /DecodeParms [5]", "Folian::ERR_PDF_SYNTAX", 2792},
        {"/Filter [/Crypt] /DecodeParms [<< /Name 1 >>]", "Folian::ERR_PDF_SYNTAX", 2819},
        {"/Filter [/Crypt] /DecodeParms [<< /Name /BadCF >>]", "Folian::ERR_PDF_UNSUPPORTED_FEATURE", 2928},
        {"/Filter [/Crypt] /DecodeParms [<< /Name /Missing >>]", "Folian::ERR_PDF_STRUCTURE", 2876},
    };
    std::int64_t n = 2;
    for (const Case& c : cases)
        t.Stream(n++, c.entries, "data");
    // Opening succeeds despite the bad streams, since their filters are examined only when each
    // one is read.
    const Encrypted e = Open(t, kV4);
    n = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        EXPECT_TRUE(RaisesFrame([&] { e.Doc->ReadIndirectObjectByID(ObjID(n, 0)); }, c.code, kDecrypt, c.line));
        ++n;
    }
    // The id is checked before anything else, so the kind and content of the object do not matter.
    Object string("x", false);
    EXPECT_TRUE(RaisesFrame([&] { e.Doc->DecryptObjectData(string, ObjID()); }, "Folian::ERR_WRONG_PARAM", kDecrypt,
                            2645));
}

// Opening accepts a missing V, which counts as 0, as well as V 3 and an StmF that CF does not
// define. Each fails only once there is data to decrypt.
TEST(DocumentDecrypt, ByV)
{
    struct Case {
        const char* name;
        std::string encrypt;
        const char* code; // null: decrypts
        int line;
    };
    const Case cases[] = {
        {"V 1 uses the default key", "/Filter /Standard /V 1", nullptr, 0},
        {"V 2 uses the default key", "/Filter /Standard /V 2 /Length 128", nullptr, 0},
        {"V 3 is not supported", "/Filter /Standard /V 3", "Folian::ERR_PDF_UNSUPPORTED_FEATURE", 2715},
        {"no V is not supported", "/Filter /Standard", "Folian::ERR_PDF_UNSUPPORTED_FEATURE", 2707},
        {"StmF missing from CF", "/V 4 /StmF /Gone /CF << /StdCF << /CFM /V2 >> >>", "Folian::ERR_PDF_STRUCTURE", 2876},
        {"StmF without CF", "/V 4 /StmF /StdCF", "Folian::ERR_PDF_STRUCTURE", 2876},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfText t("%PDF-1.4\n");
        // The data must not be empty, or the read would return before V is looked at and the error
        // cases would not raise.
        t.Obj(1, "<< /Type /Catalog >>").Stream(2, "", Rc4("data"));
        const Encrypted e = Open(t, c.encrypt);
        if (c.code) {
            EXPECT_TRUE(RaisesFrame([&] { e.Doc->ReadIndirectObjectByID(ObjID(2, 0)); }, c.code, kDecrypt, c.line));
            continue;
        }
        EXPECT_EQ(e.Doc->ReadIndirectObjectByID(ObjID(2, 0))->Text, "data");
        EXPECT_EQ(e.Handler->Calls.back().Key, "default");
        EXPECT_EQ(e.Handler->Calls.back().Method, 0);
    }
}

// The document's copy of the handler's key is wiped when the document goes:
// the default key "default" of the fake handler is short enough to live
// inside the document object, where it can be looked for afterwards.
TEST(DocumentDecrypt, KeysAreWipedWithTheDocument)
{
    PdfText t("%PDF-1.4\n");
    t.Obj(1, "<< /Type /Catalog /Title " + Hex(Rc4("title")) + " >>");
    // V 2 makes the document fetch the default key on opening; with V 4 it would hold only filter
    // keys, in map nodes outside the object.
    t.XRef().Trailer("/Root 1 0 R /ID [(first) (second)] /Encrypt << /Filter /Standard /V 2 /R 3 >>").StartXRef();
    // The document is built in this buffer and destroyed by hand, so its bytes can still be
    // searched after the destructor has run.
    alignas(Document) unsigned char storage[sizeof(Document)];
    auto* document = new (storage) Document(Testing::MakeStream(t.Text()), std::make_shared<FakeSecurityHandler>(),
                                            nullptr, Document::Options{});
    EXPECT_EQ(Testing::DumpObject(*document, ObjID(1, 0)), "<</Type /Catalog /Title \"title\">>");
    const std::string key = "default";
    // Shows first that the search can find the key; otherwise its absence below would prove
    // nothing.
    ASSERT_NE(std::search(storage, storage + sizeof storage, key.begin(), key.end()), storage + sizeof storage);
    document->~Document();
    EXPECT_EQ(std::search(storage, storage + sizeof storage, key.begin(), key.end()), storage + sizeof storage);
}

} // namespace
} // namespace Zorvane::Folian::COS
