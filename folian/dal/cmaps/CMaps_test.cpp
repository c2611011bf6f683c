/*
 * Tests CMaps against small documents built in memory, whose numbered objects are fonts, CMap
 * streams and descriptors. Each test opens one document, asks for maps by font number and compares
 * either the pointers, to show what the cache shares, or a few decoded codes, to show which map
 * answered. Error cases check the error name together with the method that raised it. Since a
 * test's calls share one CMaps object, maps loaded by earlier lines are still cached for later
 * ones.
 */
#include "folian/dal/cmaps/CMaps.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/cmaps/testing/CMapFixtures.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using ADP::Testing::OpenWith;
using ADP::Testing::Ref;
using Folian::Testing::RaisesFrame;
using Testing::CMapText;
using Testing::ScopedLookupSpy;
using CMapsFontPtr = ADP::SwapablePtr<ADP::Dictionary_Font>;

// Put before a method name, this gives the full function name that CMaps passes to Raise.
constexpr const char* kCMapsNS = "Zorvane::Folian::DAL::Helpers::CMaps::";

// The dictionary entries that every embedded CMap stream needs; the CMap
// code reads none of them.
const std::string kCMapStream =
    "streamdict:/Type /CMap /CMapName /E /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> ";

// The two maps have separate code spaces, 00 to 7F and 80 to FF, and different results, so a
// decoded letter tells which of them answered.
const std::string kToUnicodeA = CMapText("1 begincodespacerange <00> <7F> endcodespacerange "
                                         "1 beginbfchar <41> <0061> endbfchar");
const std::string kToUnicodeB = CMapText("1 begincodespacerange <80> <FF> endcodespacerange "
                                         "1 beginbfchar <81> <0062> endbfchar");

// The descendant is always object 20, so a document using this helper has to define that object if
// the descendant is read. Fonts with another descendant are written out in full.
std::string CMapsType0(const std::string& entries)
{
    return "<< /Type /Font /Subtype /Type0 /BaseFont /F /DescendantFonts [20 0 R] " + entries + " >>";
}

// The lang argument only decides whether the font refers to descriptor 21; the tag itself has to
// stand in that object.
std::string CMapsCIDFont(const std::string& systemInfo, const std::string& lang = {})
{
    return "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F " + systemInfo +
           (lang.empty() ? std::string() : " /FontDescriptor 21 0 R") + " >>";
}

// The document is declared before the CMaps object and is therefore destroyed after it, so the
// stream handles in the caches go while their document still exists.
struct CMapsFixture {
    explicit CMapsFixture(std::unique_ptr<ADP::Document> d) : document(std::move(d)) {}

    std::unique_ptr<ADP::Document> document;
    CMaps cmaps;

    // Makes a new handle at each call, so a cache hit in these tests cannot come from passing the
    // same font handle twice.
    CMapsFontPtr Font(std::int64_t number) { return CMapsFontPtr(document.get(), Ref(number), true); }
};

// Decodes the first code of the text; the length is dropped, and an unmapped code fails the test
// through its exception.
std::u16string Forward(const std::shared_ptr<ToUnicodeCMap>& map, const std::string& code)
{
    std::size_t length = 0;
    std::u16string text;
    map->CharCode2Unicode(code, length, text);
    return text;
}

// Fonts 3 and 4 share stream 10, while stream 11 has the same text as a separate object. Font 8
// leads from stream 13 to 15. Font 9 leads from 14 to 16 and back to 14, where the chain check
// raises and the method turns the error into an empty result.
TEST(CMaps, ToUnicodeMaps)
{
    CMapsFixture f{OpenWith({
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /F /ToUnicode 10 0 R >>"},
        {4, "<< /Type /Font /Subtype /Type1 /BaseFont /G /ToUnicode 10 0 R >>"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /H /ToUnicode 11 0 R >>"},
        {6, "<< /Type /Font /Subtype /Type1 /BaseFont /I >>"},
        {7, "<< /Type /Font /Subtype /Type1 /BaseFont /J /ToUnicode 12 0 R >>"},
        {8, "<< /Type /Font /Subtype /Type1 /BaseFont /K /ToUnicode 13 0 R >>"},
        {9, "<< /Type /Font /Subtype /Type1 /BaseFont /L /ToUnicode 14 0 R >>"},
        {10, "stream:" + kToUnicodeA},
        {11, "stream:" + kToUnicodeA},
        {12, "stream:begincmap 1 beginbfchar <41> <0061> endbfchar"},
        {13, "streamdict:/UseCMap 15 0 R|" + kToUnicodeA},
        {14, "streamdict:/UseCMap 16 0 R|" + kToUnicodeA},
        {15, "stream:" + kToUnicodeB},
        {16, "streamdict:/UseCMap 14 0 R|" + kToUnicodeB},
    })};
    const auto shared = f.cmaps.CreateToUnicodeCMaps(f.Font(3));
    ASSERT_TRUE(shared);
    EXPECT_EQ(Forward(shared, "A"), u"a");
    // The same stream object gives the same map, equal data another one.
    EXPECT_EQ(f.cmaps.CreateToUnicodeCMaps(f.Font(4)), shared);
    EXPECT_NE(f.cmaps.CreateToUnicodeCMaps(f.Font(5)), shared);
    // Font 6 has no ToUnicode entry, which is an ordinary case and not an error.
    EXPECT_FALSE(f.cmaps.CreateToUnicodeCMaps(f.Font(6)));
    // Unreadable text: no map, no failure.
    EXPECT_FALSE(f.cmaps.CreateToUnicodeCMaps(f.Font(7)));
    // A UseCMap stream answers the codes outside the first map's code space.
    const auto chained = f.cmaps.CreateToUnicodeCMaps(f.Font(8));
    ASSERT_TRUE(chained);
    EXPECT_EQ(Forward(chained, "A"), u"a");
    // 0x81 lies outside 00 to 7F, so the first map has no claim on it and the linked one gives
    // 0x62.
    EXPECT_EQ(Forward(chained, "\x81"), u"b");
    // A UseCMap chain back to itself ends as an unreadable map.
    EXPECT_FALSE(f.cmaps.CreateToUnicodeCMaps(f.Font(9)));
    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateToUnicodeCMaps(CMapsFontPtr()); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kCMapsNS) + "CreateToUnicodeCMaps", 0));
    // The braces make an empty handle; this method has a single overload, so they are not
    // ambiguous.
    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateToUnicodeCMap({}); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kCMapsNS) + "CreateToUnicodeCMap", 0));
}

// Covers the predefined names, an embedded stream on top of a predefined map, and the failures.
// Unlike the ToUnicode case, a chain that closes on itself, here 11 to 12 to 11, reaches the
// caller as an error.
TEST(CMaps, EncodingMaps)
{
    const std::string embedded = kCMapStream + "|" +
                                 CMapText("1 begincodespacerange <80> <FF> endcodespacerange "
                                          "1 begincidrange <80> <FF> 1000 endcidrange");
    // In object 10 the first 11 characters are the prefix "streamdict:", so the UseCMap entry is
    // inserted as the first entry of the stream's dictionary.
    CMapsFixture f{OpenWith({
        {3, CMapsType0("/Encoding /Identity-H")},
        {4, CMapsType0("/Encoding /Identity-V")},
        {5, CMapsType0("/Encoding 10 0 R")},
        {6, CMapsType0("")},
        {7, "<< /Type /Font /Subtype /TrueType /BaseFont /T >>"},
        {8, CMapsType0("/Encoding 11 0 R")},
        {9, CMapsType0("/Encoding /No-Such-H")},
        {10, embedded.substr(0, 11) + "/UseCMap /Identity-H " + embedded.substr(11)},
        {11, kCMapStream + "/UseCMap 12 0 R|" + CMapText("")},
        {12, kCMapStream + "/UseCMap 11 0 R|" + CMapText("")},
        {20, CMapsCIDFont("/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>")},
    })};
    const auto h = f.cmaps.CreateEncodingCMaps(f.Font(3));
    EXPECT_TRUE(h->IsHorizontal());
    // The font's Encoding name and a direct request use the same cache entry.
    EXPECT_EQ(f.cmaps.CreateEncodingCMap("Identity-H"), h);
    const auto v = f.cmaps.CreateEncodingCMaps(f.Font(4));
    EXPECT_FALSE(v->IsHorizontal());

    // The stream's UseCMap name is the used map, "usecmap" in the text or
    // not; the text's own code space comes first.
    const auto e = f.cmaps.CreateEncodingCMaps(f.Font(5));
    // Pointer equality holds because the UseCMap name goes through the name cache, which font 3
    // has already filled.
    EXPECT_EQ(e->GetUsedCMap(), h);
    std::size_t length = 0;
    std::uint32_t cid = 0;
    // The range starts at <80> with CID 1000, so 0x81 is one further: 1001.
    e->CharCode2CID("\x81", length, cid);
    EXPECT_EQ(cid, 1001u);
    // 0x41 is outside the stream's code space, so Identity-H takes both bytes, 0x41 and 0x42, as
    // the CID 0x4142.
    e->CharCode2CID("AB", length, cid);
    EXPECT_EQ(cid, 0x4142u);

    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateEncodingCMaps(f.Font(6)); }, "Folian::ERR_PDF_RESOURCE_DAMAGED",
                            std::string(kCMapsNS) + "CreateEncodingCMaps", 0));
    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateEncodingCMaps(f.Font(7)); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kCMapsNS) + "CreateEncodingCMaps", 0));
    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateEncodingCMaps(f.Font(8)); }, "Folian::ERR_PDF_RESOURCE_DAMAGED",
                            std::string(kCMapsNS) + "CreateEncodingCMaps", 0));
    // The name is not found before any text is read, so the error comes from LoadStandard and
    // carries its function name.
    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateEncodingCMaps(f.Font(9)); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            "Zorvane::Folian::DAL::Helpers::EncodingCMap::LoadStandard", 0));
    // The string is spelled out because empty braces would fit both overloads, the name and the
    // stream.
    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateEncodingCMap(std::string()); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kCMapsNS) + "CreateEncodingCMap", 0));
}

// Each font stops at a different choice: 3 at its CIDSystemInfo, 4 at the descriptor's Lang, 5 at
// the encoding map, and 6 finds nothing. Fonts 5 and 6 share CIDFont 23, so only their encoding
// streams make the difference.
TEST(CMaps, CIDToUnicodeChoices)
{
    // The stream's dictionary says Identity and its text says Japan1, so finding the Japan1 map
    // shows that the text is what counts.
    const std::string japanEncoding =
        kCMapStream + "|" +
        CMapText("/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def end def "
                 "1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange <00> <FF> 1 endcidrange");
    const std::string bareEncoding =
        kCMapStream + "|" + CMapText("1 begincidrange <00> <FF> 1 endcidrange");
    CMapsFixture f{OpenWith({
        {3, CMapsType0("/Encoding /Identity-H")},
        {20, CMapsCIDFont("/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>")},
        {4, "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding /Identity-H /DescendantFonts [22 0 R] >>"},
        {22, CMapsCIDFont("/CIDSystemInfo << /Registry (Adobe) /Ordering () /Supplement 0 >>", "ko-KR")},
        {21, "<< /Type /FontDescriptor /FontName /F /Flags 4 /Lang /ko-KR >>"},
        {5, "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding 30 0 R /DescendantFonts [23 0 R] >>"},
        {23, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F /CIDSystemInfo << /Registry (X) /Ordering (Y) /Supplement 0 >> "
             "/FontDescriptor 24 0 R >>"},
        {24, "<< /Type /FontDescriptor /FontName /F /Flags 4 /Lang /zh-TW >>"},
        {30, japanEncoding},
        {6, "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding 31 0 R /DescendantFonts [23 0 R] >>"},
        {31, bareEncoding},
        {7, "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding /Identity-H /DescendantFonts [25 0 R] >>"},
        {25, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F >>"},
        {8, "<< /Type /Font /Subtype /TrueType /BaseFont /T >>"},
    })};
    const auto identity = f.cmaps.CreateEncodingCMaps(f.Font(3));
    const auto ucs = f.cmaps.CreateCIDToUnicodeCMaps(f.Font(3), identity);
    ASSERT_TRUE(ucs);
    std::u16string text;
    // The Identity collection maps a CID to the code point of the same number, hence 0x4E2D on
    // both sides.
    ucs->CID2Unicode(0x4E2D, text);
    EXPECT_EQ(text, u"\u4E2D");
    EXPECT_EQ(f.cmaps.CreateCIDToUnicodeCMap("Adobe", "Identity"), ucs);

    // Empty Ordering: the Lang table gives Adobe-Korea1-UCS2.
    const auto korea = f.cmaps.CreateCIDToUnicodeCMaps(f.Font(4), identity);
    ASSERT_TRUE(korea);
    EXPECT_EQ(f.cmaps.CreateCIDToUnicodeCMap("Adobe", "Korea1"), korea);

    // X-Y-UCS2 is nowhere and zh-TW is not in the table: the encoding map's
    // Registry and Ordering decide; without them there is no map.
    const auto japanMap = f.cmaps.CreateEncodingCMaps(f.Font(5));
    const auto japan = f.cmaps.CreateCIDToUnicodeCMaps(f.Font(5), japanMap);
    ASSERT_TRUE(japan);
    // CID 633 is the ideographic space in Adobe-Japan1; Identity would have given U+0279.
    japan->CID2Unicode(633, text);
    EXPECT_EQ(text, u"\u3000");
    EXPECT_FALSE(f.cmaps.CreateCIDToUnicodeCMaps(f.Font(6), f.cmaps.CreateEncodingCMaps(f.Font(6))));

    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateCIDToUnicodeCMaps(f.Font(7), identity); }, "Folian::ERR_PDF_SYNTAX",
                            std::string(kCMapsNS) + "CreateCIDToUnicodeCMaps", 0));
    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateCIDToUnicodeCMaps(f.Font(8), identity); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kCMapsNS) + "CreateCIDToUnicodeCMaps", 0));
    // Font 3 would be settled by its own CIDSystemInfo, but the encoding map is required at entry
    // all the same.
    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateCIDToUnicodeCMaps(f.Font(3), nullptr); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kCMapsNS) + "CreateCIDToUnicodeCMaps", 0));
    EXPECT_TRUE(RaisesFrame([&] { f.cmaps.CreateCIDToUnicodeCMap("Adobe", ""); }, "Folian::ERR_WRONG_PARAM",
                            std::string(kCMapsNS) + "CreateCIDToUnicodeCMap", 0));
}

// An Encoding name or a Registry from the file that tries to leave the
// resource folder, escaped or not, opens nothing at all.
TEST(CMaps, NamesFromTheFileOpenNothingOutside)
{
    // Created before the document is opened, so that lookups made from then on are recorded.
    const ScopedLookupSpy spy;
    // In a PDF name #2F stands for a slash, so the Encoding of font 3 reads "../../../etc/passwd"
    // once decoded.
    CMapsFixture f{OpenWith({
        {3, CMapsType0("/Encoding /..#2F..#2F..#2Fetc#2Fpasswd")},
        {4, CMapsType0("/Encoding /Identity-H")},
        {20, CMapsCIDFont("/CIDSystemInfo << /Registry (../../../etc) /Ordering (x) /Supplement 0 >>")},
        {5, CMapsType0("/Encoding 10 0 R")},
        {10, kCMapStream + "/UseCMap /..#2Fsecret|" + CMapText("")},
    })};
    EXPECT_THROW(f.cmaps.CreateEncodingCMaps(f.Font(3)), Quelm::Errors);
    const auto identity = f.cmaps.CreateEncodingCMaps(f.Font(4));
    // The Registry's name is never looked up; the encoding map's built-in
    // collection answers instead.
    EXPECT_EQ(f.cmaps.CreateCIDToUnicodeCMaps(f.Font(4), identity), f.cmaps.CreateCIDToUnicodeCMap("Adobe", "Identity"));
    // Here the path is in the UseCMap name of an embedded stream, which reaches LoadStandard
    // through the chain walk and not through the font's Encoding.
    EXPECT_THROW(f.cmaps.CreateEncodingCMaps(f.Font(5)), Quelm::Errors);
    for (const Quelm::WString& asked : spy.Asked())
        EXPECT_EQ(asked.find(u".."), Quelm::WString::npos);
    // Identity-H comes from the built-in CMaps, so even the successful calls above leave the list
    // empty.
    EXPECT_TRUE(spy.Asked().empty());
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
