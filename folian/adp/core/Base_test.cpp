/*
 * Exercises the typed base classes directly: what each constructor accepts or raises, and what
 * SaveSerialize writes back. Most cases build from low-level objects made in memory with a null
 * document, so only the constructors and serialisers are at work. The stream case instead opens a
 * small PDF text, because decoding happens in the document's load and not in StreamBase.
 */
#include "folian/adp/core/Base.h"

#include <functional>

#include <zlib.h>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using Folian::Testing::RaisesFrame;

// The object has a kind and nothing else, so the kind check alone decides whether a constructor
// accepts it.
COS::ObjectPtr Make(COS::ObjectKind kind)
{
    return std::make_shared<COS::Object>(kind);
}

TEST(TypedBases, EachBaseChecksTheKindItIsBuiltFrom)
{
    struct Case {
        const char* name;
        std::function<void()> build;
        const char* code;
        const char* function;
        int line;
    };
    // Both null rows expect the CommonProperties frame: that base is constructed first, so it
    // raises before a derived class can test the kind.
    const Case cases[] = {
        {"null object", [] { Stream(nullptr, nullptr); }, "Folian::ERR_WRONG_PARAM",
         "Zorvane::Folian::ADP::CommonProperties::CommonProperties", 22},
        {"null object for a stub", [] { Stub(nullptr, nullptr); }, "Folian::ERR_WRONG_PARAM",
         "Zorvane::Folian::ADP::CommonProperties::CommonProperties", 22},
        {"dictionary from a reference", [] { DictionaryBase(nullptr, COS::MakeReference(COS::ObjID(1, 0))); },
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::DictionaryBase::DictionaryBase", 31},
        {"dictionary from a stream", [] { DictionaryBase(nullptr, Make(COS::ObjectKind::Stream)); },
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::DictionaryBase::DictionaryBase", 31},
        {"array from a dictionary",
         [] {
             // ArrayBase brings no SaveSerialize of its own, so the row derives a class that has
             // one. Its null result is never used, since the constructor raises.
             struct Concrete : ArrayBase {
                 using ArrayBase::ArrayBase;
                 COS::ObjectPtr SaveSerialize() const override { return nullptr; }
             };
             Concrete(nullptr, Make(COS::ObjectKind::Dictionary));
         },
         "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::ADP::ArrayBase::ArrayBase", 22},
        {"stream from a dictionary", [] { Stream(nullptr, Make(COS::ObjectKind::Dictionary)); },
         "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::StreamBase::StreamBase", 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RaisesFrame(c.build, c.code, c.function, c.line));
    }
    EXPECT_EQ(DictionaryBase(nullptr, Make(COS::ObjectKind::Dictionary)).kind, CommonProperties::Kind::Container);
    EXPECT_EQ(Stream(nullptr, Make(COS::ObjectKind::Stream)).kind, CommonProperties::Kind::Bulky);
    // An object of kind Null is a real object and makes a stub; only a null pointer raises, as in
    // the second row above.
    EXPECT_EQ(Stub(nullptr, Make(COS::ObjectKind::Null)).kind, CommonProperties::Kind::Bulky);
}

TEST(TypedBases, DictionariesWriteTheirTypeFirst)
{
    // No types are declared yet, so the written dictionary must equal an empty one, without a
    // "Type" entry.
    DictionaryBase plain(nullptr, Make(COS::ObjectKind::Dictionary));
    EXPECT_EQ(*plain.SaveSerialize(), COS::Object(COS::ObjectKind::Dictionary));
    // Two values are accepted but one is written: the count stays 1 and the entry is the first
    // name, "Page".
    plain.types = {COS::NameConvert("Page"), COS::NameConvert("Pages")};
    const COS::ObjectPtr written = plain.SaveSerialize();
    ASSERT_EQ(written->Entries.Count(), 1u);
    EXPECT_EQ(written->Entries[0].Key, "Type");
    EXPECT_EQ(*written->Entries[0].Value, COS::Object("Page", true));
}

TEST(TypedBases, StreamsHoldDecodedDataAndAreWrittenUnfiltered)
{
    COS::Testing::PdfText t("%PDF-1.4\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>").Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    const std::string plain = "hello hello hello";
    std::string deflated(compressBound(plain.size()), '\0');
    // Passed to compress as the buffer's capacity and set by it to the compressed length, to which
    // the buffer is then cut.
    uLongf size = deflated.size();
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(deflated.data()), &size,
                       reinterpret_cast<const Bytef*>(plain.data()), plain.size()),
              Z_OK);
    deflated.resize(size);
    // Filter and Extra are there to be lost: the written stream must have 0 entries, since its
    // bytes are already decoded.
    t.Stream(3, "/Filter /FlateDecode /Extra 1", deflated);
    t.XRef().Trailer("/Size 4 /Root 1 0 R").StartXRef();
    auto doc = Testing::OpenTyped(t.Text());
    SwapablePtr<Stream> stream(doc.get(), Testing::Ref(3), true);
    ASSERT_TRUE(stream.IsSet());
    EXPECT_EQ(stream->data, "hello hello hello");
    const COS::ObjectPtr written = stream->SaveSerialize();
    EXPECT_TRUE(written->IsStream());
    EXPECT_EQ(written->Text, "hello hello hello");
    EXPECT_EQ(written->Entries.Count(), 0u);
}

TEST(TypedBases, AStubKeepsAPrivateCopy)
{
    auto source = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    auto nested = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    nested->Elements.PushBack(std::make_shared<COS::Object>(1));
    source->Entries.Set("A", nested);
    Stub stub(nullptr, source);
    const COS::ObjectPtr before = stub.SaveSerialize();
    // Changes the source after the copy. A stub sharing the nested array would now write 2
    // elements under "A" instead of 1.
    nested->Elements.PushBack(std::make_shared<COS::Object>(2));
    EXPECT_EQ(*stub.SaveSerialize(), *before);
    EXPECT_EQ(stub.SaveSerialize()->Entries.Get("A")->Elements.Size(), 1u);
    // Each write is a copy of its own.
    stub.SaveSerialize()->Entries.Set("B", std::make_shared<COS::Object>(3));
    EXPECT_FALSE(stub.SaveSerialize()->Entries.Get("B"));
    // A reference stays a reference.
    EXPECT_TRUE(Stub(nullptr, COS::MakeReference(COS::ObjID(4, 0))).SaveSerialize()->IsReference());

    // The member is public and can be emptied; writing must then raise instead of dereferencing
    // null.
    stub.object.reset();
    EXPECT_TRUE(RaisesFrame([&] { stub.SaveSerialize(); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::ADP::Stub::SaveSerialize", 37));
}

} // namespace
} // namespace Zorvane::Folian::ADP
