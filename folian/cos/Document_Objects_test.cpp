/*
 * Builds small PDF files in memory, opens them and checks what Document gives when indirect
 * objects are read, peeked at, decoded or refused. PdfText appends objects at known offsets, a
 * classic table or a cross-reference stream points at them, and OpenDocument parses the text.
 * Results are compared as dumped text, failures by the code, function and line of the error frame.
 * Many files are damaged on purpose in the objects while their cross-reference data stays
 * loadable, because a repair scan would replace the entries under test. The later tests put a
 * filter in force through a decoder object that has to live for as long as decoding is expected to
 * work.
 */
#include "folian/cos/Document.h"

#include <functional>
#include <map>
#include <new>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "folian/cos/Object.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::Dump;
using Testing::DumpObject;
using Testing::OpenDocument;
using Testing::PdfText;

// Expected function name of the frames raised inside the internal read. The tests pair it with
// exact line values, so a change to the values that function raises with has to be made here as
// well.
const char* const kInternal = "Zorvane::Folian::COS::Document::ReadIndirectObjectInternal";

// Ends t with a cross-reference stream (number 99) listing exactly the
// given entries: number -> (type, field 2, field 3).
void EndWithEntries(PdfText& t, const std::map<std::int64_t, std::tuple<int, std::uint64_t, std::uint64_t>>& entries)
{
    // One byte of type, four of field 2 and two of field 3 make rows of 7 bytes. The widths must
    // equal the /W array written below, or the reader would cut the rows at the wrong places.
    const std::vector<int> w{1, 4, 2};
    // Each number gets its own subsection of length one, so the numbers may have gaps: entries 1
    // and 5 give the index "1 1 5 1 ". Rows and index are filled in the same pass, which keeps
    // them in the same order.
    std::string rows, index;
    for (const auto& [number, e] : entries) {
        rows += PdfText::StreamRow(w, {static_cast<std::uint64_t>(std::get<0>(e)), std::get<1>(e), std::get<2>(e)});
        index += std::to_string(number) + " 1 ";
    }
    // Taken before the stream is appended, since startxref has to point at the start of object 99
    // and not behind it.
    const std::int64_t at = t.Size();
    t.Stream(99, "/Type /XRef /Size 100 /W [1 4 2] /Root 1 0 R /Index [" + index + "]", rows);
    t.StartXRef(at);
}

// Offset of an object already appended to t, cast to the unsigned type that field 2 of an entry
// has.
std::uint64_t At(const PdfText& t, std::int64_t number) { return static_cast<std::uint64_t>(t.Offset(number)); }

TEST(DocumentObjects, DirectReadFailures)
{
    // One file holds a readable object 7 and three entries that go wrong in different ways, so
    // that each failure is reached through a table that loads.
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>").Obj(7, "(seven)").Obj(8, "(eight)");
    t.Raw("9 0 xyz (nine)\n");
    // The raw line is 15 bytes long with its line feed, so this is the offset of its first digit.
    const std::int64_t nine = t.Size() - 15;
    const std::int64_t xref = t.Size();
    // The subsection "7 4" covers 7 to 10. Object 7 is correct, 8 points one byte into object 7
    // and so cannot find its own header, 9 points at the line with xyz in place of obj, and 10
    // points far behind the end of the text.
    t.Raw("xref\n0 1\n" + PdfText::Row(0, 65535, 'f') + "1 1\n" + PdfText::Row(t.Offset(1), 0, 'n') + "7 4\n" +
          PdfText::Row(t.Offset(7), 0, 'n') + PdfText::Row(t.Offset(7) + 1, 0, 'n') + PdfText::Row(nine, 0, 'n') +
          PdfText::Row(999999, 0, 'n'));
    t.Trailer("/Size 11 /Root 1 0 R").StartXRef(xref);
    const auto document = OpenDocument(t.Text());
    // A start of -1 would mean that the file was repaired. The scan would then have built entries
    // from the real headers, and the wrong offsets below would be gone.
    ASSERT_NE(document->GetStartXRef(), -1);

    struct Case {
        const char* name;
        ObjID id;
        const char* code;
        const char* function;
        int line;
    };
    // A generation that differs from the entry fails in the lookup, while number 0 and generation
    // 65535 are refused as parameters. The three in between pass the lookup and fail on what the
    // entry's offset leads to.
    const Case cases[] = {
        {"generation differs", ObjID(7, 1), "Folian::ERR_OBJECT_NOT_FOUND",
         "Zorvane::Folian::COS::Document::CRTGetObjEntry", 1809},
        {"the header names another object", ObjID(8, 0), "Folian::ERR_PDF_STRUCTURE", kInternal, 2249},
        {"no obj keyword", ObjID(9, 0), "Folian::ERR_PDF_STRUCTURE", kInternal, 2255},
        {"beyond the end of the file", ObjID(10, 0), "Folian::ERR_PDF_STRUCTURE", kInternal, 2231},
        {"invalid id", ObjID(0, 0), "Folian::ERR_WRONG_PARAM", kInternal, 2046},
        {"generation 65535", ObjID(7, 65535), "Folian::ERR_WRONG_PARAM", kInternal, 2046},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RaisesFrame([&] { document->ReadIndirectObjectByID(c.id); }, c.code, c.function, c.line));
    }
    // The failed reads before this leave the document usable, and the true object 7 is still
    // found.
    EXPECT_EQ(DumpObject(*document, ObjID(7, 0)), "\"seven\"");
}

// What a read gives, as one text: the object's dump (a stream's data left
// out when asked), or its error's last frame.
std::string Outcome(const std::function<ObjectPtr()>& read, bool dropData)
{
    try {
        const ObjectPtr object = read();
        // Clearing the text here does not touch later reads, because each read hands out an object
        // of its own.
        if (dropData && object->IsStream())
            object->Text.clear();
        return Dump(object);
    } catch (const Quelm::Errors& errors) {
        // Code, function and line go into the text together, so two outcomes are equal only if the
        // error came from the same place.
        return errors.empty() ? std::string("empty error list")
                              : errors.back().Code + " " + errors.back().Function + ":" +
                                    std::to_string(errors.back().Line);
    }
}

// Runs eight objects through both ways of reading and compares the results, covering correct,
// oversized, indirect and unresolvable Length values, plain objects and a stream that never ends.
TEST(DocumentObjects, APeekFindsTheStreamAsAReadDoesWithoutItsData)
{
    PdfText t;
    std::map<std::int64_t, std::int64_t> at;
    const auto raw = [&](std::int64_t number, const std::string& text) {
        // The offset is noted before the text goes in, so at[number] is where the header begins
        // and can go straight into the table row.
        at[number] = t.Size();
        t.Raw(text);
    };
    raw(1, "1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    // The data is exactly 12 bytes long, so this is the plain case where Length can be trusted to
    // find endstream.
    raw(2, "2 0 obj\n<< /Type /XObject /Length 12 >>\nstream\nright length\nendstream\nendobj\n");
    raw(3, "3 0 obj\n<< /Length 400 >>\nstream\ntoo long a Length\nendstream\nendobj\n");
    raw(4, "4 0 obj\n<< /Length 5 0 R >>\nstream\nindirect\nendstream\nendobj\n");
    raw(5, "5 0 obj\n8\nendobj\n");
    raw(6, "6 0 obj\n<< /Length 99 0 R >>\nstream\nmissing Length\nendstream\nendobj\n");
    raw(7, "7 0 obj\n[1 0 R (text)]\nendobj\n");
    // No endstream follows anywhere in the file, so neither the Length nor a search can find the
    // end of the data.
    raw(8, "8 0 obj\n<< /Length 2 >>\nstream\nno end at all\n");
    const std::int64_t xref = t.Size();
    t.Raw("xref\n0 1\n" + PdfText::Row(0, 65535, 'f') + "1 8\n");
    for (std::int64_t n = 1; n <= 8; ++n)
        t.Raw(PdfText::Row(at[n], 0, 'n'));
    t.Trailer("/Size 9 /Root 1 0 R").StartXRef(xref);
    const auto document = OpenDocument(t.Text());

    int streams = 0;
    int failures = 0;
    for (std::int64_t n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const ObjID id(n, 0);
        // The full read comes first and is kept, so that the read after the peek can be compared
        // with it.
        const std::string read = Outcome([&] { return document->ReadIndirectObjectByID(id); }, false);
        const std::string peek = Outcome([&] { return document->PeekIndirectObjectByID(id); }, false);
        // The same object, or the same error, with the stream's data left out.
        EXPECT_EQ(peek, Outcome([&] { return document->ReadIndirectObjectByID(id); }, true));
        // Finding the prefix with rfind at position 0 is a starts-with test. A stream's dump ends
        // in its quoted data, so two quotes at the very end mean that the data is empty.
        if (read.rfind("stream", 0) == 0) {
            ++streams;
            EXPECT_EQ(peek.substr(peek.size() - 2), "\"\"");
            EXPECT_NE(read.substr(read.size() - 2), "\"\"");
        }
        if (read.rfind("Folian::", 0) == 0)
            ++failures;
        // The reader the two share reads the data again after a peek.
        EXPECT_EQ(Outcome([&] { return document->ReadIndirectObjectByID(id); }, false), read);
    }
    // Objects 2, 3, 4 and 6 come out as streams and 8 is the failure. The counts make sure that
    // the checks inside the conditions above were really reached.
    EXPECT_EQ(streams, 4);
    EXPECT_EQ(failures, 1);
}

TEST(DocumentObjects, WhatAReadGives)
{
    PdfText t;
    // Numbers 99 and 42 are defined nowhere. They stand as a direct entry, as array elements, in a
    // nested array and in a nested dictionary, so that the clean-up is seen at each depth.
    t.Obj(1, "<< /Type /Catalog /Parent 99 0 R /Kids [1 0 R 99 0 R [3 0 R 42 0 R]] /Deep << /X 42 0 R /Y 1 >> >>");
    t.Raw("2 0 obj (no endobj)\n");
    t.Obj(3, "1 0 R");
    t.Stream(4, "/Ref 77 0 R /Keep 3 0 R", "data");
    // The Length refers to object 5 itself. Resolving it would need the very object being read, so
    // the read must not depend on it.
    t.Obj(5, "<< /Length 5 0 R >>\nstream\nabcdef\nendstream");
    t.XRef({1, 3, 4, 5});
    std::string text = t.Text();
    // The row of object 2, whose body has no endobj.
    const std::size_t two = text.find("2 0 obj");
    // The row of object 0 has generation 65535 and does not match, so the first free row with
    // offset 0 and generation 0 is that of object 2. Old and new row are both 20 bytes, so nothing
    // behind them moves.
    const std::size_t row = text.find(PdfText::Row(0, 0, 'f'), text.find("xref"));
    text.replace(row, 20, PdfText::Row(static_cast<std::int64_t>(two), 0, 'n'));
    // The trailer is written by hand because the text was already taken out of t to be edited.
    // LastXRef still holds, as the edit kept the length.
    text += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(t.LastXRef()) + "\n%%EOF\n";
    const auto document = OpenDocument(text);
    ASSERT_NE(document->GetStartXRef(), -1);

    // Dangling references: array elements become null, entries go.
    EXPECT_EQ(DumpObject(*document, ObjID(1, 0)),
              "<</Type /Catalog /Kids [1 0 R null [3 0 R null]] /Deep <</Y 1>>>>");
    EXPECT_EQ(DumpObject(*document, ObjID(2, 0)), "\"no\\x20endobj\"");
    // A body that is a reference stays one.
    EXPECT_EQ(DumpObject(*document, ObjID(3, 0)), "1 0 R");
    // The dangling /Ref is dropped from a stream's dictionary as from any other, while /Keep stays
    // because object 3 exists.
    EXPECT_EQ(DumpObject(*document, ObjID(4, 0)), "stream<</Keep 3 0 R /Length 4>>\"data\"");
    // A Length that names its own stream: the data end is searched for.
    EXPECT_EQ(document->ReadIndirectObjectByID(ObjID(5, 0))->Text, "abcdef");

    // Two reads of one number give two separate objects, so a caller that changes one does not
    // change what another caller holds.
    const ObjectPtr a = document->ReadIndirectObjectByID(ObjID(4, 0));
    const ObjectPtr b = document->ReadIndirectObjectByID(ObjID(4, 0));
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->ID, ObjID(4, 0));
    // With these flags the internal read returns the stream with its data left out.
    EXPECT_EQ(document->ReadIndirectObjectInternal(ObjID(4, 0), false, true, false)->Text, "");

    // The reference passed in is followed once. Object 3 is itself a reference to 1, and that one
    // is returned unresolved.
    EXPECT_EQ(Dump(document->ReadIndirectObject(Object(ObjectKind::Reference, ObjID(3, 0)))), "1 0 R");
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { document->ReadIndirectObject(Object(3)); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Document::ReadIndirectObject", 4028, &raised));
    // The frame carries the dump of the object that was no reference.
    EXPECT_EQ(raised.back().Data1, u"3");
}

TEST(DocumentObjects, CompressedObjects)
{
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog /Kids [4 0 R 2 0 R] >>");
    // Objects 3, 4 and 5 share one object stream, so reading all of them fills a single slot of
    // the cache.
    t.ObjStm(2, {{3, "(three)"}, {4, "<< /Up 1 0 R /Stm 2 0 R >>"}, {5, "[5 6]"}});
    t.XRefStream(6, "/Root 1 0 R").StartXRef();
    const auto document = OpenDocument(t.Text());
    EXPECT_EQ(DumpObject(*document, ObjID(3, 0)), "\"three\"");
    // References to object streams are dangling for the reader.
    EXPECT_EQ(DumpObject(*document, ObjID(4, 0)), "<</Up 1 0 R>>");
    EXPECT_EQ(DumpObject(*document, ObjID(1, 0)), "<</Type /Catalog /Kids [4 0 R null]>>");
    EXPECT_EQ(DumpObject(*document, ObjID(5, 0)), "[5 6]");
    // An object from an object stream has no header of its own, yet it must come out with its ID
    // set.
    EXPECT_EQ(document->ReadIndirectObjectByID(ObjID(5, 0))->ID, ObjID(5, 0));
    EXPECT_EQ(document->GetCachedObjectStreamCount(), 1u);
    // A read by ID treats an object stream as not found. The internal call below passes true as
    // its first flag and does get the stream.
    EXPECT_TRUE(RaisesFrame([&] { document->ReadIndirectObjectByID(ObjID(2, 0)); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            kInternal, 2057));
    EXPECT_EQ(Dump(document->ReadIndirectObjectInternal(ObjID(2, 0), true, true, false)).substr(0, 8), "stream<<");

    // The same text with the cache switched off must give the same objects and leave the count at
    // zero, so the cache has no effect on results.
    Document::Options uncached;
    uncached.CacheObjectStreams = false;
    const auto other = OpenDocument(t.Text(), {}, uncached);
    EXPECT_EQ(DumpObject(*other, ObjID(3, 0)), "\"three\"");
    EXPECT_EQ(DumpObject(*other, ObjID(5, 0)), "[5 6]");
    EXPECT_EQ(other->GetCachedObjectStreamCount(), 0u);
}

TEST(DocumentObjects, CompressedReadFailures)
{
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog >>");
    // Calls itself an object stream but is a bare dictionary, so the type name alone must not be
    // enough.
    t.Obj(2, "<< /Type /ObjStm /N 1 /First 4 >>");
    t.Stream(3, "/Type /ObjStm /N 1", "10 0 (x)");
    // The header "10 0 11 /X 12 500 " is 18 bytes, which is First. Its pairs are broken one by
    // one: 11 has a name for an offset, and 12 points to 18 + 500 = 518 in data of 21 bytes.
    t.Stream(4, "/Type /ObjStm /N 3 /First 18", "10 0 11 /X 12 500 (a)");
    t.Stream(5, "/Type /ObjStm /N 1 /First 4", "14 0");
    struct Case {
        const char* name;
        std::int64_t number;
        std::uint64_t stream, index;
        const char* code;
        const char* function;
        int line;
    };
    // Each number has its own entry leading to one of the streams above. Number 13 is sought in
    // stream 4, whose pairs name 10, 11 and 12, and 16 in stream 5, which ends after its single
    // pair.
    const Case cases[] = {
        {"the object stream is no stream", 10, 2, 0, "Folian::ERR_PDF_STRUCTURE", kInternal, 2121},
        {"no First", 15, 3, 0, "Folian::ERR_PDF_STRUCTURE", kInternal, 2153},
        {"no pair names the number", 13, 4, 0, "Folian::ERR_PDF_SYNTAX", kInternal, 2205},
        {"the pair's offset is no number", 11, 4, 1, "Folian::ERR_PDF_SYNTAX", kInternal, 2211},
        {"First + offset beyond the data", 12, 4, 2, "Folian::ERR_PDF_STRUCTURE", kInternal, 2215},
        {"the pairs run out", 16, 5, 3, "Folian::ERR_OBJECT_NOT_FOUND", "Zorvane::Folian::COS::Reader::Read", 133},
    };
    std::map<std::int64_t, std::tuple<int, std::uint64_t, std::uint64_t>> entries{
        {1, {1, At(t, 1), 0}}, {2, {1, At(t, 2), 0}}, {3, {1, At(t, 3), 0}}, {4, {1, At(t, 4), 0}},
        {5, {1, At(t, 5), 0}}};
    // A type 2 entry holds the number of the object stream in field 2 and the index within it in
    // field 3.
    for (const Case& c : cases)
        entries[c.number] = {2, c.stream, c.index};
    EndWithEntries(t, entries);
    const auto document = OpenDocument(t.Text());
    ASSERT_NE(document->GetStartXRef(), -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quelm::Errors raised;
        EXPECT_TRUE(RaisesFrame([&] { document->ReadIndirectObjectByID(ObjID(c.number, 0)); }, c.code, c.function,
                                c.line, &raised));
        // Asked again, the cached header answers the same.
        EXPECT_TRUE(RaisesFrame([&] { document->ReadIndirectObjectByID(ObjID(c.number, 0)); }, c.code, c.function,
                                c.line));
        // For the offset that is a name, the frame also carries the token found there, without its
        // slash.
        if (c.line == 2211) {
            EXPECT_EQ(raised.back().Data1, u"X");
        }
    }
}

TEST(DocumentObjects, PairFoundByNumberWhenTheIndexMisses)
{
    // The header lists the object stream itself first, so every index of
    // the cross-reference entries is one short.
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog >>");
    // Four spaces pad the header to 15 bytes, so (a) lies at 15 + 0 and (b) at 15 + 4 = 19. Index
    // 0, given for object 3, hits the pair of 2, and the reader has to go by the number instead.
    t.Stream(2, "/Type /ObjStm /N 3 /First 15", "2 0 3 0 4 4    (a) (b)");
    EndWithEntries(t, {{1, {1, At(t, 1), 0}}, {2, {1, At(t, 2), 0}}, {3, {2, 2, 0}}, {4, {2, 2, 1}}});
    const auto document = OpenDocument(t.Text());
    EXPECT_EQ(DumpObject(*document, ObjID(3, 0)), "\"a\"");
    EXPECT_EQ(DumpObject(*document, ObjID(4, 0)), "\"b\"");
}

TEST(DocumentObjects, NestedReadInTheSameObjectStream)
{
    // A stream stored (wrongly) in an object stream, whose Length is the
    // next object of the same stream: the nested read must not move the
    // readers of the outer one.
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog >>");
    const std::string body = "<< /Length 4 0 R >>\nstream\nabc\nendstream";
    // The body is 40 bytes, and one line feed follows it, so object 4 lies at offset 41. The
    // header becomes "3 0 4 41 ", and its own size of 9 is the value of First.
    const std::string header = "3 0 4 " + std::to_string(body.size() + 1) + " ";
    t.Stream(2, "/Type /ObjStm /N 2 /First " + std::to_string(header.size()), header + body + "\n3");
    EndWithEntries(t, {{1, {1, At(t, 1), 0}}, {2, {1, At(t, 2), 0}}, {3, {2, 2, 0}}, {4, {2, 2, 1}}});
    const auto document = OpenDocument(t.Text());
    // Halfway through object 3 the reader has to fetch object 4 for the Length and then go on
    // where it was in the outer body.
    EXPECT_EQ(document->ReadIndirectObjectByID(ObjID(3, 0))->Text, "abc");
    EXPECT_EQ(DumpObject(*document, ObjID(4, 0)), "3");
}

TEST(DocumentObjects, ReadsThatLeadBackEndInAnError)
{
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog >>");
    // 5 lies in 6, which claims to lie in itself; 7 in 8 and 8 in 7.
    EndWithEntries(t, {{1, {1, At(t, 1), 0}}, {5, {2, 6, 0}}, {6, {2, 6, 0}}, {7, {2, 8, 0}}, {8, {2, 7, 0}}});
    const auto document = OpenDocument(t.Text());
    // Reading 5 needs stream 6, and loading 6 asks for 6 again. The repeated request has to be
    // noticed and raised, or the calls would nest without end.
    EXPECT_TRUE(RaisesFrame([&] { document->ReadIndirectObjectByID(ObjID(5, 0)); }, "Folian::ERR_PDF_STRUCTURE",
                            kInternal, 2062));
    // Both of these are object streams, so only the internal read takes them.
    EXPECT_TRUE(RaisesFrame([&] { document->ReadIndirectObjectInternal(ObjID(7, 0), true, false, true); },
                            "Folian::ERR_PDF_STRUCTURE", kInternal, 2062));
}

TEST(DocumentObjects, ObjectStreamCacheKeepsTheTenUsedLast)
{
    // Counts the decodings, which shows from outside whether a read was served by the cache or
    // loaded the stream anew.
    Testing::ReverseDecoder decoder;
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog >>");
    std::map<std::int64_t, std::tuple<int, std::uint64_t, std::uint64_t>> entries{{1, {1, At(t, 1), 0}}};
    // Streams 20 to 30 hold one object each, 40 to 50. That is eleven streams, one more than the
    // cache keeps.
    for (std::int64_t k = 0; k < 11; ++k) {
        const std::int64_t stream = 20 + k, object = 40 + k;
        std::string data = std::to_string(object) + " 0 (object " + std::to_string(object) + ")";
        // First counts bytes of the decoded data: "40 0 " is two digits and three more characters,
        // which makes 5.
        const std::string first = std::to_string(std::to_string(object).size() + 3);
        // The filter turns the data round when decoding, so it is stored reversed here, after
        // First was worked out from the readable form.
        std::reverse(data.begin(), data.end());
        t.Stream(stream, "/Type /ObjStm /N 1 /First " + first + " /Filter /Reverse", data);
        entries[stream] = {1, At(t, stream), 0};
        entries[object] = {2, static_cast<std::uint64_t>(stream), 0};
    }
    EndWithEntries(t, entries);
    const auto document = OpenDocument(t.Text());
    for (std::int64_t k = 0; k < 11; ++k)
        EXPECT_EQ(DumpObject(*document, ObjID(40 + k, 0)), "\"object\\x20" + std::to_string(40 + k) + "\"");
    EXPECT_EQ(decoder.Decoded, 11);
    EXPECT_EQ(document->GetCachedObjectStreamCount(), 10u);
    // The newest ten are cached; the first was evicted and decodes again.
    DumpObject(*document, ObjID(50, 0));
    // Besides being a hit, this read makes stream 21 the latest used and leaves stream 22 as the
    // oldest one.
    DumpObject(*document, ObjID(41, 0));
    EXPECT_EQ(decoder.Decoded, 11);
    DumpObject(*document, ObjID(40, 0));
    EXPECT_EQ(decoder.Decoded, 12);
    // That evicted 42, the least recently used (41 was used again).
    DumpObject(*document, ObjID(41, 0));
    EXPECT_EQ(decoder.Decoded, 12);
    DumpObject(*document, ObjID(42, 0));
    EXPECT_EQ(decoder.Decoded, 13);
}

// Decodes an object held by the caller, not one read from the file; the file is there just to have
// a document.
TEST(DocumentObjects, DecodeIndirectObject)
{
    PdfText t;
    t.Obj(1, "<< /Type /Catalog >>").XRef().Trailer("/Size 2 /Root 1 0 R").StartXRef();
    const auto document = OpenDocument(t.Text());
    Object stream(ObjectKind::Stream);
    stream.Text = "cba";
    // Without a Filter there is nothing to decode, which is reported as false and not as an error.
    EXPECT_FALSE(document->DecodeIndirectObject(stream));
    stream.Entries.Set("Filter", MakeNameObject("Reverse"));
    // No decoder is in force yet, so decoding raises. The stream is left as it was, which the
    // successful decoding below relies on.
    EXPECT_TRUE(RaisesFrame([&] { document->DecodeIndirectObject(stream); }, "Folian::ERR_NOT_INITIALIZED",
                            "Zorvane::Folian::COS::DecodeStream", 27));
    {
        Testing::ReverseDecoder decoder;
        EXPECT_TRUE(document->DecodeIndirectObject(stream));
        EXPECT_EQ(stream.Text, "abc");
        // The Filter goes away with the decoding, so the entries describe the data as it now is
        // and a second call would not decode it again.
        EXPECT_FALSE(stream.Entries.Get("Filter"));
    }
    Object dictionary(ObjectKind::Dictionary);
    EXPECT_TRUE(RaisesFrame([&] { document->DecodeIndirectObject(dictionary); },
                            "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
                            "Zorvane::Folian::COS::Document::DecodeIndirectObject", 4164));
    EXPECT_TRUE(RaisesFrame([] { Document::ObjectStream(0, std::string("x"), 0, 1); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Document::ObjectStream::ObjectStream", 77));
}

TEST(DocumentObjects, CompressedCrossReferenceStreamThroughTheDecoder)
{
    Testing::ReverseDecoder decoder;
    PdfText t("%PDF-1.4\n");
    t.Obj(1, "<< /Type /Catalog >>").Obj(2, "(two)");
    const std::vector<int> w{1, 4, 2};
    // Index [1 2] means two entries from number 1 on, so the rows for objects 1 and 2 follow each
    // other, 14 bytes in all.
    std::string rows = PdfText::StreamRow(w, {1, At(t, 1), 0}) + PdfText::StreamRow(w, {1, At(t, 2), 0});
    // The whole data is reversed and not each row by itself, matching a filter that works on the
    // complete stream.
    std::reverse(rows.begin(), rows.end());
    const std::int64_t at = t.Size();
    t.Stream(3, "/Type /XRef /Size 3 /W [1 4 2] /Index [1 2] /Root 1 0 R /Filter /Reverse", rows).StartXRef(at);
    const auto document = OpenDocument(t.Text());
    // The start is the offset given and not -1, so the entries came from the decoded stream and
    // not from a repair scan.
    EXPECT_EQ(document->GetStartXRef(), at);
    EXPECT_EQ(decoder.Decoded, 1);
    EXPECT_EQ(DumpObject(*document, ObjID(2, 0)), "\"two\"");
}

// Leniency is for damage only: a Root or Info that cannot be read stands in
// as a default, and an indirect Length that cannot be resolved is searched
// for, but only when the data is damaged. Memory that ran out, a refused
// resource or an inconsistency comes out as it is. The object stream here
// fails in its (injected) filter.
struct FailureCase {
    const char* code; // empty: std::bad_alloc
    // True where the reader may carry on with a default or a search, false where the error has to
    // reach the caller.
    bool damage;
};
const FailureCase kFailures[] = {
    {"Folian::ERR_PDF_STREAM_CORRUPTED", true},
    {"Folian::ERR_PDF_SYNTAX", true},
    {"Folian::ERR_NOT_ENOUGH_MEMORY", false},
    {"Folian::ERR_NOT_ENOUGH_RESOURCES", false},
    {"Folian::ERR_INCONSISTENCY", false},
    {"Folian::ERR_MM_INCONSISTENCY", false},
    {"", false},
};

// Runs f and says what it raised: "" for nothing, the last frame's code, or
// "bad_alloc".
template <class F>
std::string Outcome(F&& f)
{
    // Unlike the two-argument form above, this one leaves out function and line, because the tests
    // below care about the kind of failure and not where it arose.
    try {
        f();
    } catch (const Quelm::Errors& errors) {
        return errors.empty() ? "empty list" : errors.back().Code;
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    }
    return "";
}

TEST(DocumentObjects, DefaultRootAndInfoOnlyForDamage)
{
    // The first round puts the catalog in the failing object stream, the second puts the Info
    // dictionary there and keeps the catalog as an ordinary object.
    for (const bool info : {false, true}) {
        // Below 1.4 the catalog is not read while opening.
        PdfText t("%PDF-1.3\n");
        if (info)
            t.Obj(1, "<< /Type /Catalog /Marked 1 >>");
        t.ObjStm(2, {{info ? 3 : 1, "<< /Type /Catalog /Marked 2 >>"}}, "/Filter /Fail");
        t.XRefStream(6, "/Root 1 0 R /Info 3 0 R").StartXRef();
        const ObjID id(info ? 3 : 1, 0);
        for (const FailureCase& c : kFailures) {
            SCOPED_TRACE(std::string(info ? "Info " : "Root ") + c.code);
            Testing::FailingDecoder decoder(c.code);
            std::string read;
            // Opening and reading both happen inside the call, so an error counts the same
            // whichever of the two steps raises it.
            const std::string outcome = Outcome([&] {
                const auto document = OpenDocument(t.Text());
                read = Dump(document->ReadIndirectObjectByID(id));
            });
            // Both stored dictionaries carry /Marked. A dump without it that is still not empty
            // shows that a default was put in place of the unreadable object.
            if (c.damage) {
                EXPECT_EQ(outcome, "");
                EXPECT_EQ(read.find("Marked"), std::string::npos) << read;
                EXPECT_FALSE(read.empty());
            } else {
                EXPECT_EQ(outcome, *c.code ? c.code : "bad_alloc");
            }
        }
    }
}

TEST(DocumentObjects, IndirectLengthIsSearchedForOnlyWhenDamaged)
{
    PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog >>");
    // Object 5 is the Length of stream 3 and sits behind the failing filter, so resolving that
    // Length is what triggers the injected error.
    t.ObjStm(2, {{5, "4"}}, "/Filter /Fail");
    t.Obj(3, "<< /Length 5 0 R >>\nstream\nabcd\nendstream");
    t.XRefStream(6, "/Root 1 0 R").StartXRef();
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.code);
        Testing::FailingDecoder decoder(c.code);
        // Opened outside the call below, as the catalog is an ordinary object here and the failing
        // stream should first be met when object 3 is read.
        const auto document = OpenDocument(t.Text());
        std::string data;
        const std::string outcome = Outcome([&] { data = document->ReadIndirectObjectByID(ObjID(3, 0))->Text; });
        if (c.damage) {
            EXPECT_EQ(outcome, "");
            // The search for endstream finds the same four bytes that the Length would have given.
            EXPECT_EQ(data, "abcd");
        } else {
            // Inside the reader std::bad_alloc becomes a memory frame.
            EXPECT_EQ(outcome, *c.code ? c.code : "Folian::ERR_NOT_ENOUGH_MEMORY");
        }
    }
}

} // namespace
} // namespace Zorvane::Folian::COS
