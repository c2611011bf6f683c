/*
 * Tests colour spaces, ICC profiles and DeviceN attributes by parsing short PDF object texts.
 * Several tables pair an input with the text expected after reading and writing, and the written
 * object is read once more to show that the form is stable. Refusals are checked by error code and
 * by the function that raised, which separates a fault in the space itself from one in a reader or
 * in a nested object. References in the texts point into small documents opened by the tests, and
 * some errors show up only when a handle is dereferenced.
 */
#include "folian/adp/graphics/ColorSpace.h"

#include <gtest/gtest.h>

#include "folian/adp/graphics/Dictionary_CS_DeviceN_Attributes.h"
#include "folian/adp/graphics/Stream_ICC_Profile.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/testing/PaintFixtures.h"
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

constexpr const char* kColorSpaceCtor = "Zorvane::Folian::ADP::ColorSpace::ColorSpace";

// The shared targets for references: 5 is a profile, 6 a function, 7 a lookup stream, 8 a set of
// CIE parameters, 9 a string, 10 DeviceN attributes and 11 a space. There is no object 99, which
// other tests use as an unreadable reference. The bytes of 7 are given with their length, since
// the first NUL would otherwise end the literal.
std::unique_ptr<Document> Sample()
{
    return OpenObjects({
        Strm(5, "/N 3", "profile"),
        Obj(6, "<< /FunctionType 2 /Domain [0 1] /C1 [0 0 0] /N 1 >>"),
        Strm(7, "", std::string("\0\0\0\xff\xff\xff", 6)),
        Obj(8, "<< /WhitePoint [0.95 1 1.09] /Gamma [2.2 2.2 2.2] >>"),
        Obj(9, "(abc)"),
        Obj(10, "<< /Subtype /NChannel >>"),
        Obj(11, "/DeviceCMYK"),
    });
}

// Every family read, written, read again: the written forms agree and the
// first one is what the table expects.
TEST(ColorSpace, FamiliesRoundTrip)
{
    auto doc = Sample();
    // Several rows are repaired instead of refused: a white point of [-1 1 0] turns into [1 1 1]
    // for CalRGB, one zero gamma resets all three, and a fifth DeviceN element of 5 is dropped.
    // Inside DeviceN attributes /Bad 3 and /Process 5 vanish as well.
    const struct {
        const char* text;
        int family;
        const char* written;
    } cases[] = {
        {"/G", 0, "/DeviceGray"},
        {"/DeviceGray", 0, "/DeviceGray"},
        {"[/RGB]", 1, "/DeviceRGB"},
        {"/CalCMYK", 2, "/DeviceCMYK"},
        {"[/CalCMYK << /WhitePoint [1 1 1] >>]", 2, "/DeviceCMYK"},
        {"/CMYK", 2, "/DeviceCMYK"},
        {"[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]", 3,
         "[/CalGray <</WhitePoint [0.9505 1 1.089] /Gamma 2.2>>]"},
        {"[/CalGray << /WhitePoint [1 1 1] /Gamma -2 >>]", 3, "[/CalGray <</WhitePoint [1 1 1]>>]"},
        {"[/CalGray << /WhitePoint [1 1 1] /Gamma 0 /BlackPoint [0 -0.1 0] >>]", 3,
         "[/CalGray <</WhitePoint [1 1 1]>>]"},
        {"[/CalGray << /WhitePoint [1 1 1] /BlackPoint [0.1 0.2 0] >>]", 3,
         "[/CalGray <</WhitePoint [1 1 1] /BlackPoint [0.1 0.2 0]>>]"},
        // Values that are written as their defaults are left out the first
        // time, as on the second write.
        {"[/CalGray << /WhitePoint [1 1 1] /Gamma 1.00000000001 /BlackPoint [0.00000000001 0 0] >>]", 3,
         "[/CalGray <</WhitePoint [1 1 1]>>]"},
        {"[/CalRGB << /WhitePoint [1 1 1] /Gamma [1 0.99999999999 1] /Matrix [1 0 0 0 1 0 0 0.00000000001 1] >>]",
         4, "[/CalRGB <</WhitePoint [1 1 1]>>]"},
        {"[/Lab << /WhitePoint [1 1 1] /Range [-100.00000000001 100 -100 100] >>]", 5,
         "[/Lab <</WhitePoint [1 1 1]>>]"},
        {"[/CalRGB << /WhitePoint [0.95 1.1 1.09] >>]", 4, "[/CalRGB <</WhitePoint [0.95 1 1.09]>>]"},
        {"[/CalRGB << /WhitePoint [-1 1 0] >>]", 4, "[/CalRGB <</WhitePoint [1 1 1]>>]"},
        {"[/CalRGB << /WhitePoint [1 1 1] /Gamma [2.2 0 2.2] /Matrix [1 0 0 0 1 0 0 0 1] >>]", 4,
         "[/CalRGB <</WhitePoint [1 1 1]>>]"},
        {"[/CalRGB << /WhitePoint [1 1 1] /Matrix [0.4 0.2 0 0.3 0.7 0.1 0.2 0.1 0.9] /Gamma [1.8 1.8 1.8] >>]", 4,
         "[/CalRGB <</WhitePoint [1 1 1] /Gamma [1.8 1.8 1.8] /Matrix [0.4 0.2 0 0.3 0.7 0.1 0.2 0.1 0.9]>>]"},
        {"[/CalRGB 8 0 R]", 4, "[/CalRGB <</WhitePoint [0.95 1 1.09] /Gamma [2.2 2.2 2.2]>>]"},
        {"[/Lab << /WhitePoint [1 1 1] /Range [100 -100 -128 127] >>]", 5, "[/Lab <</WhitePoint [1 1 1]>>]"},
        {"[/Lab << /WhitePoint [1 1 1] /Range [-128 127 -128 127] >>]", 5,
         "[/Lab <</WhitePoint [1 1 1] /Range [-128 127 -128 127]>>]"},
        {"[/ICCBased 5 0 R]", 6, "[/ICCBased 5 0 R]"},
        {"[/I /DeviceRGB 1 <000000FFFFFF>]", 7, "[/Indexed /DeviceRGB 1 \"\\x00\\x00\\x00\\xff\\xff\\xff\"]"},
        {"[/Indexed /DeviceRGB 255 7 0 R]", 7, "[/Indexed /DeviceRGB 255 7 0 R]"},
        {"[/Indexed /DeviceGray 0 9 0 R]", 7, "[/Indexed /DeviceGray 0 \"abc\"]"},
        {"[/Indexed /DeviceGray 0 ()]", 7, "[/Indexed /DeviceGray 0 \"\"]"},
        {"[/Indexed 11 0 R 2 <00FF80>]", 7, "[/Indexed 11 0 R 2 \"\\x00\\xff\\x80\"]"},
        {"/Pattern", 8, "[/Pattern]"},
        {"[/Pattern]", 8, "[/Pattern]"},
        {"[/Pattern /DeviceRGB]", 8, "[/Pattern /DeviceRGB]"},
        {"[/Separation /Spot /DeviceCMYK 6 0 R]", 9, "[/Separation /Spot /DeviceCMYK 6 0 R]"},
        {"[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 >>]", 9,
         "[/Separation /Spot /DeviceGray <</FunctionType 2 /Domain [0 1] /N 1>>]"},
        {"[/DeviceN [/C /M] /DeviceCMYK 6 0 R]", 10, "[/DeviceN [/C /M] /DeviceCMYK 6 0 R]"},
        {"[/DeviceN [/C /M] /DeviceCMYK 6 0 R 10 0 R]", 10, "[/DeviceN [/C /M] /DeviceCMYK 6 0 R 10 0 R]"},
        {"[/DeviceN [/C /M] /DeviceCMYK 6 0 R 5]", 10, "[/DeviceN [/C /M] /DeviceCMYK 6 0 R]"},
        {"[/DeviceN [/Spot /C] /DeviceCMYK 6 0 R << /Subtype /Anything /Colorants << /Spot [/Separation /Spot "
         "/DeviceGray 6 0 R] /Bad 3 >> /Process 5 >>]",
         10,
         "[/DeviceN [/Spot /C] /DeviceCMYK 6 0 R <</Subtype /Anything /Colorants <</Spot [/Separation /Spot "
         "/DeviceGray 6 0 R]>>>>]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ColorSpace space(doc.get(), Parse(c.text));
        EXPECT_EQ(space.family, c.family);
        const COS::ObjectPtr written = space.SaveSerialize();
        EXPECT_EQ(Dump(written), c.written);
        const ColorSpace again(doc.get(), written);
        EXPECT_EQ(again.family, c.family);
        // Compared with the table again, not just with the first output, so the written form must
        // be a fixed point.
        EXPECT_EQ(Dump(again.SaveSerialize()), c.written);
    }
}

TEST(ColorSpace, MembersAsRead)
{
    auto doc = Sample();
    // The 1.1 is forced to 1 and the -1 clears the black point, both visible in the members and
    // not only in the written text.
    const ColorSpace rgb(doc.get(), Parse("[/CalRGB << /WhitePoint [0.95 1.1 1.09] /BlackPoint [0 -1 0] >>]"));
    EXPECT_EQ(rgb.WhitePoint[0], 0.95);
    EXPECT_EQ(rgb.WhitePoint[1], 1.0);
    EXPECT_EQ(rgb.BlackPoint[1], 0.0);
    const ColorSpace indexed(doc.get(), Parse("[/Indexed /DeviceRGB 255 7 0 R]"));
    EXPECT_EQ(indexed.HighValue, 255);
    // Object 7 is a stream, so the handle is set and the string stays empty; only one of the two
    // carries the table.
    EXPECT_TRUE(indexed.LookupStream.IsSet());
    EXPECT_TRUE(indexed.Lookup.empty());
    const ColorSpace n(doc.get(), Parse("[/DeviceN [/Spot /C] /DeviceCMYK 6 0 R 10 0 R]"));
    EXPECT_EQ(n.ColorantNames, (std::vector<std::string>{"Spot", "C"}));
    EXPECT_TRUE(n.DeviceNTintTransform.IsIndirect());
    EXPECT_TRUE(n.Attributes.IsIndirect());
    const ColorSpace sep(doc.get(), Parse("[/Separation /All /DeviceCMYK 6 0 R]"));
    EXPECT_EQ(sep.ColorantName, "All");
    EXPECT_FALSE(sep.DeviceNAlternate.IsSet());
    EXPECT_TRUE(sep.SeparationAlternate.IsSet());
    const ColorSpace icc(doc.get(), Parse("[/ICCBased 5 0 R]"));
    ColorSpace& mutableIcc = const_cast<ColorSpace&>(icc);
    EXPECT_EQ(mutableIcc.ICCProfile->N, 3);
}

TEST(ColorSpace, FamilyCodes)
{
    // 10 is DeviceN, the last family. The default members are the same for each code, so even a
    // DeviceGray space carries the Lab range.
    for (int code = 0; code <= 10; ++code) {
        const ColorSpace space(code);
        EXPECT_EQ(space.family, code);
        EXPECT_EQ(space.WhitePoint[1], 1.0);
        EXPECT_EQ(space.Range[0], -100.0);
    }
    // A space made from a code alone writes just what its defaults call for: the required white
    // point for CalGray, nothing after the name for Pattern.
    EXPECT_EQ(Dump(ColorSpace(3).SaveSerialize()), "[/CalGray <</WhitePoint [1 1 1]>>]");
    EXPECT_EQ(Dump(ColorSpace(8).SaveSerialize()), "[/Pattern]");
    EXPECT_TRUE(RaisesFrame([] { ColorSpace(11); }, "Folian::ERR_WRONG_PARAM", kColorSpaceCtor, 0));
    EXPECT_TRUE(RaisesFrame([] { ColorSpace(-1); }, "Folian::ERR_WRONG_PARAM", kColorSpaceCtor, 0));
}

TEST(ColorSpace, Refusals)
{
    auto doc = Sample();
    // Texts that must not become a space. Bare names such as /Lab are families that need an array;
    // 256 and -1 lie just outside the range of the highest index; 9 0 R leads to a string where a
    // dictionary is due, and 99 0 R to nothing. The last row has a DeviceN function written in
    // place, which Separation would allow.
    const char* syntax[] = {
        "/Indexed", "/I", "/Lab", "/Separation", "/CalRGB", "/Foo", "5", "(DeviceRGB)", "[]", "[5]", "[/Foo]",
        "[/Indexed /DeviceRGB 256 <00>]", "[/Indexed /DeviceRGB -1 <00>]", "[/Indexed /DeviceRGB 1.5e <00>]",
        "[/Indexed /DeviceRGB 1]", "[/Indexed 5 1 <00>]", "[/Indexed /DeviceRGB 1 5]",
        "[/CalGray << /WhitePoint [0.95 1.1 1.09] >>]", "[/CalGray 9 0 R]", "[/Lab 9 0 R]", "[/CalGray]",
        "[/CalGray 99 0 R]", "[/Lab 99 0 R]",
        "[/CalGray << /Gamma 1 >>]", "[/CalRGB << /WhitePoint [1 1] >>]", "[/CalRGB 9 0 R]",
        "[/Lab << /WhitePoint [1 2 1] >>]", "[/ICCBased]", "[/ICCBased << /N 3 >>]",
        "[/Pattern /DeviceRGB /DeviceGray]", "[/Separation /S /DeviceRGB]", "[/Separation (S) /DeviceRGB 6 0 R]",
        "[/Separation /S 5 6 0 R]", "[/DeviceN [] /DeviceCMYK 6 0 R]", "[/DeviceN [/C (M)] /DeviceCMYK 6 0 R]",
        "[/DeviceN /C /DeviceCMYK 6 0 R]", "[/DeviceN [/C] 5 6 0 R]",
        "[/DeviceN [/C] /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 >>]",
    };
    for (const char* text : syntax) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(
            RaisesFrame([&] { ColorSpace(doc.get(), Parse(text)); }, "Folian::ERR_PDF_SYNTAX", kColorSpaceCtor, 0));
    }
    // The lookup behind a reference is read by the strict string reader.
    EXPECT_TRUE(RaisesFrame([&] { ColorSpace(doc.get(), Parse("[/Indexed /DeviceRGB 1 6 0 R]")); },
                            "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetString", 0));
}

// The CIE parameters read the same whether the dictionary is written in the
// array or sits in an object of its own, in a space built alone and in an
// image's; the written form always holds the dictionary directly.
TEST(ColorSpace, CIEParametersByReference)
{
    const struct {
        const char* family;
        const char* parameters;
        int code;
        const char* written;
    } cases[] = {
        {"CalGray", "<< /WhitePoint [0.9505 1 1.089] /BlackPoint [0.1 0 0] /Gamma 2.2 >>", ColorSpace::CalGray,
         "[/CalGray <</WhitePoint [0.9505 1 1.089] /BlackPoint [0.1 0 0] /Gamma 2.2>>]"},
        {"CalRGB", "<< /WhitePoint [0.9505 1 1.089] /Gamma [1.8 1.8 1.8] /Matrix [0.4 0.2 0 0.3 0.7 0.1 0.2 0.1 0.9] >>",
         ColorSpace::CalRGB,
         "[/CalRGB <</WhitePoint [0.9505 1 1.089] /Gamma [1.8 1.8 1.8] /Matrix [0.4 0.2 0 0.3 0.7 0.1 0.2 0.1 0.9]>>]"},
        {"Lab", "<< /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>", ColorSpace::Lab,
         "[/Lab <</WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127]>>]"},
    };
    for (const auto& c : cases) {
        const std::string direct = std::string("[/") + c.family + " " + c.parameters + "]";
        const std::string indirect = std::string("[/") + c.family + " 12 0 R]";
        // Each family gets a fresh document: 12 holds the parameters, 13 is an image with them in
        // the array and 14 an image that refers to 12. Both texts and both images must end in the
        // same written form.
        auto doc = OpenObjects({
            Obj(12, c.parameters),
            Strm(13, "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace " + direct, "x"),
            Strm(14, "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace " + indirect, "x"),
        });
        for (const std::string& text : {direct, indirect}) {
            SCOPED_TRACE(text);
            const ColorSpace space(doc.get(), Parse(text));
            EXPECT_EQ(space.family, c.code);
            EXPECT_EQ(Dump(space.SaveSerialize()), c.written);
        }
        for (int number : {13, 14}) {
            SCOPED_TRACE(std::string(c.family) + " image " + std::to_string(number));
            SwapablePtr<Stream_XObject_Image> image = Testing::Indirect<Stream_XObject_Image>(*doc, number);
            // ASSERT ends the test here when the handle is unset, as the next lines dereference
            // it.
            ASSERT_TRUE(image->ColorSpace.IsSet());
            EXPECT_EQ(image->ColorSpace->family, c.code);
            EXPECT_EQ(Dump(image->ColorSpace->SaveSerialize()), c.written);
        }
    }
}

TEST(ColorSpace, Factory)
{
    auto doc = Sample();
    // The last argument says whether a reference's target is tested. Direct values are tested
    // either way: 5 and << >> give an unset handle even with false.
    EXPECT_FALSE(SwapablePtr<ColorSpace>(doc.get(), nullptr, false).IsSet());
    EXPECT_FALSE(SwapablePtr<ColorSpace>(doc.get(), Parse("5"), false).IsSet());
    EXPECT_FALSE(SwapablePtr<ColorSpace>(doc.get(), Parse("<< >>"), false).IsSet());
    EXPECT_TRUE(SwapablePtr<ColorSpace>(doc.get(), Parse("/DeviceRGB"), false).IsSet());
    // Object 8 is a dictionary, no space. Unchecked, the reference is taken all the same; checked,
    // the handle stays unset.
    EXPECT_TRUE(SwapablePtr<ColorSpace>(doc.get(), Ref(8), false).IsIndirect());
    EXPECT_FALSE(SwapablePtr<ColorSpace>(doc.get(), Ref(8), true).IsSet());
    EXPECT_TRUE(SwapablePtr<ColorSpace>(doc.get(), Ref(11), true).IsIndirect());
    EXPECT_FALSE(SwapablePtr<ColorSpace>(doc.get(), Ref(99), true).IsSet());
    SwapablePtr<ColorSpace> loaded(doc.get(), Ref(11), false);
    EXPECT_EQ(loaded->family, 2);
}

// Chains of spaces that come back to themselves, or run too deep, are
// refused when the first space is built, not when the colour code follows
// them.
TEST(ColorSpace, ChainRulings)
{
    std::string deep = "/DeviceRGB";
    // Sixteen wraps around /DeviceRGB make seventeen spaces, one more than the limit allows.
    for (int i = 0; i < 16; ++i)
        deep = "[/Pattern " + deep + "]";
    // 5 and 10 are built on themselves, 6 and 7 lead to each other, and 8 and 9 do so through a
    // profile's alternate. 11 and 12 are valid by themselves but may not serve as the base of an
    // Indexed space; 20 is only the tint function.
    auto doc = OpenObjects({
        Obj(5, "[/Indexed 5 0 R 1 <00>]"),
        Obj(6, "[/Separation /S 7 0 R 20 0 R]"),
        Obj(7, "[/DeviceN [/A] 6 0 R 20 0 R]"),
        Obj(8, "[/ICCBased 9 0 R]"),
        Strm(9, "/N 1 /Alternate 8 0 R", "p"),
        Obj(10, "[/Pattern 10 0 R]"),
        Obj(11, "[/Indexed /DeviceRGB 1 <00>]"),
        Obj(12, "/Pattern"),
        Obj(13, deep),
        Obj(20, "<< /FunctionType 2 /Domain [0 1] /N 1 >>"),
    });
    const char* damaged = "Folian::ERR_PDF_RESOURCE_DAMAGED";
    for (int number : {5, 6, 7, 10, 13}) {
        SCOPED_TRACE(number);
        SwapablePtr<ColorSpace> space(doc.get(), Ref(number), false);
        // Creating the unchecked handle raises nothing; the error comes when ->family builds the
        // space. For 6 the walk meets 7, then 6, then 7 again and raises. For 5 the rule against
        // an Indexed base applies before the repeated reference is seen.
        EXPECT_TRUE(RaisesFrame([&] { (void)space->family; }, damaged, kColorSpaceCtor, 0));
    }
    // The first five put an Indexed or Pattern space, by reference or in place, directly under
    // Indexed. The last is not part of a cycle itself but leads into the one between 6 and 7.
    const char* direct[] = {
        "[/Indexed 11 0 R 1 <00>]", "[/Indexed 12 0 R 1 <00>]", "[/Indexed /Pattern 1 <00>]",
        "[/Indexed [/Indexed /DeviceRGB 1 <00>] 1 <00>]", "[/Indexed [/Pattern] 1 <00>]", "[/Separation /S 6 0 R 20 0 R]",
    };
    for (const char* text : direct) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(RaisesFrame([&] { ColorSpace(doc.get(), Parse(text)); }, damaged, kColorSpaceCtor, 0));
    }
    // A profile whose alternate leads back to it is refused when the profile
    // is built; the space that names the profile does not read it.
    SwapablePtr<ColorSpace> icc(doc.get(), Ref(8), false);
    EXPECT_EQ(icc->family, ColorSpace::ICCBased);
    // Reading N builds the profile, and the walk that also follows alternates finds the way back;
    // the error therefore names the profile's constructor.
    EXPECT_TRUE(RaisesFrame([&] { (void)icc->ICCProfile->N; }, damaged,
                            "Zorvane::Folian::ADP::Stream_ICC_Profile::Stream_ICC_Profile", 0));
    // Sixteen spaces deep is still allowed; the seventeenth is not.
    std::string allowed = "/DeviceRGB";
    for (int i = 0; i < 15; ++i)
        allowed = "[/Pattern " + allowed + "]";
    EXPECT_NO_THROW(ColorSpace(doc.get(), Parse(allowed)));
    EXPECT_TRUE(
        RaisesFrame([&] { ColorSpace(doc.get(), Parse("[/Pattern " + allowed + "]")); }, damaged, kColorSpaceCtor, 0));
    // A shared base is no cycle.
    EXPECT_NO_THROW(ColorSpace(doc.get(), Parse("[/DeviceN [/A] 11 0 R 20 0 R]")));
}

TEST(ICCProfile, Keys)
{
    // 5, 6 and 15 differ in Range, 9 to 14 in how N is given: too large, by reference, missing, in
    // a plain dictionary, as a name.
    auto doc = OpenObjects({
        Strm(5, "/N 3", "abc"),
        Strm(6, "/N 3 /Range [0 1 0 1]", ""),
        Strm(7, "/N 0", ""),
        Strm(8, "/N 7 /Alternate /DeviceRGB", ""),
        Strm(9, "/N 256", ""),
        Strm(10, "/N 11 0 R", ""),
        Obj(11, "4"),
        Strm(12, "/Alternate /DeviceRGB", ""),
        Obj(13, "<< /N 3 >>"),
        Strm(14, "/N /Three", ""),
        Strm(15, "/N 2 /Range [0 100 -1 1]", ""),
    });
    auto icc = [&](int n) { return Testing::Indirect<Stream_ICC_Profile>(*doc, n); };
    auto five = icc(5);
    EXPECT_EQ(five->N, 3);
    EXPECT_EQ(five->data, "abc");
    // Without Range the profile gets [0 1] for each component, six numbers for N 3, and they are
    // written out.
    EXPECT_EQ(Dump(five->SaveSerialize()), "stream<</N 3 /Range [0 1 0 1 0 1]>>\"abc\"");
    // Four numbers do not fit N 3, which needs six. The range ends up empty and is written so,
    // instead of being replaced by the default.
    EXPECT_EQ(Dump(icc(6)->SaveSerialize()), "stream<</N 3 /Range []>>\"\"");
    EXPECT_TRUE(icc(7)->Range.empty());
    EXPECT_EQ(icc(8)->Alternate->family, 1);
    EXPECT_EQ(Dump(icc(8)->SaveSerialize()),
              "stream<</N 7 /Alternate /DeviceRGB /Range [0 1 0 1 0 1 0 1 0 1 0 1 0 1]>>\"\"");
    // 256 is a number but too large for N, so the integer reader reports a range error. A missing
    // N is a structure error of the profile, and a name for N a syntax error of the reader.
    EXPECT_TRUE(RaisesFrame([&] { (void)icc(9)->N; }, "Folian::ERR_OUT_OF_RANGE", "Zorvane::Folian::ADP::GetIntegerT", 0));
    EXPECT_EQ(icc(10)->N, 4);
    EXPECT_TRUE(RaisesFrame([&] { (void)icc(12)->N; }, "Folian::ERR_PDF_STRUCTURE",
                            "Zorvane::Folian::ADP::Stream_ICC_Profile::Stream_ICC_Profile", 0));
    EXPECT_TRUE(RaisesFrame([&] { (void)icc(13)->N; }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::StreamBase::StreamBase", 0));
    EXPECT_TRUE(RaisesFrame([&] { (void)icc(14)->N; }, "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetIntegerT", 0));
    EXPECT_EQ(icc(15)->Range, (std::vector<double>{0, 100, -1, 1}));
    EXPECT_FALSE(SwapablePtr<Stream_ICC_Profile>(doc.get(), Parse("<< /N 3 >>")).IsSet());
    for (int n : {5, 6, 7, 8, 10, 15}) {
        SCOPED_TRACE(n);
        const COS::ObjectPtr written = icc(n)->SaveSerialize();
        EXPECT_EQ(Dump(Stream_ICC_Profile(doc.get(), written).SaveSerialize()), Dump(written));
    }
}

TEST(DeviceNAttributes, Keys)
{
    auto doc = OpenObjects({
        Obj(5, "<< /FunctionType 2 /Domain [0 1] /N 1 >>"),
        Obj(6, "<< /A 1 >>"),
        Obj(7, "/DeviceCMYK"),
    });
    // Entries of the wrong kind are dropped one by one: /T 3 among the colorants, /B 1 in DotGain,
    // and a process ColorSpace whose reference leads to a dictionary (6), while one that leads to
    // /DeviceCMYK (7) stays. A reference for Process itself is kept although 6 holds neither of
    // the keys shown for it. The MixingHints keys are written in an order of their own, with
    // DotGain last.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"<< >>", "<<>>"},
        {"<< /Subtype /Anything /Process 5 >>", "<</Subtype /Anything>>"},
        {"<< /Process << /ColorSpace 6 0 R /Components [/C /M] >> >>", "<</Process <</Components [/C /M]>>>>"},
        {"<< /Process << /ColorSpace 7 0 R >> >>", "<</Process <</ColorSpace 7 0 R>>>>"},
        {"<< /Process 6 0 R >>", "<</Process 6 0 R>>"},
        {"<< /MixingHints << /DotGain << /A 5 0 R /B 1 >> /Solidities << /A 0.5 >> /PrintingOrder [/A] >> >>",
         "<</MixingHints <</Solidities <</A 0.5>> /PrintingOrder [/A] /DotGain <</A 5 0 R>>>>>>"},
        {"<< /Colorants << /S [/Separation /S /DeviceGray 5 0 R] /T 3 >> >>",
         "<</Colorants <</S [/Separation /S /DeviceGray 5 0 R]>>>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Dictionary_CS_DeviceN_Attributes attributes(doc.get(), Parse(c.text));
        const COS::ObjectPtr written = attributes.SaveSerialize();
        EXPECT_EQ(Dump(written), c.written);
        // Reading the output again must not drop or reorder more.
        EXPECT_EQ(Dump(Dictionary_CS_DeviceN_Attributes(doc.get(), written).SaveSerialize()), c.written);
    }
}

} // namespace
} // namespace Zorvane::Folian::ADP
