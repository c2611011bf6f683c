#include "folian/adp/core/Document.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/Readers.h"
#include "folian/adp/graphics/Function.h"
#include "folian/adp/graphics/Shading.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Document.h"
#include "folian/cos/Object.h"
#include "folian/cos/TempFile.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP {
namespace {

using Folian::Testing::RaisesFrame;
using Memory::AutoLockPtr;
using Memory::ObjRep;
using Memory::SwapablePtrBase;
using Testing::CountingStream;
using Testing::OpenTyped;
using Testing::OpenWith;
using Testing::Ref;
using Testing::StreamsFile;

const char* const kBackup = "Zorvane::Folian::ADP::Document::BackupObject";

// The budgets these tests check, also in the eviction test mode.
Quelm::Limits NormalBudgets()
{
    Quelm::Limits limits = Quelm::GetLimits();
    limits.loadedStreams = 500;
    limits.loadedStreamBytes = std::uint64_t(1) << 30;
    limits.loadedObjectBytes = std::uint64_t(4) << 20;
    return limits;
}

Quelm::Limits WithLoadedStreams(std::uint32_t count)
{
    Quelm::Limits limits = NormalBudgets();
    limits.loadedStreams = count;
    return limits;
}

bool IsLoaded(const SwapablePtrBase& handle)
{
    return handle.GetRep()->Object != nullptr;
}

std::vector<SwapablePtr<Stream>> StreamHandles(Document& doc, int count)
{
    std::vector<SwapablePtr<Stream>> handles;
    for (int i = 0; i < count; ++i)
        handles.emplace_back(&doc, Ref(3 + i), false);
    return handles;
}

TEST(TypedDocument, OpeningRegistersEveryObjectInOrderAndReadsNothing)
{
    auto doc = OpenTyped(StreamsFile(3, "", 2));
    // Seven objects and the number the file layer reserves for Info.
    EXPECT_EQ(doc->GetRecordCount(), 8u);
    EXPECT_EQ(doc->GetAccessCounter(), 8u);
    EXPECT_EQ(doc->GetLoadedCount(), 0u);
    EXPECT_EQ(doc->GetFormat().MinorVersion, 5);
    EXPECT_EQ(doc->GetUndoSteps(), 0u);
    // Records are stamped 1, 2, 3 ... in list order.
    for (std::int64_t n = 1; n <= 7; ++n) {
        const Memory::ObjRepPtr record = doc->GetObjectPtr(Ref(n));
        EXPECT_EQ(record.GetRep()->TimeStamp, static_cast<std::uint64_t>(n));
        EXPECT_EQ(record.GetRep()->Object, nullptr);
    }
    EXPECT_EQ(doc->GetAccessCounter(), 8u);
    ASSERT_TRUE(doc->GetCatalog().IsSet());
    EXPECT_EQ(doc->GetCatalog().GetObjID(), COS::ObjID(1, 0));
    ASSERT_TRUE(doc->GetInformation().IsSet());
    EXPECT_EQ(doc->GetInformation().GetObjID(), COS::ObjID(8, 0));
}

TEST(TypedDocument, InfoIsBoundOnlyToAnObjectTheFileHolds)
{
    auto held = OpenTyped(StreamsFile(0, "", 1, "/Info 3 0 R"));
    ASSERT_TRUE(held->GetInformation().IsSet());
    EXPECT_EQ(held->GetInformation().GetObjID(), COS::ObjID(3, 0));
    // Without a usable Info the file layer reserves a number whose reading
    // gives its substitute dictionary; an Info that points nowhere binds
    // nothing. Either way the file opens and nothing fails on first use.
    struct Case {
        const char* info;
        bool bound;
    };
    for (const Case& c : {Case{"", true}, Case{"/Info (text)", true}, Case{"/Info null", true},
                          Case{"/Info 40 0 R", false}, Case{"/Info 3 5 R", false}}) {
        SCOPED_TRACE(c.info);
        std::unique_ptr<Document> doc;
        ASSERT_NO_THROW(doc = OpenTyped(StreamsFile(0, "", 1, c.info)));
        EXPECT_TRUE(doc->GetCatalog().IsSet());
        ASSERT_EQ(doc->GetInformation().IsSet(), c.bound);
        if (c.bound) {
            SwapablePtr<Stub> info;
            info.Assign(doc->GetInformation().GetRep());
            EXPECT_TRUE(info->object->Entries.Get("Producer"));
        }
    }
}

TEST(TypedDocument, RecordsAreFoundByIdAndAppendedForNewIds)
{
    auto doc = OpenTyped(StreamsFile(2));
    EXPECT_FALSE(doc->GetObjectPtr(nullptr).IsSet());
    EXPECT_FALSE(doc->GetObjectPtr(COS::MakeNameObject("N")).IsSet());
    const Memory::ObjRepPtr three = doc->GetObjectPtr(Ref(3));
    EXPECT_EQ(doc->GetObjectPtr(Ref(3)).GetRep(), three.GetRep());
    EXPECT_EQ(doc->GetRecordCount(), 5u);

    // An id the table lacks, and another generation of a known number, get
    // records of their own; loading them fails.
    for (const COS::ObjectPtr& ref : {Ref(50), Ref(3, 1)}) {
        const std::size_t before = doc->GetRecordCount();
        SwapablePtr<Stream> handle(doc.get(), ref, false);
        EXPECT_EQ(doc->GetRecordCount(), before + 1);
        EXPECT_NE(handle.GetRep(), three.GetRep());
        EXPECT_TRUE(RaisesFrame([&] { (void)handle->data; }, "Folian::ERR_PDF_STRUCTURE",
                                "Zorvane::Folian::ADP::Document::LoadCOSObject", 150));
    }
    EXPECT_TRUE(RaisesFrame([&] { doc->LoadCOSObject(COS::ObjID(0, 0), false); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::ADP::Document::LoadCOSObject", 144));
}

TEST(TypedDocument, EvictionKeepsFiveHundredAndDropsTheLeastRecentlyStamped)
{
    Quelm::ScopedLimits budgets(NormalBudgets());
    auto doc = OpenTyped(StreamsFile(600));
    std::vector<SwapablePtr<Stream>> handles = StreamHandles(*doc, 600);
    for (int n = 1; n <= 600; ++n) {
        ASSERT_EQ(handles[n - 1]->data, "data " + std::to_string(n + 2));
        ASSERT_EQ(doc->GetLoadedCount(), static_cast<std::size_t>(std::min(n, 501))) << n;
        // From the 502nd load on, exactly the oldest one went.
        if (n >= 502) {
            ASSERT_FALSE(IsLoaded(handles[n - 502])) << n;
            ASSERT_TRUE(IsLoaded(handles[n - 501])) << n;
        }
    }
    // A stamp moves an object to the young end.
    (void)handles[99]->data;
    (void)handles[0]->data; // reloads, evicting the oldest loaded: 100th
    EXPECT_TRUE(IsLoaded(handles[0]));
    EXPECT_FALSE(IsLoaded(handles[100]));
    EXPECT_TRUE(IsLoaded(handles[99]));
}

TEST(TypedDocument, EqualStampsAreBrokenByListOrder)
{
    auto doc = OpenTyped(StreamsFile(1));
    Quelm::ScopedLimits limits(WithLoadedStreams(1));
    // New objects keep stamp 0: a tie that only the list order breaks.
    SwapablePtr<Stream> late(nullptr, std::make_shared<COS::Object>(COS::ObjectKind::Stream), false);
    SwapablePtr<Stream> early(nullptr, std::make_shared<COS::Object>(COS::ObjectKind::Stream), false);
    doc->AddNewObject(early);
    doc->AddNewObject(late);
    ASSERT_EQ(early.GetRep()->TimeStamp, late.GetRep()->TimeStamp);
    ASSERT_LT(early.GetRep()->Position, late.GetRep()->Position);
    EXPECT_EQ(doc->GetLoadedCount(), 2u);

    SwapablePtr<Stream> file(doc.get(), Ref(3), false);
    (void)file->data;
    EXPECT_FALSE(IsLoaded(early));
    EXPECT_TRUE(IsLoaded(late));
    EXPECT_TRUE(IsLoaded(file));
}

TEST(TypedDocument, LockedObjectsCountButAreNeverSwapped)
{
    Quelm::ScopedLimits budgets(NormalBudgets());
    auto doc = OpenTyped(StreamsFile(601));
    std::vector<SwapablePtr<Stream>> handles = StreamHandles(*doc, 601);
    {
        std::vector<std::unique_ptr<AutoLockPtr>> locks;
        for (int i = 0; i < 600; ++i)
            locks.push_back(std::make_unique<AutoLockPtr>(handles[i]));
        for (int i = 0; i < 600; ++i)
            (void)handles[i]->data;
        EXPECT_EQ(doc->GetLoadedCount(), 600u);
        for (int i = 0; i < 600; ++i)
            ASSERT_TRUE(IsLoaded(handles[i]));
    }
    // Unlocked, the next stream load brings the count back.
    (void)handles[600]->data;
    EXPECT_EQ(doc->GetLoadedCount(), 501u);
    EXPECT_FALSE(IsLoaded(handles[0]));
    EXPECT_TRUE(IsLoaded(handles[100]));
}

TEST(TypedDocument, LoadingANonStreamNeverSwaps)
{
    Quelm::ScopedLimits budgets(NormalBudgets());
    auto doc = OpenTyped(StreamsFile(3, "", 2));
    Quelm::ScopedLimits limits(WithLoadedStreams(2));
    std::vector<SwapablePtr<Stream>> handles = StreamHandles(*doc, 3);
    for (SwapablePtr<Stream>& handle : handles)
        (void)handle->data;
    ASSERT_EQ(doc->GetLoadedCount(), 3u);
    // Stubs are bulky, so they count, but reading a dictionary starts no pass.
    SwapablePtr<Stub> stub(doc.get(), Ref(6));
    EXPECT_TRUE(stub->object->IsDictionary());
    EXPECT_EQ(doc->GetLoadedCount(), 4u);
    for (const SwapablePtr<Stream>& handle : handles)
        EXPECT_TRUE(IsLoaded(handle));
}

// Type checks look at the dictionary alone; the data is decoded once, by
// the load that asks for it.
TEST(TypedDocument, TypeChecksDecodeNothingAndALoadDecodesOnce)
{
    COS::Testing::ReverseDecoder decoder;
    auto doc = OpenTyped(StreamsFile(2, "/Filter /Reverse"));
    SwapablePtr<Stream> checked(doc.get(), Ref(3), true);
    ASSERT_TRUE(checked.IsSet());
    COS::ObjectPtr peeked;
    ASSERT_FALSE(doc->PeekCOSObject(*Ref(4), peeked).HasErrors());
    EXPECT_EQ(peeked->Text, "data 4");
    EXPECT_TRUE(peeked->Entries.Get("Filter"));
    EXPECT_EQ(ResolveObject(doc.get(), Ref(4), true)->Text, "data 4");
    EXPECT_TRUE(Folian::Testing::HasFrame(doc->PeekCOSObject(COS::Object(COS::ObjectKind::Null), peeked),
                                          "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::ADP::Document::PeekCOSObject",
                                          862));
    // The look at the dictionary alone: the same entries, no data.
    COS::ObjectPtr dictionary;
    ASSERT_FALSE(doc->PeekCOSDictionary(*Ref(4), dictionary).HasErrors());
    EXPECT_TRUE(dictionary->IsStream());
    EXPECT_EQ(dictionary->Text, "");
    peeked->Text.clear();
    EXPECT_EQ(COS::Testing::Dump(dictionary), COS::Testing::Dump(peeked));
    EXPECT_TRUE(Folian::Testing::HasFrame(doc->PeekCOSDictionary(COS::Object(COS::ObjectKind::Null), dictionary),
                                          "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::ADP::Document::PeekCOSObject",
                                          862));
    EXPECT_EQ(decoder.Decoded, 0);
    EXPECT_EQ(checked->data, "3 atad");
    EXPECT_EQ(decoder.Decoded, 1);
    // A changed object is seen as it now is.
    checked.SetModified();
    checked->data = "mine";
    ASSERT_FALSE(doc->PeekCOSObject(*Ref(3), peeked).HasErrors());
    EXPECT_EQ(peeked->Text, "mine");
    ASSERT_FALSE(doc->PeekCOSDictionary(*Ref(3), dictionary).HasErrors());
    EXPECT_EQ(dictionary->Text, "mine");
    EXPECT_EQ(decoder.Decoded, 1);
}

// Objects that are not bulky count their estimated size against the object
// budget, and any load evicts the least recently stamped of all, bulky or
// not, once over it; the bulky count is not touched by it. Every object here
// is used again after its load, so none is on probation.
TEST(TypedDocument, TheObjectBudgetEvictsOnAnyLoad)
{
    Quelm::ScopedLimits budgets(NormalBudgets());
    std::vector<std::pair<std::int64_t, std::string>> objects = {{3, "stream:three"}};
    for (std::int64_t n = 4; n <= 13; ++n)
        objects.emplace_back(n, std::to_string(n + 10));
    auto doc = OpenWith(objects);
    std::vector<SwapablePtr<Testing::Scalar>> values;
    for (std::int64_t n = 4; n <= 13; ++n)
        values.emplace_back(doc.get(), Ref(n), false);
    SwapablePtr<Stream> stream(doc.get(), Ref(3), false);
    ASSERT_EQ(stream->data, "three");
    ASSERT_EQ(stream->data, "three");
    const std::uint64_t streamSize = doc->GetObjectBytes();
    (void)values[0]->value;
    const std::uint64_t one = doc->GetObjectBytes() - streamSize;
    ASSERT_GT(streamSize, 0u);
    ASSERT_GT(one, 0u);
    EXPECT_EQ(doc->GetLoadedCount(), 1u);

    Quelm::Limits limits = NormalBudgets();
    limits.loadedObjectBytes = streamSize + 3 * one;
    Quelm::ScopedLimits scoped(limits);
    // The stream is the oldest: it goes first, then the values in order.
    AutoLockPtr lock(values[1]);
    for (SwapablePtr<Testing::Scalar>& value : values) {
        (void)value->value;
        (void)value->value;
        // The pass runs before the new one counts: at most one over.
        EXPECT_LE(doc->GetObjectBytes(), limits.loadedObjectBytes + one);
    }
    EXPECT_FALSE(IsLoaded(stream));
    EXPECT_EQ(doc->GetLoadedCount(), 0u);
    EXPECT_EQ(doc->GetLoadedBytes(), 0u);
    EXPECT_FALSE(IsLoaded(values[0]));
    EXPECT_TRUE(IsLoaded(values[1])); // locked
    EXPECT_FALSE(IsLoaded(values[2]));
    EXPECT_TRUE(IsLoaded(values.back()));
    // Read again, an evicted one is the same value.
    EXPECT_EQ(values[0]->value->ToInt(), 14);
    EXPECT_EQ(stream->data, "three");
}

// An object used only once since its load (a walk over every object) is on
// probation: together those may hold a sixteenth of the object budget, and
// beyond it the oldest of them goes first, before anything used again. A
// record once used again stays trusted when it is read again.
TEST(TypedDocument, AWalkOfObjectsUsedOnceKeepsWhatIsUsedAgain)
{
    std::vector<std::pair<std::int64_t, std::string>> objects;
    for (std::int64_t n = 3; n <= 22; ++n)
        objects.emplace_back(n, std::to_string(n + 10));
    auto doc = OpenWith(objects);
    std::vector<SwapablePtr<Testing::Scalar>> values;
    for (std::int64_t n = 3; n <= 22; ++n)
        values.emplace_back(doc.get(), Ref(n), false);
    (void)values[0]->value;
    const std::uint64_t one = doc->GetObjectBytes();
    ASSERT_GT(one, 0u);

    Quelm::Limits limits = NormalBudgets();
    limits.loadedObjectBytes = 16 * 2 * one; // two on probation before a load
    Quelm::ScopedLimits scoped(limits);
    const auto loaded = [&values](std::size_t from, std::size_t to) {
        std::vector<std::size_t> result;
        for (std::size_t i = from; i < to; ++i)
            if (IsLoaded(values[i]))
                result.push_back(i);
        return result;
    };
    using Indices = std::vector<std::size_t>;
    // Three in use, each read twice; then a walk over the others.
    for (std::size_t i = 0; i < 3; ++i) {
        (void)values[i]->value;
        (void)values[i]->value;
    }
    for (std::size_t i = 3; i < values.size(); ++i) {
        (void)values[i]->value;
        EXPECT_EQ(doc->GetObjectBytes(), (3 + std::min<std::size_t>(i - 2, 3)) * one) << i;
    }
    EXPECT_EQ(loaded(0, values.size()), (Indices{0, 1, 2, 17, 18, 19}));

    // Walked over again and used twice, one leaves probation: the next walk
    // passes it by.
    (void)values[5]->value;
    (void)values[5]->value;
    for (std::size_t i = 6; i < 17; ++i)
        (void)values[i]->value;
    EXPECT_EQ(loaded(0, values.size()), (Indices{0, 1, 2, 5, 14, 15, 16}));

    // Dropped and read once, a record used again before is trusted at once.
    doc->Unload(values[1]);
    ASSERT_FALSE(IsLoaded(values[1]));
    (void)values[1]->value;
    for (std::size_t i = 6; i < 17; ++i)
        (void)values[i]->value;
    EXPECT_EQ(loaded(0, values.size()), (Indices{0, 1, 2, 5, 14, 15, 16}));
    EXPECT_EQ(values[1]->value->ToInt(), 14);
}

// An evicted stub whose tree was changed in memory into shared or cyclic
// members is freed at once.
TEST(TypedDocument, EvictingAStubWithSharedOrCyclicMembersEndsAtOnce)
{
    auto doc = OpenWith({{3, "<< /A 1 >>"}, {4, "[1 2]"}, {5, "(five)"}});
    Quelm::Limits limits = NormalBudgets();
    limits.loadedObjectBytes = 1;
    Quelm::ScopedLimits scoped(limits);
    SwapablePtr<Stub> shared(doc.get(), Ref(3));
    SwapablePtr<Stub> cyclic(doc.get(), Ref(4));
    SwapablePtr<Stub> last(doc.get(), Ref(5));
    // Sixty levels, each holding the next twice: 2^60 paths, 61 nodes.
    COS::ObjectPtr level = COS::MakeNull();
    for (int i = 0; i < 60; ++i) {
        auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
        array->Elements.PushBack(level);
        array->Elements.PushBack(level);
        level = array;
    }
    shared->object->Entries.Set("Deep", level);
    // Loading the next evicts the one before.
    COS::ObjectPtr loop = cyclic->object;
    loop->Elements.PushBack(loop);
    EXPECT_FALSE(IsLoaded(shared));
    (void)last->object;
    EXPECT_FALSE(IsLoaded(cyclic));
    // The cycle is the test's own: broken, so that it is freed.
    loop->Elements.Clear();
    EXPECT_EQ(shared->object->Entries.Get("A")->ToInt(), 1);
}

TEST(TypedDocument, AChangedStreamGoesToTheSwapFileAndComesBackOnce)
{
    Quelm::ScopedLimits budgets(NormalBudgets());
    auto doc = OpenTyped(StreamsFile(3));
    Quelm::ScopedLimits limits(WithLoadedStreams(1));
    SwapablePtr<Stream> changed(doc.get(), Ref(3), false);
    changed.SetModified();
    changed->data = "changed data";

    SwapablePtr<Stream> other(doc.get(), Ref(4), false);
    (void)other->data;
    SwapablePtr<Stream> third(doc.get(), Ref(5), false);
    (void)third->data;
    ASSERT_FALSE(IsLoaded(changed));
    COS::TempStore& store = DocumentProbe::SwapStore(*doc);
    ASSERT_EQ(store.GetEntries().size(), 1u);
    EXPECT_EQ(store.GetEntries().front().ID, COS::ObjID(3, 0));
    EXPECT_GT(store.GetFile(0)->GetSize(), 0);

    // The current version is the swapped one, also for the value readers.
    EXPECT_EQ(doc->GetCOSObject(COS::ObjID(3, 0))->Text, "changed data");
    COS::ObjectPtr out;
    EXPECT_FALSE(doc->GetCOSObject(*Ref(3), out).HasErrors());
    EXPECT_EQ(out->Text, "changed data");
    EXPECT_EQ(store.GetEntries().size(), 1u);

    // Loading it back takes it out of the store: memory holds it alone.
    EXPECT_EQ(changed->data, "changed data");
    EXPECT_TRUE(store.GetEntries().empty());
    // Unchanged ones are simply dropped, never written.
    EXPECT_FALSE(IsLoaded(other));
    EXPECT_EQ(other->data, "data 4");
    EXPECT_FALSE(IsLoaded(third));
    EXPECT_TRUE(store.GetEntries().empty());
    EXPECT_EQ(third->data, "data 5");
    EXPECT_FALSE(IsLoaded(changed));
    EXPECT_EQ(store.GetEntries().size(), 1u);
}

TEST(TypedDocument, AnUnchangedStreamIsReadAndDecodedAgain)
{
    COS::Testing::ReverseDecoder decoder;
    auto doc = OpenTyped(StreamsFile(2, "/Filter /Reverse"));
    Quelm::ScopedLimits limits(WithLoadedStreams(0));
    SwapablePtr<Stream> first(doc.get(), Ref(3), false);
    SwapablePtr<Stream> second(doc.get(), Ref(4), false);
    EXPECT_EQ(first->data, "3 atad");
    EXPECT_EQ(second->data, "4 atad");
    EXPECT_EQ(decoder.Decoded, 2);
    // Still loaded: no read, no decode.
    EXPECT_EQ(second->data, "4 atad");
    EXPECT_EQ(decoder.Decoded, 2);
    ASSERT_FALSE(IsLoaded(first));
    EXPECT_EQ(first->data, "3 atad");
    EXPECT_EQ(decoder.Decoded, 3);
    EXPECT_TRUE(DocumentProbe::SwapStore(*doc).GetEntries().empty());
}

// A dictionary class whose factory's test marks the low-level object it
// looked at (an entry "Looked"), so that a load built from that very
// object is told from one built from a fresh read.
class Looked : public DictionaryBase {
public:
    Looked(Document* document, const COS::ObjectPtr& object) : DictionaryBase(document, object)
    {
        marked = object->Entries.Get("Looked") != nullptr;
    }
    static const char* TypeName() { return "class Zorvane::Folian::ADP::Looked"; }
    static bool Accepts(Document*, const COS::Object& object)
    {
        const_cast<COS::Object&>(object).Entries.Set("Looked", MakeBoolean(true));
        return object.IsDictionary() && !object.Entries.Get("Refused");
    }
    static inline bool marked = false;
};

// A reference tested by the factory and then loaded is read from the file
// once: the load builds from what the test looked at, also when it was
// tested twice; a direct load reads the file.
TEST(TypedDocument, ATestedReferenceIsReadOnceForItsLoad)
{
    COS::Testing::PdfText t;
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>").Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    t.Obj(3, "<< /A 1 >>").Obj(4, "<< /Refused true >>").Obj(5, "<< /B 2 >>");
    t.XRef().Trailer("/Size 6 /Root 1 0 R").StartXRef();
    auto doc = OpenTyped(t.Text());

    SwapablePtr<Looked> first(doc.get(), Ref(3), true);
    SwapablePtr<Looked> again(doc.get(), Ref(3), true);
    ASSERT_TRUE(first.IsSet());
    (void)first.operator->();
    EXPECT_TRUE(Looked::marked);
    EXPECT_FALSE(SwapablePtr<Looked>(doc.get(), Ref(4), true).IsSet());

    // Untested, or evicted and loaded again: read afresh.
    SwapablePtr<Looked> untested(doc.get(), Ref(5), false);
    (void)untested.operator->();
    EXPECT_FALSE(Looked::marked);
    doc->Unload(first);
    (void)first.operator->();
    EXPECT_FALSE(Looked::marked);
}

TEST(TypedDocument, AFailedReloadFromTheSwapStoreKeepsTheChangedVersion)
{
    auto doc = OpenTyped(StreamsFile(2));
    Quelm::ScopedLimits limits(WithLoadedStreams(0));
    {
        SwapablePtr<Stream> handle(doc.get(), Ref(3), false);
        handle.SetModified();
        handle->data = "mine";
        SwapablePtr<Stream> other(doc.get(), Ref(4), false);
        (void)other->data;
        ASSERT_FALSE(IsLoaded(handle));
    }
    // Reached through a class that refuses it, the load fails ...
    SwapablePtr<Testing::Scalar> wrong(doc.get(), Ref(3), false);
    EXPECT_TRUE(RaisesFrame([&] { (void)wrong->value; }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Testing::Scalar::Scalar", 1));
    // ... and the current version is still there.
    EXPECT_EQ(doc->GetCOSObject(COS::ObjID(3, 0))->Text, "mine");
    SwapablePtr<Stream> again(doc.get(), Ref(3), false);
    EXPECT_EQ(again->data, "mine");
}

TEST(TypedDocument, TheByteBudgetEvictsBelowTheCount)
{
    auto doc = OpenTyped(StreamsFile(10));
    Quelm::Limits limits = NormalBudgets();
    limits.loadedStreamBytes = 20; // each stream holds 6 or 7 bytes
    Quelm::ScopedLimits scoped(limits);
    std::vector<SwapablePtr<Stream>> handles = StreamHandles(*doc, 10);
    for (SwapablePtr<Stream>& handle : handles) {
        (void)handle->data;
        // The pass runs before the new one counts: at most one over.
        EXPECT_LE(doc->GetLoadedBytes(), 20u + 7u);
    }
    EXPECT_LE(doc->GetLoadedCount(), 4u);
    EXPECT_TRUE(IsLoaded(handles.back()));
    EXPECT_FALSE(IsLoaded(handles.front()));
}

TEST(TypedDocument, TheByteBudgetCountsDecodedDataOutsideStreams)
{
    Quelm::ScopedLimits budgets(NormalBudgets());
    // A sampled function's table and a mesh shading's data, 400 and 300
    // bytes, held by classes that are not streams.
    auto doc = OpenWith({
        {3, "streamdict:/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [400] /BitsPerSample 8|" +
                std::string(400, 'f')},
        {4, "streamdict:/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
            "/BitsPerFlag 8 /Decode [0 1 0 1 0 1]|" +
                std::string(300, 's')},
        {5, "stream:five"},
    });
    Quelm::Limits limits = NormalBudgets();
    limits.loadedStreamBytes = 500;
    Quelm::ScopedLimits scoped(limits);
    auto function = Detail::MakeHandle<SwapablePtr<Function>>(doc.get(), Ref(3), false);
    auto shading = Detail::MakeHandle<SwapablePtr<Shading>>(doc.get(), Ref(4), false);
    ASSERT_EQ(function->data.size(), 400u);
    EXPECT_EQ(doc->GetLoadedBytes(), 400u);
    ASSERT_EQ(shading->data.size(), 300u);
    EXPECT_EQ(doc->GetLoadedBytes(), 700u);
    // Over the budget: the next load drops the oldest, the function.
    SwapablePtr<Stream> five(doc.get(), Ref(5), false);
    EXPECT_EQ(five->data, "five");
    EXPECT_FALSE(IsLoaded(function));
    EXPECT_TRUE(IsLoaded(shading));
    EXPECT_EQ(doc->GetLoadedBytes(), 304u);
    // Read again, it counts again.
    EXPECT_EQ(function->data, std::string(400, 'f'));
    EXPECT_EQ(doc->GetLoadedBytes(), 704u);
}

// A handle held by a typed object can start a load that evicts that very
// object, and the handle with it: image -> SMask -> SMask frees each owner
// on the way, also when the member is marked changed or comes back from
// the swap store.
TEST(TypedDocument, AChainedAccessOutlivesTheOwnersItsLoadsEvict)
{
    auto doc = OpenWith({
        {3, "stream:locked"},
        {4, "streamdict:/Subtype /Image /Width 4 /Height 1 /SMask 5 0 R|four"},
        {5, "streamdict:/Subtype /Image /Width 2 /Height 1 /SMask 6 0 R|tw"},
        {6, "streamdict:/Subtype /Image /Width 1 /Height 1|o"},
    });
    Quelm::ScopedLimits limits(WithLoadedStreams(1));
    SwapablePtr<Stream> other(doc.get(), Ref(3), false);
    AutoLockPtr lock(other);
    ASSERT_EQ(other->data, "locked");
    SwapablePtr<Stream_XObject_Image> image(doc.get(), Ref(4), false);

    EXPECT_EQ(image->SMask->SMask->Width, 1u);
    EXPECT_FALSE(IsLoaded(image));
    EXPECT_EQ(doc->GetLoadedCount(), 2u);

    image->SMask.SetModified();
    EXPECT_FALSE(IsLoaded(image));
    const Memory::ObjRepPtr mask = doc->GetObjectPtr(Ref(5));
    EXPECT_TRUE(mask.GetRep()->Changed);
    ASSERT_NE(mask.GetRep()->Object, nullptr);

    // Loading the image swaps the changed mask out; loading the mask back
    // evicts the image again.
    EXPECT_EQ(image->SMask->data, "tw");
    EXPECT_FALSE(IsLoaded(image));
    EXPECT_NE(mask.GetRep()->Object, nullptr);
    EXPECT_TRUE(DocumentProbe::SwapStore(*doc).GetEntries().empty());
}

// A changed object whose current version cannot be written (a number the
// writer refuses) stays loaded, and eviction goes past it: it blocks
// neither the load that found it nor any later one.
TEST(TypedDocument, ACandidateThatCannotBeWrittenStaysAndThePassGoesOn)
{
    auto doc = OpenWith({
        {3, "<< /FunctionType 2 /Domain [0 1] /N 1 >>"},
        {4, "stream:four"},
        {5, "stream:five"},
        {6, "stream:six"},
    });
    Quelm::ScopedLimits limits(WithLoadedStreams(0));
    auto function = Detail::MakeHandle<SwapablePtr<Function>>(doc.get(), Ref(3), false);
    function.SetModified();
    function->N = std::numeric_limits<double>::quiet_NaN();
    ASSERT_THROW((void)function->SaveSerialize(), Quelm::Errors);

    SwapablePtr<Stream> four(doc.get(), Ref(4), false);
    EXPECT_EQ(four->data, "four");
    EXPECT_TRUE(IsLoaded(function));
    SwapablePtr<Stream> five(doc.get(), Ref(5), false);
    EXPECT_EQ(five->data, "five");
    EXPECT_FALSE(IsLoaded(four));
    EXPECT_TRUE(IsLoaded(function));
    EXPECT_TRUE(std::isnan(function->N));
    EXPECT_TRUE(DocumentProbe::SwapStore(*doc).GetEntries().empty());

    // Once it can be written it goes like any changed object, and comes
    // back as it was.
    function->N = 2;
    SwapablePtr<Stream> six(doc.get(), Ref(6), false);
    EXPECT_EQ(six->data, "six");
    EXPECT_FALSE(IsLoaded(function));
    EXPECT_FALSE(IsLoaded(five));
    EXPECT_EQ(DocumentProbe::SwapStore(*doc).GetEntries().size(), 1u);
    EXPECT_EQ(function->N, 2.0);
    EXPECT_EQ(four->data, "four");
}

TEST(TypedDocument, ALockedPointerStaysValidWhileMoreThanTheLimitLoads)
{
    auto doc = OpenTyped(StreamsFile(520));
    std::vector<SwapablePtr<Stream>> handles = StreamHandles(*doc, 520);
    AutoLockPtr lock(handles[0]);
    const Stream* kept = handles[0].operator->();
    for (SwapablePtr<Stream>& handle : handles)
        (void)handle->data;
    EXPECT_EQ(kept, handles[0].GetRep()->Object);
    EXPECT_EQ(kept->data, "data 3");
}

#if defined(__SANITIZE_ADDRESS__)
// Without the lock the pointer dangles after eviction; the sanitizer build
// must say so loudly rather than hand back reused memory.
TEST(TypedDocumentDeathTest, AnUnlockedPointerAcrossLoadsIsCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto doc = OpenTyped(StreamsFile(3));
            Quelm::ScopedLimits limits(WithLoadedStreams(1));
            std::vector<SwapablePtr<Stream>> handles = StreamHandles(*doc, 3);
            const Stream* kept = handles[0].operator->();
            (void)handles[1]->data;
            (void)handles[2]->data;
            volatile char c = kept->data[0];
            (void)c;
        },
        "heap-use-after-free");
}
#endif

TEST(TypedDocument, AddNewObjectNumbersADirectObjectInPlace)
{
    auto doc = OpenTyped(StreamsFile(1));
    SwapablePtr<Stream> indirect(doc.get(), Ref(3), false);
    EXPECT_TRUE(RaisesFrame([&] { doc->AddNewObject(indirect); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::ADP::Document::AddNewObject", 996));
    SwapablePtr<Stream> empty;
    EXPECT_TRUE(RaisesFrame([&] { doc->AddNewObject(empty); }, "Folian::ERR_MM_GENERAL_FAILURE",
                            "Zorvane::Folian::ADP::Memory::SwapablePtrBase::GetObjID", 25));

    auto cos = std::make_shared<COS::Object>(COS::ObjectKind::Stream);
    cos->Text = "new content";
    SwapablePtr<Stream> added(doc.get(), cos, false);
    SwapablePtr<Stream> sharer = added;
    const std::uint64_t stamp = added.GetRep()->TimeStamp;
    doc->AddNewObject(added);
    const COS::ObjID id = added.GetObjID();
    EXPECT_EQ(id, COS::ObjID(5, 0)); // 4 is reserved for Info
    EXPECT_EQ(sharer.GetObjID(), id);
    EXPECT_TRUE(added.GetRep()->Changed);
    EXPECT_EQ(added.GetRep()->TimeStamp, stamp);
    EXPECT_TRUE(doc->GetFileDocument().IsModified());
    EXPECT_EQ(doc->GetRecordCount(), 5u);
    EXPECT_EQ(doc->GetObjectPtr(COS::MakeReference(id)).GetRep(), added.GetRep());

    added->data = "edited";
    EXPECT_EQ(doc->GetCOSObject(id)->Text, "edited");
    COS::ObjectPtr out;
    EXPECT_FALSE(doc->GetCOSObject(*COS::MakeReference(id), out).HasErrors());
    EXPECT_EQ(out->Text, "edited");
}

TEST(TypedDocument, GetCOSObjectReportsReadFailuresAsValues)
{
    auto doc = OpenTyped(StreamsFile(1, "/Filter /NoSuchFilter"));
    COS::ObjectPtr out = COS::MakeNameObject("untouched");
    const Quelm::Errors notReference = doc->GetCOSObject(COS::Object(COS::ObjectKind::Dictionary), out);
    EXPECT_TRUE(Folian::Testing::HasFrame(notReference, "Folian::ERR_WRONG_PARAM",
                                          "Zorvane::Folian::ADP::Document::GetCOSObject", 841));
    EXPECT_EQ(out->Text, "untouched");
    EXPECT_TRUE(doc->GetCOSObject(*Ref(60), out).HasErrors());
    EXPECT_TRUE(doc->GetCOSObject(*Ref(3), out).HasErrors()); // its filter fails
    EXPECT_EQ(out->Text, "untouched");
    EXPECT_FALSE(doc->GetCOSObject(*Ref(1), out).HasErrors());
    EXPECT_TRUE(out->IsDictionary());

    EXPECT_TRUE(RaisesFrame([&] { doc->GetCOSObject(COS::ObjID(0, 0)); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::ADP::Document::GetCOSObject", 896));
    EXPECT_THROW(doc->GetCOSObject(COS::ObjID(3, 0)), Quelm::Errors);
    // The typed document serves the filter chain's references too.
    COS::ObjectSource& source = *doc;
    EXPECT_TRUE(source.GetIndirectObject(COS::ObjID(1, 0))->IsDictionary());
}

TEST(TypedDocument, WithoutAnUndoStepBackupChecksItsArgumentsOnly)
{
    auto doc = OpenTyped(StreamsFile(1));
    EXPECT_TRUE(RaisesFrame([&] { doc->BackupObject(nullptr, 1); }, "Folian::ERR_WRONG_PARAM", kBackup, 1342));
    SwapablePtr<Stream> direct(doc.get(), std::make_shared<COS::Object>(COS::ObjectKind::Stream), false);
    EXPECT_TRUE(RaisesFrame([&] { doc->BackupObject(direct.GetRep(), 1); }, "Folian::ERR_WRONG_PARAM", kBackup,
                            1346));
    DocumentProbe::AddRedoStep(*doc);
    SwapablePtr<Stream> handle(doc.get(), Ref(3), false);
    doc->BackupObject(handle.GetRep(), 1);
    EXPECT_EQ(DocumentProbe::RedoSteps(*doc), 2u);
    EXPECT_EQ(doc->GetUndoSteps(), 0u);

    doc->GetFileDocument().UndoSteps().emplace_back();
    EXPECT_TRUE(RaisesFrame([&] { doc->GetUndoSteps(); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::ADP::Document::GetUndoSteps", 1587));
}

TEST(TypedDocument, BackupObjectFollowsTheTableOfRecordedOperations)
{
    struct Case {
        int found;     // -1: none
        int requested;
        int line;      // 0: no error
        int after;     // the entry's operation after, -1: removed
    };
    const Case cases[] = {
        {-1, 0, 0, 0},      {-1, 1, 0, 1},      {-1, 2, 0, 2},    {0, 0, 1383, 0}, {0, 1, 0, 0},
        {0, 2, 0, -1},      {1, 0, 1383, 1},    {1, 1, 0, 1},     {1, 2, 0, 2},    {2, 0, 1377, 2},
        {2, 1, 1377, 2},    {2, 2, 1377, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("found " + std::to_string(c.found) + " requested " + std::to_string(c.requested));
        auto doc = OpenTyped(StreamsFile(1));
        DocumentProbe::OpenUndoStep(*doc);
        SwapablePtr<Stream> handle(doc.get(), Ref(3), false);
        if (c.found >= 0)
            doc->BackupObject(handle.GetRep(), c.found);
        DocumentProbe::AddRedoStep(*doc);
        if (c.line) {
            EXPECT_TRUE(RaisesFrame([&] { doc->BackupObject(handle.GetRep(), c.requested); },
                                    "Folian::ERR_MM_INCONSISTENCY", kBackup, c.line));
        } else {
            doc->BackupObject(handle.GetRep(), c.requested);
        }
        // Any recorded change drops redo state, also one that then fails.
        EXPECT_EQ(DocumentProbe::RedoSteps(*doc), 0u);
        const auto entries = DocumentProbe::NewestStepEntries(*doc);
        if (c.after < 0) {
            EXPECT_TRUE(entries.empty());
        } else {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].Operation, c.after);
            EXPECT_EQ(entries[0].Number, 3);
        }
    }
}

class RecordingSynchronizer : public SnapshotSynchronizer {
public:
    void DropRedoSnapshots() override { ++calls; }
    int calls = 0;
};

TEST(TypedDocument, BackupKeepsPreviousVersionsOfChangedObjects)
{
    Quelm::ScopedLimits budgets(NormalBudgets());
    auto doc = OpenTyped(StreamsFile(3));
    RecordingSynchronizer synchronizer;
    doc->SetSnapshotSynchronizer(&synchronizer);
    SwapablePtr<Stream> loaded(doc.get(), Ref(3), false);
    SwapablePtr<Stream> swapped(doc.get(), Ref(4), false);
    loaded.SetModified();
    loaded->data = "loaded v1";
    swapped.SetModified();
    swapped->data = "swapped v1";
    {
        Quelm::ScopedLimits limits(WithLoadedStreams(1));
        SwapablePtr<Stream> other(doc.get(), Ref(5), false);
        AutoLockPtr keep(loaded);
        (void)other->data;
    }
    ASSERT_TRUE(IsLoaded(loaded));
    ASSERT_FALSE(IsLoaded(swapped));

    DocumentProbe::OpenUndoStep(*doc);
    DocumentProbe::AddRedoStep(*doc);
    loaded.SetModified();
    swapped.SetModified();
    EXPECT_EQ(synchronizer.calls, 2);
    EXPECT_EQ(DocumentProbe::RedoSteps(*doc), 2u); // the synchroniser's business
    COS::TempStore& step = DocumentProbe::NewestStepStore(*doc);
    EXPECT_EQ(step.ReadIndirectObject(COS::ObjID(3, 0), false)->Text, "loaded v1");
    EXPECT_EQ(step.ReadIndirectObject(COS::ObjID(4, 0), false)->Text, "swapped v1");
    EXPECT_EQ(DocumentProbe::SwapStore(*doc).ReadIndirectObject(COS::ObjID(4, 0), false)->Text, "swapped v1");

    // A new object is recorded as new.
    SwapablePtr<Stream> fresh(doc.get(), std::make_shared<COS::Object>(COS::ObjectKind::Stream), false);
    doc->AddNewObject(fresh);
    const auto entries = DocumentProbe::NewestStepEntries(*doc);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].Number, fresh.GetObjID().Number);
    EXPECT_EQ(entries[2].Operation, 0);
}

TEST(TypedDocument, DestructionFreesEveryTypedObjectFirst)
{
    Quelm::ScopedLimits budgets(NormalBudgets());
    CountingStream::live = 0;
    SwapablePtr<CountingStream> outside;
    {
        auto doc = OpenTyped(StreamsFile(5));
        for (int n = 3; n <= 7; ++n) {
            SwapablePtr<CountingStream> handle(doc.get(), Ref(n), true);
            (void)handle->data;
            if (n == 3)
                outside = handle;
        }
        EXPECT_EQ(CountingStream::live, 5);
    }
    EXPECT_EQ(CountingStream::live, 0);
    EXPECT_TRUE(outside.IsSet());
    EXPECT_EQ(outside.GetRep()->Owner, nullptr);
}

} // namespace
} // namespace Zorvane::Folian::ADP
