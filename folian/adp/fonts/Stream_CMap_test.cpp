/*
 * Checks how two kinds of CMap stream are read and written back. Each test opens a small document
 * built from numbered object texts, where the part after the colon is the stream's data, and walks
 * a table with one row per object. A row either expects the constructor to raise a given error or
 * expects certain members to be set; accepted streams are then serialized, read again and
 * serialized once more, so that reading and writing must agree. Handles built from references show
 * which targets are refused without an error.
 */
#include "folian/adp/fonts/Stream_CMap.h"

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/fonts/Stream_Font_ToUnicode.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::OpenWith;
using Testing::Ref;

constexpr const char* kInfo = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";

TEST(CMapStream, KeysTable)
{
    // A std::string is needed here because the rows join it to literals with +, which two
    // character pointers do not allow.
    const std::string info = kInfo;
    auto d = OpenWith({
        {3, "stream{/Type /CMap /CMapName /A " + info + "}:cmap data"},
        {4, "stream{/CMapName /A " + info + "}:no type"},
        {5, "stream{/Type /CMap /CMapName /A /CIDSystemInfo [1]}:array info"},
        {6, "stream{/Type /CMap " + info + "}:no name"},
        {7, "stream{/Type /CMap /CMapName /A}:no info"},
        {8, "stream{/Type /CMap /CMapName /V " + info + " /WMode 1 /UseCMap /UniJIS-UTF16-H}:vertical"},
        {9, "stream{/Type /CMap /CMapName /U " + info + " /WMode 2 /UseCMap 3 0 R}:uses stream"},
        {10, "stream{/Type /CMap /CMapName /A /CIDSystemInfo << /Ordering (I) /Supplement 0 >>}:bad info"},
    });
    // Row 9 shows that a WMode of 2 reads as 0, and row 8 that 1 is kept. In row 5 the array given
    // as CIDSystemInfo leaves the handle unset without an error, whereas the dictionary without
    // Registry in row 10 raises from its own constructor.
    const struct {
        int number;
        const char* code; // "" accepted
        const char* function;
        int wmode;
        bool info;
        bool useName;
        bool useStream;
    } cases[] = {
        {3, "", "", 0, true, false, false},
        {4, "Folian::ERR_PDF_OBJECT_DAMAGED", "Zorvane::Folian::ADP::CheckDictionaryNameValue"},
        {5, "", "", 0, false, false, false},
        // Without CMapName or CIDSystemInfo: an empty name, no system info.
        {6, "", "", 0, true, false, false},
        {7, "", "", 0, false, false, false},
        {8, "", "", 1, true, true, false},
        {9, "", "", 0, true, false, true},
        {10, "Folian::ERR_PDF_STRUCTURE", "Zorvane::Folian::ADP::Dictionary_CID_SystemInfo::Dictionary_CID_SystemInfo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const COS::ObjectPtr object = d->GetCOSObject(COS::ObjID(c.number, 0));
        if (*c.code) {
            EXPECT_TRUE(RaisesFrame([&] { Stream_CMap(d.get(), object); }, c.code, c.function, 0));
            continue;
        }
        const Stream_CMap cmap(d.get(), object);
        EXPECT_EQ(cmap.WMode, c.wmode);
        EXPECT_EQ(cmap.CIDSystemInfo.IsSet(), c.info);
        EXPECT_EQ(cmap.UseCMapName.IsSet(), c.useName);
        EXPECT_EQ(cmap.UseCMap.IsSet(), c.useStream);
        // Data come back unchanged, and the written stream reads back the same.
        const COS::ObjectPtr written = cmap.SaveSerialize();
        EXPECT_EQ(written->Text, object->Text);
        // WMode is written only when it is 1, so the 2 of stream 9 disappears from the output.
        EXPECT_EQ(written->Entries.Get("WMode") != nullptr, c.wmode == 1);
        const Stream_CMap again(d.get(), written);
        EXPECT_EQ(Dump(*again.SaveSerialize()), Dump(*written));
    }
    // The factory: only streams whose Type is CMap.
    EXPECT_TRUE(SwapablePtr<Stream_CMap>(d.get(), Ref(3)).IsSet());
    // Stream 4 makes the constructor raise, but a handle to it is just left unset.
    EXPECT_FALSE(SwapablePtr<Stream_CMap>(d.get(), Ref(4)).IsSet());
}

TEST(ToUnicodeStream, TypeOptionalAndUseCMap)
{
    auto d = OpenWith({
        {3, "stream:no type"},
        {4, "stream{/Type /CMap /UseCMap 3 0 R}:uses"},
        {5, "stream{/Type /Font}:wrong type"},
        {6, "stream{/UseCMap /Identity-H}:name use"},
        {7, "stream{/UseCMap 5 0 R}:wrong use"},
    });
    // Stream 4 may use stream 3 although that has no Type. In 6 and 7 the map itself is accepted
    // while UseCMap stays unset: a name is not a stream, and stream 5 has the wrong Type.
    const struct {
        int number;
        bool accepted;
        bool use;
    } cases[] = {{3, true, false}, {4, true, true}, {5, false, false}, {6, true, false}, {7, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const COS::ObjectPtr object = d->GetCOSObject(COS::ObjID(c.number, 0));
        EXPECT_EQ(SwapablePtr<Stream_Font_ToUnicode>(d.get(), Ref(c.number), true).IsSet(), c.accepted);
        // Unchecked, every reference is taken.
        EXPECT_TRUE(SwapablePtr<Stream_Font_ToUnicode>(d.get(), Ref(c.number), false).IsSet());
        if (!c.accepted) {
            EXPECT_TRUE(RaisesFrame([&] { Stream_Font_ToUnicode(d.get(), object); }, "Folian::ERR_PDF_SYNTAX",
                                    "Zorvane::Folian::ADP::CheckDictionaryNameValue", 0));
            continue;
        }
        const Stream_Font_ToUnicode map(d.get(), object);
        EXPECT_EQ(map.UseCMap.IsSet(), c.use);
        const COS::ObjectPtr written = map.SaveSerialize();
        EXPECT_EQ(written->Text, object->Text);
        // Type is written even for streams that came without one, such as 3.
        EXPECT_EQ(Dump(*written->Entries.Get("Type")), "/CMap");
        EXPECT_EQ(Dump(*Stream_Font_ToUnicode(d.get(), written).SaveSerialize()), Dump(*written));
    }
}

} // namespace
} // namespace Zorvane::Folian::ADP
