/*
 * Checks where the store puts object text in its files, and that the text reads back as an equal
 * object. The placement tests write strings of exact stored length, remove some, and compare the
 * entry list, which is kept in file and offset order, with a list worked out by hand. Small file
 * limits bring the limit and the file count within reach. The remaining tests look at the raw
 * bytes, at copying between stores, and at what survives when an operation is refused.
 */
#include "folian/cos/TempStore.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/cos/TempFile.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS {
namespace {

using Folian::Testing::RaisesFrame;

// A string object whose stored text "(aaa...) " is exactly `length` bytes.
Object Text(std::size_t length, char fill = 'a') { return Object(std::string(length - 3, fill), false); }

// A flat copy of an entry that can be compared and printed. The file index is an int here because
// a std::uint8_t would be printed as a character.
struct Placed {
    std::int64_t number;
    int file;
    std::int64_t offset, length;
    bool operator==(const Placed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a layout that differs;
// it must stay in the namespace of Placed.
std::ostream& operator<<(std::ostream& out, const Placed& p)
{
    return out << "{" << p.number << " in " << p.file << " at " << p.offset << " +" << p.length << "}";
}

// Keeps the order of the entry list, so a comparison also catches an entry inserted at the wrong
// place in the list, which first fit depends on when it measures gaps between neighbours.
std::vector<Placed> Layout(const TempStore& store)
{
    std::vector<Placed> layout;
    for (const TempStore::Entry& e : store.GetEntries())
        layout.push_back({e.ID.Number, e.File, e.Offset, e.Length});
    return layout;
}

// Reads the file directly, past the index and the parser, so it can also show bytes that belong to
// no entry.
std::string StoredBytes(const TempStore& store, std::size_t file, std::int64_t offset, std::int64_t count)
{
    std::string bytes;
    store.GetFile(file)->GetChars(offset, count, bytes);
    return bytes;
}

TEST(TempStoreTest, FirstFitPlacement)
{
    // The length counts the stored bytes, including the parentheses and the trailing space; 'r'
    // ignores it.
    struct Step {
        char action; // 'w' write, 'r' read and remove
        std::int64_t number;
        std::size_t length;
    };
    // Expected offsets follow from the lengths. In "the first of two fitting gaps" the objects
    // start at 0, 10, 30, 40 and 60; removing 2 and 4 frees 10 to 30 and 40 to 60, and the new 20
    // bytes take the first. A rewrite drops the old entry before placing the new text, so 15 bytes
    // fit back at 10 where 20 were, while 21 must go to the tail at 60.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Placed> expected;
    } const cases[] = {
        {"one after another", {{'w', 1, 10}, {'w', 2, 20}, {'w', 3, 30}}, {{1, 0, 0, 10}, {2, 0, 10, 20}, {3, 0, 30, 30}}},
        {"a freed gap that fits",
         {{'w', 1, 10}, {'w', 2, 20}, {'w', 3, 30}, {'r', 2, 0}, {'w', 4, 15}},
         {{1, 0, 0, 10}, {4, 0, 10, 15}, {3, 0, 30, 30}}},
        {"a gap too small is passed over",
         {{'w', 1, 10}, {'w', 2, 20}, {'w', 3, 30}, {'r', 2, 0}, {'w', 4, 25}},
         {{1, 0, 0, 10}, {3, 0, 30, 30}, {4, 0, 60, 25}}},
        {"the space in front of the first object is not reused",
         {{'w', 1, 10}, {'w', 2, 20}, {'w', 3, 30}, {'r', 1, 0}, {'w', 5, 5}},
         {{2, 0, 10, 20}, {3, 0, 30, 30}, {5, 0, 60, 5}}},
        {"a shorter rewrite reuses its own place",
         {{'w', 1, 10}, {'w', 2, 20}, {'w', 3, 30}, {'w', 2, 15}},
         {{1, 0, 0, 10}, {2, 0, 10, 15}, {3, 0, 30, 30}}},
        {"a longer rewrite moves to the tail",
         {{'w', 1, 10}, {'w', 2, 20}, {'w', 3, 30}, {'w', 2, 21}},
         {{1, 0, 0, 10}, {3, 0, 30, 30}, {2, 0, 60, 21}}},
        {"the first of two fitting gaps",
         {{'w', 1, 10}, {'w', 2, 20}, {'w', 3, 10}, {'w', 4, 20}, {'w', 5, 10}, {'r', 2, 0}, {'r', 4, 0}, {'w', 6, 20}},
         {{1, 0, 0, 10}, {6, 0, 10, 20}, {3, 0, 30, 10}, {5, 0, 60, 10}}},
        {"an emptied store starts again at 0", {{'w', 1, 10}, {'r', 1, 0}, {'w', 2, 7}}, {{2, 0, 0, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, since placement depends on everything stored before.
        TempStore store;
        for (const Step& s : c.steps) {
            if (s.action == 'w')
                store.WriteIndirectObject(ObjID(s.number, 0), Text(s.length));
            else
                store.ReadIndirectObject(ObjID(s.number, 0), true);
        }
        EXPECT_EQ(Layout(store), c.expected);
        EXPECT_EQ(store.GetFileCount(), 1u);
    }
}

TEST(TempStoreTest, FilesEndAtTheLimit)
{
    // A limit of 100 bytes stands for 2,147,483,647.
    TempStore store(100);
    // Object 1 ends at 60 and leaves 40 bytes, which object 2 fills exactly. Object 3 finds 0
    // bytes left and opens file 1, and object 4 ends there at 10 + 90 = 100, so object 5 needs
    // file 2.
    store.WriteIndirectObject(ObjID(1, 0), Text(60));
    store.WriteIndirectObject(ObjID(2, 0), Text(40)); // ends exactly at the limit
    store.WriteIndirectObject(ObjID(3, 0), Text(10)); // would pass it: a new file
    store.WriteIndirectObject(ObjID(4, 0), Text(90));
    store.WriteIndirectObject(ObjID(5, 0), Text(20)); // file 1 is full too: a third file
    std::vector<Placed> expected = {{1, 0, 0, 60}, {2, 0, 60, 40}, {3, 1, 0, 10}, {4, 1, 10, 90}, {5, 2, 0, 20}};
    EXPECT_EQ(Layout(store), expected);
    EXPECT_EQ(store.GetFileCount(), 3u);

    // The tail of an earlier file is used while it stays within the limit.
    store.ReadIndirectObject(ObjID(2, 0), true);
    // With object 2 gone the tail of file 0 starts at 60 again, and 30 bytes fit in the remaining
    // 40. The entry must go into the list before those of file 1 to keep the order by file.
    store.WriteIndirectObject(ObjID(6, 0), Text(30));
    expected = {{1, 0, 0, 60}, {6, 0, 60, 30}, {3, 1, 0, 10}, {4, 1, 10, 90}, {5, 2, 0, 20}};
    EXPECT_EQ(Layout(store), expected);
    // A file without entries between others takes a new object at 0.
    store.ReadIndirectObject(ObjID(3, 0), true);
    store.ReadIndirectObject(ObjID(4, 0), true);
    // The 15 bytes are too many for the 10 left after object 6 in file 0, so the search goes on to
    // file 1. The next entry belongs to file 2, which shows that file 1 is empty, and the object
    // goes to offset 0 there.
    store.WriteIndirectObject(ObjID(7, 0), Text(15));
    expected = {{1, 0, 0, 60}, {6, 0, 60, 30}, {7, 1, 0, 15}, {5, 2, 0, 20}};
    EXPECT_EQ(Layout(store), expected);
    EXPECT_EQ(store.ReadIndirectObject(ObjID(7, 0), false)->Text, std::string(12, 'a'));

    // 101 bytes exceed the limit even of an empty file. Store checks this before it looks for a
    // place, so no file is added in the attempt.
    EXPECT_TRUE(RaisesFrame([&] { store.WriteIndirectObject(ObjID(8, 0), Text(101)); }, "Folian::ERR_NOT_ENOUGH_RESOURCES",
                            "Zorvane::Folian::COS::TempStore::Store", 0));
}

TEST(TempStoreTest, AStoreHoldsAtMost256Files)
{
    TempStore store(5); // "null " fills a file
    // The first object uses the file made by the constructor; the other 255 each find the last
    // file full and add one.
    for (int i = 1; i <= 256; ++i)
        store.WriteIndirectObject(ObjID(i, 0), Object(ObjectKind::Null));
    ASSERT_EQ(store.GetFileCount(), 256u);
    // 255 is the highest index that the 8-bit field of an entry can hold, so the limit of 256
    // files cannot grow without widening that field.
    EXPECT_EQ(store.GetEntries().back().File, 255);
    EXPECT_TRUE(RaisesFrame([&] { store.WriteIndirectObject(ObjID(999, 0), Object(ObjectKind::Null)); },
                            "Folian::ERR_NOT_ENOUGH_RESOURCES", "Zorvane::Folian::COS::TempStore::AddFile", 0));
    // AddFile raises before anything is written or indexed, so the refused object leaves no entry
    // behind.
    EXPECT_EQ(store.GetEntries().size(), 256u);
    EXPECT_TRUE(RaisesFrame([&] { store.ReadIndirectObject(ObjID(999, 0), false); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            "Zorvane::Folian::COS::TempStore::ReadIndirectObject", 122));
    // Freed space is still usable.
    store.ReadIndirectObject(ObjID(77, 0), true);
    // Object 77 was alone in file 76, as files count from 0. Its removal leaves that file without
    // entries, and the new object goes there at offset 0 without a new file.
    store.WriteIndirectObject(ObjID(999, 0), Object(ObjectKind::Null));
    EXPECT_TRUE(store.ReadIndirectObject(ObjID(999, 0), false)->IsNull());
}

TEST(TempStoreTest, ReadsBackWhatWasStored)
{
    TempStore store;
    ObjectPtr dictionary = std::make_shared<Object>();
    dictionary->MakeDictionary();
    dictionary->Entries.Set("Type", MakeNameObject("Page"));
    dictionary->Entries.Set("Parent", MakeReference(ObjID(3, 0)));
    ObjectPtr array = std::make_shared<Object>();
    array->MakeArray();
    array->Elements.PushBack(std::make_shared<Object>(612.5));
    // The string holds what the text form has to escape or carry unchanged: unbalanced
    // parentheses, a backslash, a zero byte, a line end and a byte above 0x7F. The length is
    // explicit because of the zero byte.
    array->Elements.PushBack(MakeStringObject(std::string("a)\\(\0\r\n\xff", 8)));
    // In PDF syntax a space ends a name and # starts an escape, so both must be written as hex
    // codes and decoded again.
    array->Elements.PushBack(MakeNameObject("A B#"));
    dictionary->Entries.Set("Box", array);
    Object stream(ObjectKind::Stream);
    stream.Entries.Set("Filter", MakeNameObject("FlateDecode"));
    // The data contains the word endstream, so a reader that stopped at the first such word,
    // instead of going by the length, would cut it short.
    stream.Text = std::string("\0endstream\r\n\x80 binary", 21);

    // The order matters below: the stream is stored under id 2 and the reference, at index 6, is
    // the one whose ID is not empty.
    const std::vector<Object> objects = {*dictionary, stream, Object(true), Object(-42), Object(ObjectKind::Null),
                                         Object(std::string(), false), Object(ObjectKind::Reference, ObjID(12, 0))};
    for (std::size_t i = 0; i < objects.size(); ++i)
        store.WriteIndirectObject(ObjID(static_cast<std::int64_t>(i) + 1, 0), objects[i]);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        const ObjID id(static_cast<std::int64_t>(i) + 1, 0);
        const ObjectPtr first = store.ReadIndirectObject(id, false);
        const ObjectPtr second = store.ReadIndirectObject(id, false);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second) << "every read makes a new object";
        // The parsed object does not carry the id it was stored under; for a reference, ID holds
        // the target.
        EXPECT_EQ(first->ID, (i == 6 ? ObjID(12, 0) : ObjID()));
        Object expected = objects[i];
        if (expected.IsStream()) {
            // The writer puts the data length first.
            expected.Entries = Dictionary();
            expected.Entries.Set("Length", std::make_shared<Object>(static_cast<long long>(expected.Text.size())));
            for (const Dictionary::Entry& entry : objects[i].Entries)
                expected.Entries.Set(entry.Key, entry.Value);
        }
        EXPECT_EQ(*first, expected);
        EXPECT_EQ(*second, *first);
    }
    // The entry is dropped only after parsing, so a removing read still returns the object, and a
    // second one finds nothing.
    const ObjectPtr removed = store.ReadIndirectObject(ObjID(2, 0), true);
    EXPECT_TRUE(removed->IsStream());
    EXPECT_TRUE(RaisesFrame([&] { store.ReadIndirectObject(ObjID(2, 0), true); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            "Zorvane::Folian::COS::TempStore::ReadIndirectObject", 122));
}

TEST(TempStoreTest, AReferenceBodyStaysAReferenceAndANumberANumber)
{
    TempStore store;
    // The objects before and after keep the freed place a gap between two entries. Without object
    // 1 it would be the space in front of the first entry, which is not reused, and without object
    // 3 it would be part of the tail.
    store.WriteIndirectObject(ObjID(1, 0), Object(ObjectKind::Null));
    store.WriteIndirectObject(ObjID(2, 0), Object(ObjectKind::Reference, ObjID(12, 0)));
    store.WriteIndirectObject(ObjID(3, 0), Object(ObjectKind::Null));
    // A copy, not a reference: the removing read erases the list node it comes from.
    const TempStore::Entry freed = *std::next(store.GetEntries().begin());
    store.ReadIndirectObject(ObjID(2, 0), true);

    // The number takes the freed place; the bytes behind it still spell the
    // rest of the old reference.
    store.WriteIndirectObject(ObjID(4, 0), Object(7));
    const TempStore::Entry number = *std::next(store.GetEntries().begin());
    ASSERT_EQ(number.Offset, freed.Offset);
    // The old text "12 0 R " takes 7 bytes and the new "7 " only 2, so the last 5 remain. Reading
    // over the freed length shows them; the entry itself covers just the first 2.
    EXPECT_EQ(StoredBytes(store, 0, number.Offset, freed.Length), "7  0 R ");

    const ObjectPtr back = store.ReadIndirectObject(ObjID(4, 0), false);
    EXPECT_TRUE(back->IsNumber());
    EXPECT_EQ(back->Text, "7");

    store.WriteIndirectObject(ObjID(5, 3), Object(ObjectKind::Reference, ObjID(12, 0)));
    const ObjectPtr reference = store.ReadIndirectObject(ObjID(5, 3), false);
    EXPECT_TRUE(reference->IsReference());
    // The target's id comes back, not the (5, 3) under which the reference was stored.
    EXPECT_EQ(reference->ID, ObjID(12, 0));
}

TEST(TempStoreTest, StoredFormIsTheWritersText)
{
    TempStore store;
    store.WriteIndirectObject(ObjID(1, 0), Object(ObjectKind::Null));
    ASSERT_EQ(store.GetEntries().size(), 1u);
    EXPECT_EQ(store.GetEntries().front().Length, 5);
    EXPECT_EQ(StoredBytes(store, 0, 0, 5), "null ");
    // A default Object is of kind Keyword, which has no stored form; the id is valid, so the kind
    // alone causes the refusal.
    EXPECT_TRUE(RaisesFrame([&] { store.WriteIndirectObject(ObjID(2, 0), Object()); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::TempStore::WriteIndirectObject", 210));
}

TEST(TempStoreTest, InvalidIdsAreRefused)
{
    TempStore store;
    TempStore other;
    // Number 0, generation 65535, a negative number and a number of eleven digits. The id check
    // comes before the lookup, so reading and transferring report a wrong parameter and not a
    // missing object, although both stores are empty.
    for (const ObjID id : {ObjID(0, 0), ObjID(1, 65535), ObjID(-1, 0), ObjID(10000000000LL, 0)}) {
        SCOPED_TRACE(id.Number);
        EXPECT_TRUE(RaisesFrame([&] { store.WriteIndirectObject(id, Object(ObjectKind::Null)); }, "Folian::ERR_WRONG_PARAM",
                                "Zorvane::Folian::COS::TempStore::WriteIndirectObject", 210));
        EXPECT_TRUE(RaisesFrame([&] { store.ReadIndirectObject(id, false); }, "Folian::ERR_WRONG_PARAM",
                                "Zorvane::Folian::COS::TempStore::ReadIndirectObject", 107));
        EXPECT_TRUE(RaisesFrame([&] { store.TransferObject(other, id); }, "Folian::ERR_WRONG_PARAM",
                                "Zorvane::Folian::COS::TempStore::TransferObject", 392));
    }
    EXPECT_TRUE(store.GetEntries().empty());
}

TEST(TempStoreTest, TransferCopiesTheStoredText)
{
    TempStore swap;
    TempStore undo;
    swap.WriteIndirectObject(ObjID(9, 1), Text(12, 'x'));
    undo.WriteIndirectObject(ObjID(1, 0), Text(10));
    undo.WriteIndirectObject(ObjID(9, 1), Text(50, 'o'));
    undo.TransferObject(swap, ObjID(9, 1));
    EXPECT_EQ(undo.ReadIndirectObject(ObjID(9, 1), false)->Text, std::string(9, 'x'));
    EXPECT_EQ(swap.ReadIndirectObject(ObjID(9, 1), false)->Text, std::string(9, 'x'));
    // The old 50 bytes at offset 10 are dropped before the 12 new ones are placed, so the tail
    // starts at 10 again.
    const std::vector<Placed> expected = {{1, 0, 0, 10}, {9, 0, 10, 12}};
    EXPECT_EQ(Layout(undo), expected) << "its own old entry was dropped and its place reused";
    EXPECT_TRUE(RaisesFrame([&] { undo.TransferObject(swap, ObjID(1, 0)); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            "Zorvane::Folian::COS::TempStore::TransferObject", 405));
    // The source is searched before the target drops anything, so undo still has its own object 1
    // after the failed transfer.
    EXPECT_EQ(undo.GetEntries().size(), 2u);
}

TEST(TempStoreTest, AWriterFailureKeepsTheStoredVersion)
{
    TempStore store;
    store.WriteIndirectObject(ObjID(1, 0), Text(10));
    // Builds nine arrays, one inside another, well past the limit of 4 set below.
    Object deep(ObjectKind::Array);
    Object* inner = &deep;
    for (int i = 0; i < 8; ++i) {
        auto next = std::make_shared<Object>(ObjectKind::Array);
        Object* raw = next.get();
        inner->Elements.PushBack(next);
        // The shared pointer made in this round ends with it; the parent's element list keeps the
        // array alive, so the raw pointer stays usable in the next round.
        inner = raw;
    }
    Quelm::Limits limits = Quelm::GetLimits();
    limits.directObjectNesting = 4;
    Quelm::ScopedLimits scoped(limits);
    // The text is produced in full before the old entry is dropped, so a writer that throws midway
    // never reaches the store.
    EXPECT_THROW(store.WriteIndirectObject(ObjID(1, 0), deep), Quelm::Errors);
    EXPECT_EQ(store.ReadIndirectObject(ObjID(1, 0), false)->Text, std::string(7, 'a'));
}

} // namespace
} // namespace Zorvane::Folian::COS
