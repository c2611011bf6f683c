/*
 * Checks how a Differences array becomes a code-to-name map and back, and how the encoding
 * dictionary treats its handles. The first test builds arrays directly, with no document, since
 * they hold no references. The second opens a small document so that references can be followed,
 * and covers the point at which a bad target is noticed. Both compare text dumps of the written
 * objects, so key order and spacing in the expected strings matter.
 */
#include "folian/adp/fonts/Dictionary_Encoding.h"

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
using Testing::Ref;

// Flattens the map to text in its own iteration order, each pair followed by a space, as in
// "32:space 65:A ". The expected strings therefore end in a space, and an empty map gives an empty
// string.
std::string Map(const Array_Font_Encoding_Differences& differences)
{
    std::string text;
    for (const auto& [code, name] : differences.Differences)
        text += std::to_string(code) + ":" + name + " ";
    return text;
}

TEST(EncodingDifferences, CodesAndWriting)
{
    const struct {
        const char* array;
        const char* map;
        const char* written;
    } cases[] = {
        {"[/a /b]", "0:a 1:b ", "[0 /a /b]"},
        {"[32 /space 65 /A /B]", "32:space 65:A 66:B ", "[32 /space 65 /A /B]"},
        {"[65 /A 65 /B]", "65:B ", "[65 /B]"},
        {"[255 /x /y]", "0:y 255:x ", "[0 /y 255 /x]"},
        {"[300 /x]", "44:x ", "[44 /x]"},
        {"[-1 /x]", "255:x ", "[255 /x]"},
        {"[65.9 /A]", "65:A ", "[65 /A]"},
        {"[]", "", "[]"},
    };
    // A number sets the code for the next name, and each name then moves it on by one. Codes wrap
    // at 256: 300 becomes 44, -1 becomes 255, and the name after 255 lands on 0. A fraction is cut
    // off, and a later name for the same code wins. Writing goes in ascending code order, with a
    // number only where a new run starts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.array);
        const Array_Font_Encoding_Differences differences(nullptr, Parse(c.array));
        EXPECT_EQ(Map(differences), c.map);
        const COS::ObjectPtr written = differences.SaveSerialize();
        EXPECT_EQ(Dump(*written), c.written);
        // Reading the written array again must give the same map, even where the array itself was
        // rewritten, as with [300 /x] turning into [44 /x].
        EXPECT_EQ(Map(Array_Font_Encoding_Differences(nullptr, written)), c.map);
    }
    EXPECT_TRUE(RaisesFrame([] { Array_Font_Encoding_Differences(nullptr, Parse("[1 (a)]")); },
                            "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Array_Font_Encoding_Differences::Array_Font_Encoding_Differences",
                            0));
    EXPECT_TRUE(RaisesFrame([] { Array_Font_Encoding_Differences(nullptr, Parse("<< >>")); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::ADP::ArrayBase::ArrayBase", 0));
}

TEST(EncodingDictionary, KeysAndHandles)
{
    // Object 3 is a usable Differences array, 4 an empty dictionary and 5 an array, so 4 and 5
    // serve as wrong and right kinds in turn.
    auto d = OpenWith({{3, "[1 /one]"}, {4, "<< >>"}, {5, "[7 /seven]"}});
    const struct {
        const char* text;
        bool type;
        const char* base;
        const char* map; // "-" no differences handle
        const char* written;
    } cases[] = {
        {"<< /Type /Encoding /BaseEncoding /MacRomanEncoding /Differences [1 /a] >>", true, "MacRomanEncoding", "1:a ",
         "<</Type /Encoding /BaseEncoding /MacRomanEncoding /Differences [1 /a]>>"},
        {"<< /BaseEncoding /MyOwnEncoding >>", false, "MyOwnEncoding", "-", "<</BaseEncoding /MyOwnEncoding>>"},
        {"<< /Differences << /a 1 >> >>", false, "", "-", "<<>>"},
        {"<< /Differences 3 0 R /Private 1 >>", false, "", "1:one ", "<</Differences 3 0 R>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Dictionary_Encoding encoding(d.get(), Parse(c.text));
        EXPECT_EQ(encoding.Type.IsSet(), c.type);
        EXPECT_EQ(encoding.BaseEncoding.IsSet() ? encoding.BaseEncoding->value : "", c.base);
        // The "-" keeps an unset handle apart from a set one whose map is empty.
        EXPECT_EQ(encoding.Differences.IsSet() ? Map(*encoding.Differences.operator->()) : "-", c.map);
        // The handle has been followed by now, yet 3 0 R must still be written as a reference, not
        // as the array it leads to.
        EXPECT_EQ(Dump(*encoding.SaveSerialize()), c.written);
    }
    // A reference to a non-array fails only when it is reached.
    const Dictionary_Encoding late(d.get(), Parse("<< /Differences 4 0 R >>"));
    ASSERT_TRUE(late.Differences.IsSet());
    EXPECT_TRUE(RaisesFrame([&] { late.Differences->Differences.size(); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::ADP::ArrayBase::ArrayBase", 0));
    // The factory: a reference must lead to a dictionary, "Type" is not looked at.
    EXPECT_FALSE(SwapablePtr<Dictionary_Encoding>(d.get(), Ref(5)).IsSet());
    // Object 4 has no entries, which shows that a missing "Type" is no obstacle.
    EXPECT_TRUE(SwapablePtr<Dictionary_Encoding>(d.get(), Ref(4)).IsSet());
    // The font constructor offers its "Encoding" value to this handle even when that value is a
    // name, so a name must leave it unset without raising.
    EXPECT_FALSE(SwapablePtr<Dictionary_Encoding>(d.get(), Parse("/WinAnsiEncoding")).IsSet());
}

} // namespace
} // namespace Zorvane::Folian::ADP
