/*
 * Checks how inline images and Do operators are read, written, copied and measured. Table rows run
 * content text through the full round trip, while the second test hands over hand-made operands to
 * reach failures the table does not cover. The last test reads the fields of a parsed image,
 * clones it, and then compares GetExpectedDataSize with sizes worked out by hand. Constructor and
 * save failures are matched by number, but size failures only need to throw.
 */
#include "folian/adp/content/ImageOperators.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/ContentCases.h"

namespace Zorvane::Folian::ADP::Content {
namespace {

using Testing::CreateAs;
using Testing::RunOperatorCases;

const char* kImageOperatorsSyntax = "Folian::ERR_PDF_SYNTAX";
const char* kImage = "Operator_BI_ID_EI";

TEST(ImageOperatorsTest, InlineImageCases)
{
    // BIIDEI stands for the whole inline image, with the dictionary and samples before it as
    // operands. The accepted rows pin down the key order on writing, the precedence of the first
    // of two equivalent keys, and narrowing: BPC 264 comes back as 8 and W 4294967297 as 1. A lone
    // /I stays a resource name, while inside an array it is written as /Indexed. Most failing rows
    // break a single entry, so each reaches its own check.
    RunOperatorCases({
        {"<</W 1 /H 1 /BPC 8 /CS /G>> (x) BIIDEI", {140}, "<</BPC 8 /CS /G /H 1 /W 1>> \"x\"|BI ID EI"},
        {"<</I true /Intent /Perceptual /IM true /D [1 0] /W 1 /H 1>> (x) BIIDEI",
         {140},
         "<</BPC 1 /H 1 /W 1 /D [1 0] /IM true /Intent /Perceptual /I true>> \"x\"|BI ID EI"},
        {"<</ColorSpace /DeviceRGB /CS /G /W 1 /H 1>> (x) BIIDEI",
         {140},
         "<</BPC 1 /CS /RGB /H 1 /W 1>> \"x\"|BI ID EI"},
        {"<</CS /G /ColorSpace /DeviceRGB /W 1 /H 1>> (x) BIIDEI", {140}, "<</BPC 1 /CS /G /H 1 /W 1>> \"x\"|BI ID EI"},
        {"<</CS /CalCMYK /W 1 /H 1>> (x) BIIDEI", {140}, "<</BPC 1 /CS /CMYK /H 1 /W 1>> \"x\"|BI ID EI"},
        {"<</CS /CS0 /W 1 /H 1>> (x) BIIDEI", {140}, "<</BPC 1 /CS /CS0 /H 1 /W 1>> \"x\"|BI ID EI"},
        {"<</CS /I /W 1 /H 1>> (x) BIIDEI", {140}, "<</BPC 1 /CS /I /H 1 /W 1>> \"x\"|BI ID EI"},
        {"<</CS [/RGB] /W 1 /H 1>> (x) BIIDEI", {140}, "<</BPC 1 /CS /RGB /H 1 /W 1>> \"x\"|BI ID EI"},
        {"<</CS [/I /RGB 1 (abcdef)] /W 1 /H 1>> (x) BIIDEI",
         {140},
         "<</BPC 1 /CS [/Indexed /DeviceRGB 1 \"abcdef\"] /H 1 /W 1>> \"x\"|BI ID EI"},
        {"<</BPC 264 /W 4294967297 /H 1>> (x) BIIDEI", {140}, "<</BPC 8 /H 1 /W 1>> \"x\"|BI ID EI"},
        {"<</CS [/CS0] /W 1>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2671},
        {"<</CS [1] /W 1>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2652},
        {"<</CS [/G /G]>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2745},
        {"<</CS 5>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2750},
        {"<</CS [1 /RGB 1 (ab)]>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2678},
        {"<</CS [/Pattern /RGB 1 (ab)]>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2686},
        {"<</CS [/I [/RGB] 1 (ab)]>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2695},
        {"<</CS [/I /CS0 1 (ab)]>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2714},
        {"<</CS [/I /RGB /a (ab)]>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2721},
        {"<</CS [/I /RGB 1 5]>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2737},
        {"<</BPC /a>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2618},
        {"<</H (1)>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2757},
        {"<</W true>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2765},
        {"<</D 1>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2773},
        {"<</D [/a]>> (x) BIIDEI", {}, "", "Folian::ERR_INCONSISTENCY", "Zorvane::Folian::COS::Object::ToDouble", 0},
        {"<</IM 1>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2784},
        {"<</Intent (x)>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2792},
        {"<</I 1>> (x) BIIDEI", {}, "", kImageOperatorsSyntax, kImage, 2800},
        {"/X Do", {150}, "/X|Do"},
        {"/X /Y Do", {}, "", kImageOperatorsSyntax, "Operator_Do", 2900},
        {"(X) Do", {}, "", kImageOperatorsSyntax, "Operator_Do", 2906},
    });
}

// Pairs two operands with the right keyword, so that a test can pass the wrong kind of object and
// still get beyond the keyword and count checks.
COS::Content::Operator InlineImage(COS::ObjectPtr dictionary, COS::ObjectPtr data)
{
    return COS::Content::Operator(COS::Content::Operator::kInlineImage, {std::move(dictionary), std::move(data)});
}

TEST(ImageOperatorsTest, FormAndWriteFailures)
{
    const char* kCtor = "Zorvane::Folian::ADP::Content::Operator_BI_ID_EI::Operator_BI_ID_EI";
    const char* kSave = "Zorvane::Folian::ADP::Content::Operator_BI_ID_EI::SaveSerialize";
    auto dict = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    // The empty dictionary passes because all entries are optional, which leaves the null sample
    // operand as the failure.
    EXPECT_TRUE(Folian::Testing::RaisesFrame(
        [&] { Operator_BI_ID_EI image(InlineImage(dict, COS::MakeNull()), 7, false); }, "Folian::ERR_PDF_SYNTAX",
        kCtor, 2807));
    // Here the samples are a valid string, so the error can only come from the first operand.
    EXPECT_TRUE(Folian::Testing::RaisesFrame(
        [&] { Operator_BI_ID_EI image(InlineImage(COS::MakeNull(), COS::MakeStringObject("")), 7, false); },
        "Folian::ERR_PDF_SYNTAX", kCtor, 2611));
    // The right keyword with one operand shows that the count is checked before the missing
    // operand is indexed.
    EXPECT_TRUE(Folian::Testing::RaisesFrame(
        [&] { Operator_BI_ID_EI image(COS::Content::Operator("BI ID EI", {dict}), 7, false); },
        "Folian::ERR_PDF_SYNTAX", kCtor, 2605));
    // With a wrong keyword and no operands, the keyword error must win over the count error.
    EXPECT_TRUE(Folian::Testing::RaisesFrame(
        [&] { Operator_BI_ID_EI image(COS::Content::Operator("BI", {}), 7, false); }, "Folian::ERR_WRONG_PARAM",
        kCtor, 2601));

    // The image itself is valid; its colour space is then replaced by hand, since the constructor
    // cannot produce a Pattern space or an Indexed space without a base.
    Operator_BI_ID_EI image(InlineImage(dict, COS::MakeStringObject("x")), 7, false);
    COS::Content::Operator out;
    image.colorSpace = Memory::SwapablePtr<ColorSpace>(new ColorSpace(ColorSpace::Pattern));
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { image.SaveSerialize(out); }, "Folian::ERR_INCONSISTENCY",
                                             kSave, 2860));
    // An Indexed space with no base has to be refused before the base is dereferenced.
    image.colorSpace = Memory::SwapablePtr<ColorSpace>(new ColorSpace(ColorSpace::Indexed));
    EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { image.SaveSerialize(out); }, "Folian::ERR_INCONSISTENCY",
                                             kSave, 2853));
}

TEST(ImageOperatorsTest, FieldsCloneAndExpectedSize)
{
    // The lookup has exactly the (1 + 1) × 3 = 6 bytes that the size check asks for.
    auto image = CreateAs<Operator_BI_ID_EI>("<</CS [/I /RGB 1 (abcdef)] /W 3 /H 2 /BPC 4>> (xxxx) BIIDEI");
    ASSERT_TRUE(image->colorSpace.IsSet());
    EXPECT_EQ(image->colorSpace->family, ColorSpace::Indexed);
    EXPECT_EQ(image->colorSpace->Base->family, ColorSpace::DeviceRGB);
    EXPECT_EQ(image->colorSpace->HighValue, 1);
    EXPECT_EQ(image->GetExpectedDataSize(), 4); // two rows of 3 × 4 bits, padded
    // The highest index is stored in a byte, so 256 wraps to 0. Reading does not complain, because
    // the lookup length is compared only in GetExpectedDataSize.
    auto high = CreateAs<Operator_BI_ID_EI>("<</CS [/I /RGB 256 (abc)] /W 1 /H 1>> (x) BIIDEI");
    EXPECT_EQ(high->colorSpace->HighValue, 0);

    // The clone shares the colour space and copies the rest.
    DrawingMatrix stamp;
    // The stamp is set on the image before cloning, to show that the state held outside the
    // image's own fields is copied as well.
    stamp.translateX = 3;
    image->SetDrawingMatrix(stamp);
    std::unique_ptr<Operator> copy = image->Clone();
    auto& cloned = static_cast<Operator_BI_ID_EI&>(*copy);
    EXPECT_TRUE(cloned.colorSpace == image->colorSpace);
    EXPECT_EQ(cloned.data, "xxxx");
    EXPECT_EQ(cloned.GetDrawingMatrix().translateX, 3);

    // A components value of 0 makes the method work the count out from the image's own fields; a
    // positive one stands in for a colour space known only by resource name.
    struct Case {
        const char* content;
        std::int64_t size; // -1: raises
        std::int32_t components = 0;
    };
    // The mask row has 9 one-bit samples, which round up to 2 bytes. The /CS0 image raises without
    // a count but gives 1 × 3 × 8 bits = 3 bytes with one. In the last row each line takes
    // 2147483647 × 8 bytes, and multiplying that by the height would pass the 64-bit signed limit,
    // so it must raise before the data length is compared.
    const Case cases[] = {
        {"<</W 2 /H 2 /BPC 8 /CS /RGB>> (123456789012) BIIDEI", 12},
        {"<</W 2 /H 2 /BPC 8 /CS /RGB>> (12345678901) BIIDEI", -1}, // short data
        {"<</W 9 /H 1 /IM true>> (xx) BIIDEI", 2},
        {"<</W 9 /H 1 /IM true /BPC 8>> (xx) BIIDEI", -1},
        {"<</W 0 /H 1 /CS /G>> (x) BIIDEI", -1},
        {"<</W 1 /H 1 /BPC 3 /CS /G>> (x) BIIDEI", -1},
        {"<</W 1 /H 1 /CS /CS0>> (x) BIIDEI", -1},
        {"<</W 1 /H 1 /BPC 8 /CS /CS0>> (xxx) BIIDEI", 3, 3},
        {"<</W 1 /H 1 /BPC 8 /CS [/I /RGB 1 (abc)]>> (x) BIIDEI", -1}, // lookup shorter than 2 × 3
        {"<</W 2147483647 /H 2147483647 /BPC 16 /CS /CMYK>> (x) BIIDEI", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // Parsing succeeds for every row, also those expected to raise; only the size call may
        // throw.
        auto op = CreateAs<Operator_BI_ID_EI>(c.content);
        if (c.size < 0)
            EXPECT_ANY_THROW(op->GetExpectedDataSize(c.components));
        else
            EXPECT_EQ(op->GetExpectedDataSize(c.components), c.size);
    }
}

} // namespace
} // namespace Zorvane::Folian::ADP::Content
