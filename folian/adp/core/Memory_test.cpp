/*
 * Pins down how handles and their shared records behave: counting, lazy loading, stamping,
 * locking, undo marking and the error each misuse raises. Most tests open a small PDF built in
 * memory, make handles from references to its objects and then read the record's fields through
 * GetRep, since the handles themselves show little of that state. RaisesFrame compares error code,
 * function name and line; those lines are literals passed by the code under test, not places to
 * look up in its source.
 */
#include "folian/adp/core/Memory.h"

#include <typeinfo>

#include <gtest/gtest.h>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using Folian::Testing::RaisesFrame;
using Memory::AutoLockPtr;
using Memory::ObjRep;
using Memory::Swapable;
using Testing::CountingStream;
using Testing::OpenTyped;
using Testing::Ref;
using Testing::Scalar;
using Testing::StreamsFile;

// Objects 3 and 4 are streams, 5 a dictionary, 6 a number.
std::string SmallFile()
{
    // Size 7 covers object numbers 0 to 6, so the references to 77 and 99 in the tests below name
    // objects the file does not have.
    COS::Testing::PdfText t("%PDF-1.5\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>").Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    t.Stream(3, "", "three").Stream(4, "", "four").Obj(5, "<< /A 1 >>").Obj(6, "42");
    t.XRef().Trailer("/Size 7 /Root 1 0 R").StartXRef();
    return t.Text();
}

TEST(Handles, TypeNamesSpellTemplateInstances)
{
    EXPECT_STREQ(SwapablePtr<Stream>::TypeName(),
                 "class Zorvane::Folian::ADP::Memory::SwapablePtr<class Zorvane::Folian::ADP::Stream>");
    // An argument that itself ends in a bracket is followed by a space, giving "> >", while
    // several arguments are joined by a bare comma, as the next check shows.
    EXPECT_EQ(Detail::InstanceName("class Zorvane::Folian::ADP::Array", {SwapablePtr<Stream>::TypeName()}),
              "class Zorvane::Folian::ADP::Array<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
              "Zorvane::Folian::ADP::Stream> >");
    EXPECT_EQ(Detail::MemberName("Zorvane::Folian::ADP::FixedArray2", {"class A", "class B"}, "FixedArray2"),
              "Zorvane::Folian::ADP::FixedArray2<class A,class B>::FixedArray2");
}

TEST(Handles, EmptyHandleErrorsNameTheInstanceAndLine)
{
    // Constness picks the overload, and each overload passes its own number to Get: 108 for the
    // plain one, 134 for the const one.
    SwapablePtr<Stream> empty;
    const SwapablePtr<Stream>& constEmpty = empty;
    const std::string arrow =
        "Zorvane::Folian::ADP::Memory::SwapablePtr<class Zorvane::Folian::ADP::Stream>::operator ->";
    EXPECT_TRUE(RaisesFrame([&] { (void)empty->data; }, "Folian::ERR_MM_GENERAL_FAILURE", arrow, 108));
    EXPECT_TRUE(RaisesFrame([&] { (void)constEmpty->data; }, "Folian::ERR_MM_GENERAL_FAILURE", arrow, 134));
    // For Swapable, Get ignores the number its caller passes and reports 307, so both overloads
    // would look the same here.
    SwapablePtr<Swapable> untyped;
    EXPECT_TRUE(RaisesFrame([&] { (void)untyped.operator->(); }, "Folian::ERR_MM_GENERAL_FAILURE",
                            "Zorvane::Folian::ADP::Memory::SwapablePtr<class "
                            "Zorvane::Folian::ADP::Memory::Swapable>::operator ->",
                            307));
    // The two queries raise the same code as an access does, while the two calls that would change
    // the record raise ERR_MM_INCONSISTENCY.
    EXPECT_TRUE(RaisesFrame([&] { empty.GetObjID(); }, "Folian::ERR_MM_GENERAL_FAILURE",
                            "Zorvane::Folian::ADP::Memory::SwapablePtrBase::GetObjID", 25));
    EXPECT_TRUE(RaisesFrame([&] { empty.IsIndirect(); }, "Folian::ERR_MM_GENERAL_FAILURE",
                            "Zorvane::Folian::ADP::Memory::SwapablePtrBase::IsIndirect", 36));
    EXPECT_TRUE(RaisesFrame([&] { empty.OnSetNew(); }, "Folian::ERR_MM_INCONSISTENCY",
                            "Zorvane::Folian::ADP::Memory::SwapablePtrBase::OnSetNew", 86));
    EXPECT_TRUE(RaisesFrame([&] { empty.LoadObject(&SwapablePtr<Stream>::Load); }, "Folian::ERR_MM_INCONSISTENCY",
                            "Zorvane::Folian::ADP::Memory::SwapablePtrBase::LoadObject", 58));
}

TEST(Handles, DirectRecordsFollowTheirLastHandle)
{
    // The counter is static and shared with other tests, so it is zeroed before any object is
    // made.
    CountingStream::live = 0;
    auto stream = std::make_shared<COS::Object>(COS::ObjectKind::Stream);
    {
        // A direct value gets a record of its own and needs no document, which is why null will do
        // here.
        SwapablePtr<CountingStream> a(nullptr, stream, true);
        ASSERT_TRUE(a.IsSet());
        EXPECT_FALSE(a.IsIndirect());
        EXPECT_EQ(a.GetObjID(), COS::ObjID());
        EXPECT_EQ(CountingStream::live, 1);
        SwapablePtr<CountingStream> b = a;
        EXPECT_EQ(a.GetRep()->RefCount, 2u);
        b = a; // its own record: no count changes
        b.Assign(a.GetRep());
        EXPECT_EQ(a.GetRep()->RefCount, 2u);
        // A direct object is never locked, stamped or recorded for undo.
        AutoLockPtr lock(a);
        EXPECT_FALSE(lock.IsSet());
        EXPECT_EQ(a.GetRep()->RefCount, 2u);
        EXPECT_EQ(a.GetRep()->LockCount, 0);
        EXPECT_EQ(a.GetRep()->TimeStamp, 0u);
        a.SetModified();
        EXPECT_FALSE(a.GetRep()->Changed);
        EXPECT_TRUE(RaisesFrame([&] { a.OnSetNew(); }, "Folian::ERR_MM_INCONSISTENCY",
                                "Zorvane::Folian::ADP::Memory::SwapablePtrBase::OnSetNew", 90));
        EXPECT_TRUE(RaisesFrame([&] { a.LoadObject(&SwapablePtr<CountingStream>::Load); },
                                "Folian::ERR_MM_INCONSISTENCY",
                                "Zorvane::Folian::ADP::Memory::SwapablePtrBase::LoadObject", 62));
        // Releasing one of two handles empties only that handle; b still holds the record, so the
        // object lives until the block ends.
        a.ReleaseRef();
        EXPECT_FALSE(a.IsSet());
        EXPECT_EQ(CountingStream::live, 1);
    }
    EXPECT_EQ(CountingStream::live, 0);

    SwapablePtr<Stream> reset;
    // Resetting to null makes no record at all, whereas New wraps a default-built object in a
    // direct one.
    reset.Reset(nullptr);
    EXPECT_FALSE(reset.IsSet());
    reset.New();
    ASSERT_TRUE(reset.IsSet());
    EXPECT_TRUE(reset->data.empty());
    EXPECT_FALSE(reset.IsIndirect());
}

TEST(Handles, ReleasingARecordWhoseCountIsZeroIsAnInconsistency)
{
    SwapablePtr<Stream> handle(nullptr, std::make_shared<COS::Object>(COS::ObjectKind::Stream), false);
    // Breaks the count by hand, as balanced handles never reach zero while one of them is still
    // set.
    handle.GetRep()->RefCount = 0;
    EXPECT_TRUE(RaisesFrame([&] { handle.ReleaseRef(); }, "Folian::ERR_INCONSISTENCY",
                            "Zorvane::Folian::ADP::Memory::RefPtr::ReleaseRef", 89));
    // The failed release left the handle set, so its record can still be reached. The count must
    // be 1 again before the handle's destructor drops the last reference.
    handle.GetRep()->RefCount = 1;
}

TEST(Handles, FactoriesAcceptByKindAndCheckReferencesOnlyWhenAsked)
{
    auto doc = OpenTyped(SmallFile());
    struct Case {
        const char* name;
        COS::ObjectPtr value;
        bool check;
        bool set;
    };
    // The check flag matters for references only. A dictionary given directly is refused even with
    // check off, while a reference to one passes unless check is on.
    const Case streamCases[] = {
        {"null pointer", nullptr, true, false},
        {"direct stream", std::make_shared<COS::Object>(COS::ObjectKind::Stream), true, true},
        {"direct dictionary", std::make_shared<COS::Object>(COS::ObjectKind::Dictionary), false, false},
        {"checked reference to a stream", Ref(3), true, true},
        {"checked reference to a dictionary", Ref(5), true, false},
        {"unchecked reference to a dictionary", Ref(5), false, true},
        {"checked reference to a missing object", Ref(99), true, false},
        {"unchecked reference to a missing object", Ref(99), false, true},
    };
    for (const Case& c : streamCases) {
        SCOPED_TRACE(c.name);
        SwapablePtr<Stream> handle(doc.get(), c.value, c.check);
        EXPECT_EQ(handle.IsSet(), c.set);
    }

    // The wrong or missing target shows on first access only.
    SwapablePtr<Stream> dictionary(doc.get(), Ref(5), false);
    EXPECT_TRUE(RaisesFrame([&] { (void)dictionary->data; }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::StreamBase::StreamBase", 22));
    // A failed load costs neither the handle nor the record: the object pointer simply stays null.
    EXPECT_TRUE(dictionary.IsSet());
    EXPECT_EQ(dictionary.GetRep()->Object, nullptr);
    SwapablePtr<Stream> missing(doc.get(), Ref(99), false);
    EXPECT_TRUE(RaisesFrame([&] { (void)missing->data; }, "Folian::ERR_PDF_STRUCTURE",
                            "Zorvane::Folian::ADP::Document::LoadCOSObject", 150));
    EXPECT_TRUE(missing.IsSet());

    // Stubs: any reference, unread; of direct values only strings.
    const std::size_t records = doc->GetRecordCount();
    // Object 5 already has a record from the cases above, so of these two references only 77 adds
    // one to the document's count.
    EXPECT_TRUE(SwapablePtr<Stub>(doc.get(), Ref(5)).IsSet());
    EXPECT_TRUE(SwapablePtr<Stub>(doc.get(), Ref(77)).IsSet());
    EXPECT_EQ(doc->GetRecordCount(), records + 1);
    EXPECT_TRUE(SwapablePtr<Stub>(doc.get(), COS::MakeStringObject("s")).IsSet());
    EXPECT_FALSE(SwapablePtr<Stub>(doc.get(), std::make_shared<COS::Object>(COS::ObjectKind::Dictionary)).IsSet());
    EXPECT_FALSE(SwapablePtr<Stub>(doc.get(), std::make_shared<COS::Object>(COS::ObjectKind::Array)).IsSet());
    EXPECT_FALSE(SwapablePtr<Stub>(doc.get(), nullptr).IsSet());

    // An invalid reference target fails where the record would be made.
    EXPECT_TRUE(RaisesFrame([&] { SwapablePtr<Stream>(doc.get(), Ref(0), false); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::ADP::Memory::RefPtr::RefPtr", 40));
}

TEST(Handles, HandlesToOneReferenceShareOneRecordAndOneLoad)
{
    auto doc = OpenTyped(SmallFile());
    SwapablePtr<Stream> first(doc.get(), Ref(3), false);
    SwapablePtr<Stream> second(doc.get(), Ref(3), true);
    ASSERT_TRUE(first == second);
    // Even the checked factory, which had to read the target, leaves the typed object unbuilt
    // until the first access.
    EXPECT_EQ(first.GetRep()->Object, nullptr);
    // The stamp is already set when the record is made, so the access below has to be compared
    // with it rather than with zero.
    const std::uint64_t before = first.GetRep()->TimeStamp;
    EXPECT_EQ(first->data, "three");
    const Swapable* loaded = first.GetRep()->Object;
    EXPECT_GT(first.GetRep()->TimeStamp, before);
    EXPECT_EQ(second->data, "three");
    // The second handle finds the object through the shared record; the same pointer proves that
    // nothing was built twice.
    EXPECT_EQ(second.GetRep()->Object, loaded);
    EXPECT_TRUE(first.IsIndirect());
    EXPECT_EQ(first.GetObjID(), COS::ObjID(3, 0));
    EXPECT_TRUE(RaisesFrame([&] { first.LoadObject(&SwapablePtr<Stream>::Load); }, "Folian::ERR_MM_INCONSISTENCY",
                            "Zorvane::Folian::ADP::Memory::SwapablePtrBase::LoadObject", 66));

    // The untyped handle stamps and gives what is loaded, loading nothing.
    SwapablePtr<Swapable> untyped;
    // Nothing has loaded object 4, and the untyped handle passes a null loader, so the access
    // yields null instead of an error.
    untyped.Assign(doc->GetObjectPtr(Ref(4)).GetRep());
    EXPECT_EQ(untyped.operator->(), nullptr);
    untyped.Assign(first.GetRep());
    EXPECT_EQ(untyped.operator->(), loaded);
}

TEST(Handles, AnOutsideHandleNeverFreesAnIndirectObjectWhileItsDocumentLives)
{
    CountingStream::live = 0;
    auto doc = OpenTyped(SmallFile());
    {
        SwapablePtr<CountingStream> handle(doc.get(), Ref(3), false);
        EXPECT_EQ(handle->data, "three");
        EXPECT_EQ(CountingStream::live, 1);
    }
    // The document's own entry holds a reference to the record too, so the count does not reach
    // zero when the last outside handle goes. The object is freed with the document.
    EXPECT_EQ(CountingStream::live, 1);
    doc.reset();
    EXPECT_EQ(CountingStream::live, 0);
}

TEST(Handles, ARecordReachedThroughAnotherClassThrowsBadCastAndEmptiesTheHandle)
{
    auto doc = OpenTyped(SmallFile());
    // The Stream must be loaded first: Get runs its dynamic_cast only on an object that was there
    // before the access, since one it has just loaded is of its own class.
    SwapablePtr<Stream> stream(doc.get(), Ref(3), false);
    ASSERT_EQ(stream->data, "three");
    SwapablePtr<CountingStream> other(doc.get(), Ref(3), false);
    EXPECT_THROW((void)other->data, std::bad_cast);
    EXPECT_FALSE(other.IsSet());
    // The first class still reaches it.
    EXPECT_EQ(stream->data, "three");

    // A class whose constructor refuses the record's object raises its own
    // frame instead.
    SwapablePtr<Scalar> scalar(doc.get(), Ref(4), false);
    EXPECT_TRUE(RaisesFrame([&] { (void)scalar->value; }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Testing::Scalar::Scalar", 1));
}

TEST(Handles, LocksNestUpTo65535)
{
    auto doc = OpenTyped(SmallFile());
    SwapablePtr<Stream> handle(doc.get(), Ref(3), false);
    {
        // LockCount has 16 bits, so 65535 is the most it can hold. The locks can be neither copied
        // nor moved, hence the pointers.
        std::vector<std::unique_ptr<AutoLockPtr>> locks;
        locks.reserve(65535);
        for (int i = 0; i < 65535; ++i)
            locks.push_back(std::make_unique<AutoLockPtr>(handle));
        EXPECT_EQ(handle.GetRep()->LockCount, 65535);
        const std::uint32_t refs = handle.GetRep()->RefCount;
        // Lock number 65536 would wrap the count to 0 and make the object look unlocked, so it is
        // refused, and the reference it took is given back.
        EXPECT_TRUE(RaisesFrame([&] { AutoLockPtr one(handle); }, "Folian::ERR_NOT_ENOUGH_RESOURCES",
                                "Zorvane::Folian::ADP::Memory::AutoLockPtr::AutoLockPtr", 27));
        EXPECT_EQ(handle.GetRep()->RefCount, refs);
    }
    EXPECT_EQ(handle.GetRep()->LockCount, 0);
    AutoLockPtr none{SwapablePtr<Stream>()};
    EXPECT_FALSE(none.IsSet());
}

TEST(Handles, SetModifiedRecordsOnceAndLoadsOnce)
{
    auto doc = OpenTyped(SmallFile());
    // Gives the change below an undo step to be recorded in.
    DocumentProbe::OpenUndoStep(*doc);
    SwapablePtr<Stream> handle(doc.get(), Ref(3), false);
    // The object was never accessed, so marking it has to load it first.
    handle.SetModified();
    ASSERT_NE(handle.GetRep()->Object, nullptr);
    const Swapable* loaded = handle.GetRep()->Object;
    EXPECT_TRUE(handle.GetRep()->Changed);
    handle.SetModified();
    EXPECT_EQ(handle.GetRep()->Object, loaded);
    const auto entries = DocumentProbe::NewestStepEntries(*doc);
    ASSERT_EQ(entries.size(), 1u);
    // Two calls to SetModified leave a single entry, under the object's number.
    EXPECT_EQ(entries[0].Number, 3);
    EXPECT_EQ(entries[0].Operation, 1);
    // The first change found the file's version current: nothing copied;
    // the second found the flag set and the entry already there.
    EXPECT_TRUE(DocumentProbe::NewestStepStore(*doc).GetEntries().empty());
}

TEST(Handles, AHandleOutlivingItsDocumentFailsCleanlyAndMayBeReleased)
{
    auto doc = OpenTyped(SmallFile());
    SwapablePtr<Stream> loaded(doc.get(), Ref(3), false);
    ASSERT_EQ(loaded->data, "three");
    SwapablePtr<Stream> unloaded(doc.get(), Ref(4), false);
    // The lock outlives the document as well, and its destructor runs at the end of the test on a
    // record without an owner.
    AutoLockPtr lock(loaded);
    doc.reset();

    const char* stamp = "Zorvane::Folian::ADP::Memory::RefPtr::IncTimeStamp";
    // An access stamps the record before anything else, which needs the owner. The loaded and the
    // unloaded handle therefore fail in the same place.
    EXPECT_TRUE(RaisesFrame([&] { (void)loaded->data; }, "Folian::ERR_MM_INCONSISTENCY", stamp, 113));
    EXPECT_TRUE(RaisesFrame([&] { (void)unloaded->data; }, "Folian::ERR_MM_INCONSISTENCY", stamp, 113));
    // The record still counts as indirect, so SetModified raises here, where it would pass over a
    // direct one.
    EXPECT_TRUE(RaisesFrame([&] { unloaded.SetModified(); }, "Folian::ERR_MM_INCONSISTENCY",
                            "Zorvane::Folian::ADP::Memory::SwapablePtrBase::OnSetNew", 94));
    EXPECT_TRUE(RaisesFrame([&] { unloaded.LoadObject(&SwapablePtr<Stream>::Load); },
                            "Folian::ERR_MM_INCONSISTENCY",
                            "Zorvane::Folian::ADP::Memory::SwapablePtrBase::LoadObject", 62));
    // The typed objects went with the document; the records stay for us.
    EXPECT_EQ(loaded.GetRep()->Object, nullptr);
    // The lock shares this record, so the record itself goes only with the lock; the unloaded one
    // goes with its handle.
    loaded.ReleaseRef();
    unloaded.ReleaseRef();
}

} // namespace
} // namespace Zorvane::Folian::ADP
