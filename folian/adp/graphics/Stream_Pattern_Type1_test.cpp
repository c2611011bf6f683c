/*
 * Checks tiling patterns, shading patterns, soft masks and transparency groups by reading small
 * objects and comparing what is written back. Most cases are rows of a table: the input text, then
 * the expected output, or null where the constructor must raise. The output is compared as a whole
 * string, so added default entries, dropped entries and number formatting all count. Other checks
 * build handles and resource maps, to pin down which objects a handle takes when given a reference
 * and when given a direct value.
 */
#include "folian/adp/graphics/Stream_Pattern_Type1.h"

#include <string>

#include <gtest/gtest.h>

#include "folian/adp/graphics/Dictionary_GroupAttributes.h"
#include "folian/adp/graphics/Dictionary_Pattern_Type2.h"
#include "folian/adp/graphics/Dictionary_SoftMask.h"
#include "folian/adp/graphics/Shading.h"
#include "folian/adp/testing/PaintFixtures.h"
#include "folian/adp/testing/RoundTrip.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::Obj;
using Testing::OpenObjects;
using Testing::Parse;
using Testing::Ref;
using Testing::Strm;
using Testing::Target;
using Testing::WrittenForm;

// Holds each entry the tiling constructor requires, but no Type, so a test can put its own Type in
// front. The trailing space lets a test append further entries directly.
constexpr const char* kTiling = "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                                "/YStep 10 /Resources << >> ";

// The rows that succeed cover the normalised output: a missing Type is added, an identity matrix
// disappears, and zero or negative steps survive. Each row that fails breaks a single entry, such
// as PaintType 3, a BBox of three numbers or a missing XStep, so a failure points at one check.
TEST(TilingPattern, WrittenForms)
{
    const struct {
        const char* entries;
        const char* written; // null: fails
    } cases[] = {
        {"/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 3 /BBox [0 0 1 1] /XStep 0 /YStep -2 "
         "/Resources << >> /Matrix [1 0 0 1 0 0]",
         "stream<</Type /Pattern /PatternType 1 /PaintType 2 /TilingType 3 /BBox [0 0 1 1] /XStep 0 /YStep -2 "
         "/Resources <<>>>>\"cell\""},
        {"/PatternType 1 /PaintType 1 /TilingType 2 /BBox [0 0 1 1] /XStep 1.5 /YStep 1 /Resources 6 0 R "
         "/Matrix [2 0 0 2 0 0]",
         "stream<</Type /Pattern /PatternType 1 /PaintType 1 /TilingType 2 /BBox [0 0 1 1] /XStep 1.5 /YStep 1 "
         "/Resources 6 0 R /Matrix [2 0 0 2 0 0]>>\"cell\""},
        // A malformed matrix is the identity; rejected resources go out empty.
        {"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources 5 "
         "/Matrix [2 0 0 2 0]",
         "stream<</Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 "
         "/Resources <<>>>>\"cell\""},
        {"/PatternType 2 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources << >>", nullptr},
        {"/PatternType 1 /PaintType 3 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources << >>", nullptr},
        {"/PatternType 1 /PaintType 1 /TilingType 4 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources << >>", nullptr},
        {"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1] /XStep 1 /YStep 1 /Resources << >>", nullptr},
        {"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /YStep 1 /Resources << >>", nullptr},
        {"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", nullptr},
        {"/Type /XObject /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 "
         "/Resources << >>",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        // Object 5 is the stream under test. Object 6 is there for the row whose Resources is a
        // reference, which must be written back as the same reference.
        auto doc = OpenObjects({Strm(5, c.entries, "cell"), Obj(6, "<< >>")});
        const COS::ObjectPtr object = Target(*doc, 5);
        if (!c.written) {
            EXPECT_THROW(Stream_Pattern_Type1(doc.get(), object), Quelm::Errors);
            continue;
        }
        // An unexpected error is caught here to report its code, function and line, which tell
        // which check in the constructor refused the entries.
        try {
            EXPECT_EQ(WrittenForm<Stream_Pattern_Type1>(*doc, object), c.written);
        } catch (const Quelm::Errors& errors) {
            ADD_FAILURE() << errors.back().Code << " from " << errors.back().Function << ":" << errors.back().Line;
        }
    }
}

// Object 5 is a valid tiling pattern and object 6 a valid shading pattern. Object 8 has all the
// tiling entries but the Type of an XObject, so it differs from object 5 in Type and data alone.
TEST(ShadingPattern, WrittenFormsAndResourceMapTests)
{
    auto doc = OpenObjects({
        Strm(5, std::string("/Type /Pattern ") + kTiling, "cell"),
        Obj(6, "<< /PatternType 2 /Shading 7 0 R >>"),
        Obj(7, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 1] /Function << /FunctionType 2 "
               "/Domain [0 1] /N 1 >> >>"),
        Strm(8, std::string("/Type /XObject ") + kTiling, ""),
    });
    // Shading is not required: a dictionary with PatternType alone reads, and gains its Type when
    // written.
    EXPECT_EQ(WrittenForm<Dictionary_Pattern_Type2>(*doc, Parse("<< /PatternType 2 >>")),
              "<</Type /Pattern /PatternType 2>>");
    EXPECT_EQ(WrittenForm<Dictionary_Pattern_Type2>(
                  *doc, Parse("<< /PatternType 2 /Shading 7 0 R /Matrix [1 0 0 1 0 0] /ExtGState << /CA 1 >> >>")),
              "<</Type /Pattern /PatternType 2 /Shading 7 0 R /ExtGState <</Type /ExtGState /CA 1>>>>");
    // A matrix of three numbers and a reference to object 99, which the document does not define,
    // are both dropped without failing the pattern.
    EXPECT_EQ(WrittenForm<Dictionary_Pattern_Type2>(*doc, Parse("<< /PatternType 2 /Matrix [1 2 3] /Shading 99 0 R >>")),
              "<</Type /Pattern /PatternType 2>>");
    EXPECT_TRUE(RaisesFrame([&] { Dictionary_Pattern_Type2(doc.get(), Parse("<< /PatternType 1 >>")); },
                            "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Dictionary_Pattern_Type2::Dictionary_Pattern_Type2", 0));
    // The tiling factory looks at a reference, the shading-pattern one does not.
    EXPECT_TRUE(SwapablePtr<Stream_Pattern_Type1>(doc.get(), Ref(5)).IsSet());
    // Object 6 is refused because it is a dictionary and not a stream, object 8 because its Type
    // is XObject.
    EXPECT_FALSE(SwapablePtr<Stream_Pattern_Type1>(doc.get(), Ref(6)).IsSet());
    EXPECT_FALSE(SwapablePtr<Stream_Pattern_Type1>(doc.get(), Ref(8)).IsSet());
    EXPECT_TRUE(SwapablePtr<Dictionary_Pattern_Type2>(doc.get(), Ref(6)).IsSet());
    // The reference to a tiling stream is taken here although it is no shading pattern, so IsSet
    // on such a handle does not prove the target's kind. A direct dictionary is examined, and the
    // next line shows one refused for its Type.
    EXPECT_TRUE(SwapablePtr<Dictionary_Pattern_Type2>(doc.get(), Ref(5)).IsSet());
    EXPECT_FALSE(SwapablePtr<Dictionary_Pattern_Type2>(doc.get(), Parse("<< /Type /Group >>")).IsSet());
    SwapablePtr<Dictionary_Pattern_Type2> pattern(doc.get(), Ref(6));
    EXPECT_EQ(pattern->Shading->ShadingType, 2);
    SwapablePtr<Stream_Pattern_Type1> tiling(doc.get(), Ref(5));
    EXPECT_EQ(tiling->data, "cell");
    EXPECT_FALSE(tiling->PaintType);
    // The file says TilingType 1, which is held as 0.
    EXPECT_EQ(tiling->TilingType, 0);
}

// Numbers with many fraction digits in a matrix and a domain: written with
// ten decimals, a matrix or domain that writes as the default is left out
// the first time, so that the second write is the first.
TEST(TilingPattern, LongDecimalsWriteBackStably)
{
    const struct {
        const char* number;
        const char* written; // null: written as 0, the entry left out
    } cases[] = {
        {"0.000000000000000209", nullptr},
        {"0.000000000000000000", nullptr},
        {"0.000000000000000001", nullptr},
        {"0.00000000001", nullptr},
        {"0.00000000004999", nullptr},
        {"-0.000000000000000209", nullptr},
        {"0.00000000000000000000000000000000000000000000000001", nullptr},
        {"0.00000000006", "0.0000000001"},
        {"0.123456789012345678901234", "0.123456789"},
        {"-2.00000000000000000001", "-2"},
        {"612.0000000000001", "612"},
    };
    // Ten decimals decide each row: 0.00000000004999 rounds down to 0 and its entry vanishes,
    // while 0.00000000006 rounds up to 0.0000000001 and stays.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string matrix = c.written ? std::string(" /Matrix [1 0 0 1 ") + c.written + " 0]" : "";
        // The number takes a different place in each object: the fifth matrix value of the tiling
        // pattern, the sixth of the shading pattern, and in the shading both the third Domain
        // value and the second matrix value. At each of these places the default is 0, so a number
        // written as 0 makes the whole entry the default.
        auto doc = OpenObjects({Strm(5, std::string(kTiling) + "/Matrix [1 0 0 1 " + c.number + " 0]", "cell"),
                                Obj(6, std::string("<< /PatternType 2 /Matrix [1 0 0 1 0 ") + c.number + "] >>"),
                                Obj(7, std::string("<< /ShadingType 1 /ColorSpace /DeviceGray /Function 8 0 R "
                                                   "/Domain [0 1 ") +
                                           c.number + " 1] /Matrix [1 " + c.number + " 0 1 0 0] >>"),
                                Obj(8, "<< /FunctionType 2 /Domain [0 1] /N 1 >>")});
        EXPECT_EQ(WrittenForm<Stream_Pattern_Type1>(*doc, Target(*doc, 5)),
                  "stream<</Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                  "/YStep 10 /Resources <<>>" +
                      matrix + ">>\"cell\"");
        const std::string shifted = c.written ? std::string(" /Matrix [1 0 0 1 0 ") + c.written + "]" : "";
        EXPECT_EQ(WrittenForm<Dictionary_Pattern_Type2>(*doc, Target(*doc, 6)),
                  "<</Type /Pattern /PatternType 2" + shifted + ">>");
        const std::string shading = WrittenForm<Shading>(*doc, Target(*doc, 7));
        // Both entries must be missing exactly when the number is written as 0. The shading's
        // function is a reference, so the Domain of object 8 does not show up in this text and
        // cannot upset the search.
        EXPECT_EQ(shading.find("/Domain") == std::string::npos, c.written == nullptr) << shading;
        EXPECT_EQ(shading.find("/Matrix") == std::string::npos, c.written == nullptr) << shading;
    }
}

// The resource map's rule: the tiling test first, then any reference or
// fitting dictionary as a shading pattern.
TEST(ShadingPattern, ResourceMapClassifies)
{
    auto doc = OpenObjects({
        Strm(5, kTiling, "cell"),
        Obj(6, "<< /PatternType 2 /Shading 7 0 R >>"),
        Obj(7, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 1] /Function << /FunctionType 2 "
               "/Domain [0 1] /N 1 >> >>"),
    });
    // P0 refers to a tiling stream and goes to the first map. P1 fails the tiling test but is a
    // reference, and P2 is a direct dictionary that fits, so both go to the second. P3 is a number
    // and P4 has the Type of a font, so neither map holds them: of five entries, three remain.
    const Dictionary2<SwapablePtr<Stream_Pattern_Type1>, SwapablePtr<Dictionary_Pattern_Type2>> patterns(
        doc.get(), Parse("<< /P0 5 0 R /P1 6 0 R /P2 << /PatternType 2 >> /P3 3 /P4 << /Type /Font >> >>"));
    EXPECT_EQ(patterns.firstEntries.size(), 1u);
    EXPECT_TRUE(patterns.firstEntries.count("P0"));
    EXPECT_EQ(patterns.secondEntries.size(), 2u);
    EXPECT_TRUE(patterns.secondEntries.count("P1") && patterns.secondEntries.count("P2"));
    // S1 counts although object 99 does not exist, because a reference is kept without a look at
    // its target. The name in S2 is dropped, which leaves two.
    const Dictionary<SwapablePtr<Shading>> shadings(doc.get(), Parse("<< /S0 7 0 R /S1 99 0 R /S2 /Name >>"));
    EXPECT_EQ(shadings.entries.size(), 2u);
}

// A soft mask needs S and G, and a Type other than Mask fails it. S is compared with case, so
// "alpha" is refused where "Alpha" passes.
TEST(SoftMask, Cases)
{
    auto doc = OpenObjects({
        Strm(5, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", ""),
        Obj(6, "<< /FunctionType 2 /Domain [0 1] /N 1 >>"),
        Obj(7, "<< /Type /Group /S /Transparency >>"),
    });
    const struct {
        const char* text;
        const char* written; // null: fails
    } cases[] = {
        {"<< /S /Luminosity /G 5 0 R >>", "<</Type /Mask /S /Luminosity /G 5 0 R>>"},
        {"<< /Type /Mask /S /Alpha /G 5 0 R /BC [0 0.5] /TR /Identity >>",
         "<</Type /Mask /S /Alpha /G 5 0 R /BC [0 0.5] /TR /Identity>>"},
        {"<< /S /Alpha /G 5 0 R /TR 6 0 R >>", "<</Type /Mask /S /Alpha /G 5 0 R /TR 6 0 R>>"},
        // A G that made no form is written back as read.
        {"<< /S /Alpha /G << /Subtype /Image >> >>", "<</Type /Mask /S /Alpha /G <</Subtype /Image>>>>"},
        {"<< /S /Alpha >>", nullptr},
        {"<< /S /alpha /G 5 0 R >>", nullptr},
        {"<< /G 5 0 R >>", nullptr},
        {"<< /Type /Group /S /Alpha /G 5 0 R >>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.written)
            EXPECT_THROW(Dictionary_SoftMask(doc.get(), Parse(c.text)), Quelm::Errors);
        else
            EXPECT_EQ(WrittenForm<Dictionary_SoftMask>(*doc, Parse(c.text)), c.written);
    }
    // TR may be a name or a function, and each has its own field. Exactly one of the two may be
    // set, which both objects here check from either side.
    const Dictionary_SoftMask name(doc.get(), Parse("<< /S /Alpha /G 5 0 R /TR /Identity >>"));
    EXPECT_TRUE(name.TRName.IsSet() && !name.TRFunction.IsSet());
    const Dictionary_SoftMask function(doc.get(), Parse("<< /S /Alpha /G 5 0 R /TR 6 0 R >>"));
    EXPECT_TRUE(function.TRFunction.IsSet() && !function.TRName.IsSet());
    // Unlike the shading pattern handle, this one looks at a reference's target: object 7 is a
    // group and object 99 does not exist, so neither is taken.
    EXPECT_FALSE(SwapablePtr<Dictionary_SoftMask>(doc.get(), Ref(7)).IsSet());
    EXPECT_FALSE(SwapablePtr<Dictionary_SoftMask>(doc.get(), Ref(99)).IsSet());
}

TEST(GroupAttributes, Cases)
{
    auto doc = OpenObjects({Obj(5, "<< /Type /Mask >>")});
    const struct {
        const char* text;
        const char* written; // null: fails
    } cases[] = {
        {"<< /S /Transparency >>", "<</Type /Group /S /Transparency>>"},
        {"<< /Type /Group /S /Transparency /CS /DeviceRGB /I true /K false >>",
         "<</Type /Group /S /Transparency /CS /DeviceRGB /I true /K false>>"},
        {"<< /S /Transparency /CS 3 /I 1 >>", "<</Type /Group /S /Transparency>>"},
        {"<< /S /transparency >>", nullptr},
        {"<< /S /Other >>", nullptr},
        {"<< /CS /DeviceRGB >>", nullptr},
        {"<< /Type /Mask /S /Transparency >>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.written)
            EXPECT_THROW(Dictionary_GroupAttributes(doc.get(), Parse(c.text)), Quelm::Errors);
        else
            EXPECT_EQ(WrittenForm<Dictionary_GroupAttributes>(*doc, Parse(c.text)), c.written);
    }
    // The same mask dictionary is taken through a reference, which is not examined, and refused
    // when given directly.
    EXPECT_TRUE(SwapablePtr<Dictionary_GroupAttributes>(doc.get(), Ref(5)).IsSet());
    EXPECT_FALSE(SwapablePtr<Dictionary_GroupAttributes>(doc.get(), Parse("<< /Type /Mask >>")).IsSet());
}

} // namespace
} // namespace Zorvane::Folian::ADP
