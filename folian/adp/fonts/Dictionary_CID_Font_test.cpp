/*
 * Tests the CID font dictionary, its system info and the range index over its width table, mostly
 * through tables of small PDF texts. Accepted inputs are compared by the records they give and by
 * the text written back; refused ones by error code and by the function named in the raised frame.
 * Most cases pass a null document, which is enough while their values are direct. The index is
 * checked against a plain linear search.
 */
#include "folian/adp/fonts/Dictionary_CID_Font.h"

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::OpenWith;
using Testing::Parse;
using W = Dictionary_CID_Font::WItem;

// The frame expected when the font's own constructor raises, as against one of the reader helpers
// it calls.
constexpr const char* kCIDFont = "Zorvane::Folian::ADP::Dictionary_CID_Font::Dictionary_CID_Font";

// Supplies the required keys, so that a case spells out only the entries it is about. "BaseFont"
// is in already and should not be given again.
Dictionary_CID_Font Font(Document* d, const std::string& entries)
{
    return Dictionary_CID_Font(
        d, Parse("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F " + entries + " >>"));
}

// Widths are cut to whole numbers, so two records that differ only in the fraction look alike
// here.
std::string Records(const std::vector<W>& items)
{
    std::string text;
    for (const W& item : items)
        text += "(" + std::to_string(item.first) + "," + std::to_string(item.last) + "," +
                std::to_string(static_cast<int>(item.width)) + ")";
    return text;
}

// Covers the edges of the reader and the writer together. In "[1 [] 3]" the empty array gives
// nothing and the lone 3 ends the table; in "[1 [500] 7 9]" the last range lacks its width. "[20
// 10 300]" is kept although its range is reversed, and "[3 4.9 300]" loses the fraction of its
// last CID. "[5 [100] 6 [200]]" comes back merged into one group.
TEST(CIDFont, WidthsReadSortedAndWrittenGrouped)
{
    const struct {
        const char* w;
        const char* records;
        const char* written; // "" when the key is not written
    } cases[] = {
        {"[1 [500 600] 10 20 700]", "(1,1,500)(2,2,600)(10,20,700)", "[1 [500 600] 10 20 700]"},
        {"[10 20 700 1 [500]]", "(1,1,500)(10,20,700)", "[1 [500] 10 20 700]"},
        {"[5 [100] 9 [200]]", "(5,5,100)(9,9,200)", "[5 [100] 9 [200]]"},
        {"[5 [100] 6 [200]]", "(5,5,100)(6,6,200)", "[5 [100 200]]"},
        {"[1 [] 3]", "", ""},
        {"[1 [500] 7]", "(1,1,500)", "[1 [500]]"},
        {"[1 [500] 7 9]", "(1,1,500)", "[1 [500]]"},
        {"[20 10 300]", "(20,10,300)", "[20 10 300]"},
        {"[3 4.9 300]", "(3,4,300)", "[3 4 300]"},
        // Equal first CIDs keep the file's order, whatever the sort does.
        {"[7 9 100 7 [200] 2 [1] 7 8 300]", "(2,2,1)(7,9,100)(7,7,200)(7,8,300)", "[2 [1] 7 9 100 7 [200] 7 8 300]"},
        {"/W", "", ""},
        // The widest range stays one record.
        {"[0 4294967295 500]", "(0,4294967295,500)", "[0 4294967295 500]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        const Dictionary_CID_Font font = Font(nullptr, std::string("/W ") + c.w);
        EXPECT_EQ(Records(font.W), c.records);
        const COS::ObjectPtr written = font.SaveSerialize();
        const COS::ObjectPtr w = written->Entries.Get("W");
        // A missing key and an empty expectation both compare as "", so cases without records also
        // prove that no empty array is written.
        EXPECT_EQ(w ? Dump(*w) : "", c.written);
        // Write-back reads back to the same records.
        EXPECT_EQ(Records(Dictionary_CID_Font(nullptr, written).W), c.records);
    }
}

// The function column tells the reads apart: a bad first CID fails in GetIntegerT, a bad last CID
// in ToInt, and a bad metric in GetDouble. The value -1 is a proper number but does not fit the
// unsigned CID, hence the different code.
TEST(CIDFont, StrictReadsInsideTheTables)
{
    const struct {
        const char* entries;
        const char* code;
        const char* function;
    } cases[] = {
        {"/W [1 [500 /x]]", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetDouble"},
        {"/W [1 5 /x]", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetDouble"},
        {"/W [-1 [500]]", "Folian::ERR_OUT_OF_RANGE", "Zorvane::Folian::ADP::GetIntegerT"},
        {"/W [/a [500]]", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetIntegerT"},
        {"/W [1 /last 500]", "Folian::ERR_WRONG_FORMAT", "Zorvane::Folian::COS::Object::ToInt"},
        {"/W2 [1 [1 2 /x]]", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetDouble"},
        {"/DW2 [880 /x]", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetDouble"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        EXPECT_TRUE(RaisesFrame([&] { Font(nullptr, c.entries); }, c.code, c.function, 0));
    }
}

// The inner array holds four numbers, so one triple is read and -900 is left over. The closing "9
// 10 1 2" is a range with two numbers where three are needed, and is dropped as well.
TEST(CIDFont, VerticalMetricsAndDefaults)
{
    const Dictionary_CID_Font font = Font(nullptr, "/W2 [1 [-1000 500 880 -900] 5 6 -500 250 800 9 10 1 2]");
    // An assertion that ends the test, since the lines below index both records.
    ASSERT_EQ(font.W2.size(), 2u);
    EXPECT_EQ(font.W2[0].first, 1u);
    EXPECT_EQ(font.W2[0].w1y, -1000);
    EXPECT_EQ(font.W2[0].vx, 500);
    EXPECT_EQ(font.W2[0].vy, 880);
    EXPECT_EQ(font.W2[1].first, 5u);
    EXPECT_EQ(font.W2[1].last, 6u);
    // The leftovers do not come back on writing: only the two complete records do.
    EXPECT_EQ(Dump(*font.SaveSerialize()->Entries.Get("W2")), "[1 [-1000 500 880] 5 6 -500 250 800]");

    // An empty string means that the key is not written. The last row shows two lenient cases: a
    // name for "DW" and three numbers for "DW2" both leave the defaults in place. In the second
    // row one differing number is enough to write the whole pair.
    const struct {
        const char* entries;
        const char* dw;
        const char* dw2;
    } defaults[] = {
        {"/DW 1000 /DW2 [880 -1000]", "", ""},
        {"/DW 900 /DW2 [880 -900]", "900", "[880 -900]"},
        {"/DW /x /DW2 [1 2 3]", "", ""},
    };
    for (const auto& c : defaults) {
        SCOPED_TRACE(c.entries);
        const COS::ObjectPtr written = Font(nullptr, c.entries).SaveSerialize();
        const COS::ObjectPtr dw = written->Entries.Get("DW");
        const COS::ObjectPtr dw2 = written->Entries.Get("DW2");
        EXPECT_EQ(dw ? Dump(*dw) : "", c.dw);
        EXPECT_EQ(dw2 ? Dump(*dw2) : "", c.dw2);
    }
}

// A missing "Type" and a wrong one raise different codes from the same check, while "Subtype" is
// judged by the font itself. The last row shows that a direct "CIDSystemInfo" is built along with
// the font, so its error ends the font's construction too.
TEST(CIDFont, RequiredKeysAndMapForms)
{
    const struct {
        const char* text;
        const char* code;
        const char* function;
    } cases[] = {
        {"<< /Subtype /CIDFontType2 /BaseFont /F >>", "Folian::ERR_PDF_OBJECT_DAMAGED",
         "Zorvane::Folian::ADP::CheckDictionaryNameValue"},
        {"<< /Type /Foo /Subtype /CIDFontType2 /BaseFont /F >>", "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::CheckDictionaryNameValue"},
        {"<< /Type /Font /BaseFont /F >>", "Folian::ERR_PDF_SYNTAX", kCIDFont},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /F >>", "Folian::ERR_PDF_SYNTAX", kCIDFont},
        {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont (F) >>", "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::GetName"},
        {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F /CIDSystemInfo << /Ordering (J) /Supplement 1 >> >>",
         "Folian::ERR_PDF_STRUCTURE", "Zorvane::Folian::ADP::Dictionary_CID_SystemInfo::Dictionary_CID_SystemInfo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(RaisesFrame([&] { Dictionary_CID_Font(nullptr, Parse(c.text)); }, c.code, c.function, 0));
    }
    // A real document is needed from here on, because "3 0 R" has to be resolved to find out that
    // it is a stream.
    auto d = OpenWith({{3, "stream:map"}});
    const Dictionary_CID_Font named = Font(d.get(), "/CIDToGIDMap /Identity");
    EXPECT_TRUE(named.CIDToGIDMapName.IsSet());
    EXPECT_FALSE(named.CIDToGIDMap.IsSet());
    const Dictionary_CID_Font streamed = Font(d.get(), "/CIDToGIDMap 3 0 R");
    EXPECT_FALSE(streamed.CIDToGIDMapName.IsSet());
    EXPECT_TRUE(streamed.CIDToGIDMap.IsSet());
    // Without BaseFont: an empty name, the font read on.
    const Dictionary_CID_Font unnamed(nullptr, Parse("<< /Type /Font /Subtype /CIDFontType0 /DW 500 >>"));
    EXPECT_EQ(unnamed.BaseFont, "");
    EXPECT_EQ(unnamed.DW, 500);
}

// All three keys are required: leaving out "Registry" or "Supplement" raises from the constructor,
// while a value of the wrong kind raises from the helper that reads it.
TEST(CIDSystemInfo, ReadChecks)
{
    const struct {
        const char* text;
        const char* code; // "" accepted
        const char* function;
    } cases[] = {
        {"<< /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >>", "", ""},
        {"<< /Registry (Adobe) /Ordering <80> /Supplement 6 >>", "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::GetString"},
        {"<< /Registry (Adobe) /Ordering (Japan1) >>", "Folian::ERR_PDF_STRUCTURE",
         "Zorvane::Folian::ADP::Dictionary_CID_SystemInfo::Dictionary_CID_SystemInfo"},
        {"<< /Ordering (Japan1) /Supplement 6 >>", "Folian::ERR_PDF_STRUCTURE",
         "Zorvane::Folian::ADP::Dictionary_CID_SystemInfo::Dictionary_CID_SystemInfo"},
        {"<< /Registry /Adobe /Ordering (J) /Supplement 6 >>", "Folian::ERR_PDF_SYNTAX",
         "Zorvane::Folian::ADP::GetString"},
        {"<< /Registry (A) /Ordering (J) /Supplement -1 >>", "Folian::ERR_OUT_OF_RANGE",
         "Zorvane::Folian::ADP::GetIntegerT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (*c.code) {
            EXPECT_TRUE(RaisesFrame([&] { Dictionary_CID_SystemInfo(nullptr, Parse(c.text)); }, c.code, c.function, 0));
            continue;
        }
        const Dictionary_CID_SystemInfo info(nullptr, Parse(c.text));
        // The expected text is fixed to the one accepted row; another accepted row would need an
        // expectation of its own.
        EXPECT_EQ(Dump(*info.SaveSerialize()), R"(<</Registry "Adobe" /Ordering "Japan1" /Supplement 6>>)");
    }
    // The wrapped frame keeps the conversion's own frame below it.
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame(
        [&] { Dictionary_CID_SystemInfo(nullptr, Parse("<< /Registry (A) /Ordering <C3> /Supplement 0 >>")); },
        "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetString", 0, &raised));
    // The innermost frame comes first: the failed conversion is at the front, and the GetString
    // frame that wraps it follows.
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised.front().Code, "Folian::ERR_WRONG_PARAM");
}

TEST(CIDRangeIndex, FirstRecordHoldingTheCIDWins)
{
    // Sorted by first CID, file order kept among equal firsts.
    const std::vector<W> table = {{1, 100, 10}, {5, 10, 20}, {5, 200, 30}, {150, 150, 40}, {300, 299, 50},
                                  {300, 310, 60}};
    // The index cuts this table into three pieces: 1 to 100 from the first record, 101 to 200 from
    // the third and 300 to 310 from the last. The records 5 to 10 and 150 to 150 lie wholly under
    // earlier ones, and 300 to 299 is empty, so these get no piece.
    const CIDRangeIndex<W> index(table);
    // The CIDs sit on both sides of each piece's edges: 100 and 101 where one record takes over
    // from another, 201 and 299 in the gap, 310 and 311 at the end.
    const struct {
        std::uint32_t cid;
        double width; // -1: none
    } cases[] = {{0, -1}, {1, 10}, {7, 10}, {100, 10}, {101, 30}, {150, 30}, {200, 30}, {201, -1},
                 {299, -1}, {300, 60}, {310, 60}, {311, -1}, {4294967295u, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cid);
        // The linear rule the index stands in for.
        const W* linear = nullptr;
        for (const W& item : table) {
            if (item.first <= c.cid && c.cid <= item.last) {
                linear = &item;
                break;
            }
        }
        const W* found = index.Find(c.cid);
        // Compares addresses, not widths, so a different record with the same width would fail.
        // This works because Find returns pointers into the table itself.
        EXPECT_EQ(found, linear);
        EXPECT_EQ(found ? found->width : -1, c.width);
    }
    // The first record ends at the largest CID, so the index's running bound becomes 4294967296.
    // In 32 bits it would wrap to 0 and the second record would wrongly get a piece.
    const std::vector<W> whole = {{0, 4294967295u, 7}, {4294967295u, 4294967295u, 8}};
    const CIDRangeIndex<W> wholeIndex(whole);
    EXPECT_EQ(wholeIndex.Find(4294967295u), &whole[0]);
    EXPECT_EQ(wholeIndex.Find(0), &whole[0]);
    // The temporary table lives until the end of the full expression, so the reference held by the
    // index is still valid during Find. An empty table gives null.
    EXPECT_EQ(CIDRangeIndex<W>(std::vector<W>()).Find(0), nullptr);
}

} // namespace
} // namespace Zorvane::Folian::ADP
