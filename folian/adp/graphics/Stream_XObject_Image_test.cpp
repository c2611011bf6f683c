/*
 * Checks how the XObject classes and the small dictionaries around them read, write and refuse
 * their entries. The tests open a document made of numbered objects and compare the Dump text of
 * what SaveSerialize returns, so both the surviving keys and their order are fixed. Handles from
 * Indirect load their object on first access, which is why the refusal tests expect the error when
 * a member is touched and not when the handle is made.
 */
#include "folian/adp/graphics/Stream_XObject_Image.h"

#include <gtest/gtest.h>

#include "folian/adp/graphics/Dictionary_GroupAttributes.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/graphics/Stream_XObject_PostScript.h"
#include "folian/adp/testing/PaintFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Folian::Testing::RaisesFrame;
using Testing::Indirect;
using Testing::Obj;
using Testing::OpenObjects;
using Testing::Parse;
using Testing::Ref;
using Testing::Strm;

constexpr const char* kImage = "Zorvane::Folian::ADP::Stream_XObject_Image::Stream_XObject_Image";
constexpr const char* kForm = "Zorvane::Folian::ADP::Stream_XObject_Form::Stream_XObject_Form";

// Reads the stream object, writes it, reads the written form again: both
// written forms must agree. Returns the first one.
template <class T>
std::string StreamXObjectImageRoundTrip(Document& document, std::int64_t number)
{
    SwapablePtr<T> handle = Indirect<T>(document, number);
    const COS::ObjectPtr written = handle->SaveSerialize();
    // Built straight from the written object, without a handle. Entries dropped by the first read
    // are already gone, so a second write has to give the same text.
    const T again(&document, written);
    EXPECT_EQ(Dump(again.SaveSerialize()), Dump(written));
    return Dump(written);
}

// The expected texts follow the order of the Set calls in SaveSerialize. Object 8 lists SMask
// before Decode, for example, yet Decode comes out first.
TEST(ImageXObject, KeysAsReadAndWritten)
{
    auto doc = OpenObjects({
        Strm(5, "/Subtype /Image /Width 2 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8", "px"),
        Strm(6, "/Type /Xobject /Subtype /Image /Width 1 /Height 1 /ImageMask true /Decode [1 0] "
                "/Interpolate false", "m"),
        Strm(7, "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 300 /Mask [0 255 0 255 0 255]", ""),
        Strm(8, "/Subtype /Image /Width 1 /Height 1 /Mask 6 0 R /SMask 9 0 R /Decode [0 1 /x] /Matte [0.5]", ""),
        Strm(9, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "s"),
        Strm(10, "/Subtype /Image /Width 0 /Height 4", "j"),
        Strm(11, "/Subtype /Image /Width 1 /Height 1 /Alternates [null 5 << /Image 9 0 R /DefaultForPrinting false >>] "
                 "/OPI << /2.0 << /Version 2 /Inks /full >> >> /Metadata 12 0 R /OC << /Type /OCG /Name (L) >>", ""),
        Strm(12, "/Type /Metadata /Subtype /XML", "<x/>"),
        Strm(13, "/Subtype /Image /Width 1 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] "
                 "/BitsPerComponent 1 /Intent /Perceptual /SMaskInData 1 /Name /Im1 /StructParent 3 /ID (x)", ""),
    });
    // Objects 9 and 12 have no row because they only serve as targets of references. Object 6
    // loses its Interpolate because false is the value assumed for an absent key and isn't
    // written.
    const struct {
        std::int64_t number;
        const char* written;
    } cases[] = {
        {5, "stream<</Type /XObject /Subtype /Image /Width 2 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8>>"
            "\"px\""},
        {6, "stream<</Type /XObject /Subtype /Image /Width 1 /Height 1 /ImageMask true /Decode [1 0]>>\"m\""},
        {7, "stream<</Type /XObject /Subtype /Image /Width 1 /Height 1 /Mask [0 255 0 255 0 255]>>\"\""},
        {8, "stream<</Type /XObject /Subtype /Image /Width 1 /Height 1 /Mask 6 0 R /Decode [0 1] /SMask 9 0 R "
            "/Matte [0.5]>>\"\""},
        // Written as read: a zero size and a missing depth stay so.
        {10, "stream<</Type /XObject /Subtype /Image /Width 0 /Height 4>>\"j\""},
        {11, "stream<</Type /XObject /Subtype /Image /Width 1 /Height 1 /Alternates [null null <</Image 9 0 R "
             "/DefaultForPrinting false>>] /OPI <</2.0 <</Version 2 /Inks /full>>>> /Metadata 12 0 R /OC <</Type /OCG "
             "/Name \"L\">>>>\"\""},
        {13, "stream<</Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 "
             "\"\\x00\\x00\\x00\\xff\\xff\\xff\"] /BitsPerComponent 1 /Intent /Perceptual /SMaskInData 1 /Name /Im1 "
             "/StructParent 3 /ID \"x\">>\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        try {
            EXPECT_EQ(StreamXObjectImageRoundTrip<Stream_XObject_Image>(*doc, c.number), c.written);
        } catch (const Quelm::Errors& errors) {
            ADD_FAILURE() << errors.back().Code << " from " << errors.back().Function;
        }
    }
    // The depth of 300 is too large for eight bits, so the default of 1 stays. The six numbers of
    // Mask land in MaskColorKey because an array is no image.
    auto seven = Indirect<Stream_XObject_Image>(*doc, 7);
    EXPECT_EQ(seven->BitsPerComponent, 1);
    EXPECT_FALSE(seven->Mask.IsSet());
    EXPECT_EQ(seven->MaskColorKey.size(), 6u);
    auto eight = Indirect<Stream_XObject_Image>(*doc, 8);
    EXPECT_TRUE(eight->Mask.IsSet());
    EXPECT_TRUE(eight->MaskColorKey.empty());
    // The name /x at the end is left out and the two numbers stay. A name inside Matte is refused
    // instead, as object 16 of the next test shows.
    EXPECT_EQ(eight->Decode, (std::vector<double>{0, 1}));
    auto ten = Indirect<Stream_XObject_Image>(*doc, 10);
    EXPECT_FALSE(ten->hasBitsPerComponent);
    auto eleven = Indirect<Stream_XObject_Image>(*doc, 11);
    // The null and the 5 aren't alternates but keep their places as unset items, so the dictionary
    // is still the third and positions don't shift.
    EXPECT_EQ(eleven->Alternates->items.size(), 3u);
    EXPECT_FALSE(eleven->Alternates->items[0].IsSet());
}

// Each row breaks one rule of reading an image, and the expected function name tells which step
// refused it.
TEST(ImageXObject, Refusals)
{
    auto doc = OpenObjects({
        Strm(5, "/Width 1 /Height 1", ""),
        Strm(6, "/Subtype /Form /Width 1 /Height 1", ""),
        Strm(7, "/Type /Foo /Subtype /Image /Width 1 /Height 1", ""),
        Strm(8, "/Subtype /Image /Height 1", ""),
        Strm(9, "/Subtype /Image /Width 1", ""),
        Strm(10, "/Subtype /Image /Width -1 /Height 1", ""),
        Strm(11, "/Subtype /Image /Width 1 /Height 1 /Mask [70000 0]", ""),
        Strm(12, "/Subtype /Image /Width 1 /Height 1 /Mask 13 0 R", ""),
        Strm(13, "/Subtype /Form", ""),
        Strm(14, "/Subtype /Image /Width 1 /Height 1 /ImageMask 1", ""),
        Strm(15, "/Subtype /Image /Width 1 /Height 1 /Matte 5", ""),
        Strm(16, "/Subtype /Image /Width 1 /Height 1 /Matte [0 /x]", ""),
        Strm(17, "/Subtype /Image /Width /W /Height 1", ""),
        Obj(18, "<< /Subtype /Image /Width 1 /Height 1 >>"),
    });
    // Rows 5 and 6 differ in code: a missing Subtype is a damaged object, a wrong one a syntax
    // error. Row 10 shows that -1 is refused and not wrapped to 4294967295, and row 11 that 70000
    // is over the 65535 a colour key can hold. In row 12 the form isn't accepted as an image, so
    // the array reader gets the stream and refuses it.
    const struct {
        std::int64_t number;
        const char* code;
        const char* function;
    } cases[] = {
        {5, "Folian::ERR_PDF_OBJECT_DAMAGED", "Zorvane::Folian::ADP::CheckDictionaryNameValue"},
        {6, "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::CheckDictionaryNameValue"},
        {7, "Folian::ERR_PDF_SYNTAX", kImage},
        {8, "Folian::ERR_PDF_RESOURCE_DAMAGED", kImage},
        {9, "Folian::ERR_PDF_RESOURCE_DAMAGED", kImage},
        {10, "Folian::ERR_OUT_OF_RANGE", "Zorvane::Folian::ADP::GetIntegerT"},
        {11, "Folian::ERR_OUT_OF_RANGE", "Zorvane::Folian::ADP::GetIntegerT"},
        {12, "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetArrayOfIntegerT1"},
        {14, "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetBoolean"},
        {15, "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetArrayOfDoubleT1"},
        {16, "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetDouble"},
        {17, "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetIntegerT"},
        {18, "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::StreamBase::StreamBase"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        auto image = Indirect<Stream_XObject_Image>(*doc, c.number);
        EXPECT_TRUE(RaisesFrame([&] { (void)image->Width; }, c.code, c.function, 0));
    }
    // The factory tests, checking or not, never raise.
    EXPECT_FALSE(SwapablePtr<Stream_XObject_Image>(doc.get(), Ref(5), true).IsSet());
    EXPECT_FALSE(SwapablePtr<Stream_XObject_Image>(doc.get(), Ref(18), true).IsSet());
    // Accepted although Width is missing: only Type and Subtype are tested, and row 8 above shows
    // the error on access.
    EXPECT_TRUE(SwapablePtr<Stream_XObject_Image>(doc.get(), Ref(8), true).IsSet());
}

// Forms are more lenient than images: object 5 has neither Type nor Subtype and is still read, and
// both names are added on writing.
TEST(FormXObject, KeysAsReadAndWritten)
{
    auto doc = OpenObjects({
        Strm(5, "", "q Q"),
        Strm(6, "/Type /Xobject /Subtype /Form /BBox [10 20 0 0] /Matrix [1 0 0 1 0 0] /FormType 1", "d"),
        Strm(7, "/BBox [0 0 1] /Matrix [2 0 0 2]", ""),
        Strm(8, "/Matrix [2 0 0 2 5 /x] /Resources << /Font << /F1 9 0 R >> >> /Ref << /F (file.pdf) /Page (iv) "
                "/ID [<01> <02>] >> /OPI << /1.3 << /Type /Foo /F (a.tif) /Position [0 0] >> >> /OC 10 0 R "
                "/Group << /S /Transparency >> /StructParents 4 /Name /Fm1 /LastModified (D:20200101)", ""),
        Obj(9, "<< /Type /Font >>"),
        Obj(10, "<< /Type /OCMD >>"),
        Strm(11, "/Matrix [0.5 0 0 0.5 10 10] /Ref 5 /BBox 12 0 R", ""),
        Obj(12, "[0 0 100 50]"),
        Strm(13, "/Ref 9 0 R", ""),
    });
    // In row 6 the corners 10 20 0 0 are put in order as 0 0 10 20, and the identity matrix, which
    // is also the default, isn't written. Row 8 drops the OPI Position and gains a Type in Group.
    // Row 11 writes the box as a direct array although it was read through 12 0 R, and drops a Ref
    // that is a number. Row 13 keeps its reference even though object 9 is a font dictionary.
    const struct {
        std::int64_t number;
        const char* written;
    } cases[] = {
        {5, "stream<</Type /XObject /Subtype /Form>>\"q\\x20Q\""},
        {6, "stream<</Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 10 20]>>\"d\""},
        // A malformed box reads as none; a malformed matrix as the identity.
        {7, "stream<</Type /XObject /Subtype /Form>>\"\""},
        {8, "stream<</Type /XObject /Subtype /Form /Resources <</Font <</F1 9 0 R>>>> "
            "/Group <</Type /Group /S /Transparency>> "
            "/Ref <</F \"file.pdf\" /Page \"iv\" /ID [\"\\x01\" \"\\x02\"]>> /LastModified \"D:20200101000000\" "
            "/StructParents 4 /OPI <</1.3 <</Type /Foo /F \"a.tif\">>>> /OC 10 0 R /Name /Fm1>>\"\""},
        {11, "stream<</Type /XObject /Subtype /Form /BBox [0 0 100 50] /Matrix [0.5 0 0 0.5 10 10]>>\"\""},
        {13, "stream<</Type /XObject /Subtype /Form /Ref 9 0 R>>\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        std::string written = StreamXObjectImageRoundTrip<Stream_XObject_Form>(*doc, c.number);
        // The date's text is the date class's own.
        if (c.number == 8 && written.find("/LastModified \"D:2020") != std::string::npos) {
            // Swaps the span from LastModified up to the space before StructParents, so the two
            // keys must stay next to each other in the written order. A date that is missing or
            // doesn't begin with D:2020 isn't replaced and fails the comparison.
            const std::size_t at = written.find("/LastModified ");
            const std::size_t end = written.find(" /StructParents");
            written.replace(at, end - at, "/LastModified \"D:20200101000000\"");
        }
        EXPECT_EQ(written, c.written);
    }
    auto seven = Indirect<Stream_XObject_Form>(*doc, 7);
    EXPECT_FALSE(seven->hasBBox);
    EXPECT_EQ(seven->Matrix[0], 1.0);
    EXPECT_EQ(seven->Matrix[3], 1.0);
    auto eight = Indirect<Stream_XObject_Form>(*doc, 8);
    EXPECT_TRUE(eight->Ref->PageLabel.IsSet());
    EXPECT_FALSE(eight->Ref->Page.IsSet());
    EXPECT_TRUE(eight->Ref->FString.IsSet());
    // The first five matrix entries are numbers, but the /x in sixth place discards them all.
    EXPECT_EQ(eight->Matrix[0], 1.0);
    // The group is modelled, as a page's is.
    ASSERT_TRUE(eight->Group.IsSet());
    EXPECT_EQ(eight->Group->S, 1);
}

TEST(FormXObject, Refusals)
{
    auto doc = OpenObjects({
        Strm(5, "/Subtype /Image", ""),
        Strm(6, "/Type /Foo", ""),
        Strm(7, "/Type 5", ""),
    });
    auto image = Indirect<Stream_XObject_Form>(*doc, 5);
    EXPECT_TRUE(RaisesFrame([&] { (void)image->hasBBox; }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::CheckDictionaryNameValue", 0));
    // A wrong name and a value that isn't a name end in the same error, raised by the constructor
    // itself.
    for (int n : {6, 7}) {
        auto form = Indirect<Stream_XObject_Form>(*doc, n);
        EXPECT_TRUE(RaisesFrame([&] { (void)form->hasBBox; }, "Folian::ERR_PDF_SYNTAX", kForm, 0));
    }
    EXPECT_FALSE(SwapablePtr<Stream_XObject_Form>(doc.get(), Ref(5), true).IsSet());
    EXPECT_FALSE(SwapablePtr<Stream_XObject_Form>(doc.get(), Parse("<< >>"), false).IsSet());
}

// F and Page each have two members, one per kind of value, and at most one of a pair is set.
TEST(ReferenceDictionary, PairsTakeOneFormEach)
{
    auto doc = OpenObjects({Obj(5, "<< /Type /Filespec /F (x.pdf) >>"), Obj(6, "7"), Obj(7, "(label)")});
    // The flags stand for F, FString, Page and PageLabel in that order. In the fourth row F leads
    // to the integer 7 and is dropped, while ID stays a reference though its target is a string. A
    // 5 inside the ID array turns to null and keeps its place, but a direct 5 for F vanishes with
    // its key.
    const struct {
        const char* text;
        bool file, fileString, page, label;
        const char* written;
    } cases[] = {
        {"<< /F << /Type /Filespec /F (a.pdf) >> /Page 2 >>", true, false, true, false,
         "<</F <</Type /Filespec /F \"a.pdf\">> /Page 2>>"},
        {"<< /F (a.pdf) /Page (ii) /ID [<01> 5] >>", false, true, false, true,
         "<</F \"a.pdf\" /Page \"ii\" /ID [\"\\x01\" null]>>"},
        {"<< /F 5 0 R /Page 6 0 R >>", true, false, true, false, "<</F 5 0 R /Page 6 0 R>>"},
        {"<< /F 6 0 R /Page 7 0 R /ID 7 0 R >>", false, false, false, true, "<</Page 7 0 R /ID 7 0 R>>"},
        {"<< /F 5 /Page /Two >>", false, false, false, false, "<<>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Dictionary_Reference ref(doc.get(), Parse(c.text));
        EXPECT_EQ(ref.F.IsSet(), c.file);
        EXPECT_EQ(ref.FString.IsSet(), c.fileString);
        EXPECT_EQ(ref.Page.IsSet(), c.page);
        EXPECT_EQ(ref.PageLabel.IsSet(), c.label);
        const COS::ObjectPtr written = ref.SaveSerialize();
        EXPECT_EQ(Dump(written), c.written);
        EXPECT_EQ(Dump(Dictionary_Reference(doc.get(), written).SaveSerialize()), c.written);
    }
}

TEST(ResourceDictionary, WritesItsEntriesBack)
{
    // The document is empty, so 5 0 R leads to no object; the reference has to come back as it
    // was.
    auto doc = OpenObjects({});
    const char* text = "<< /XObject << /Im1 5 0 R >> /ProcSet [/PDF /ImageC] >>";
    const Dictionary_Resource resources(doc.get(), Parse(text));
    EXPECT_EQ(Dump(resources.SaveSerialize()), Dump(Parse(text)));
    EXPECT_TRUE(SwapablePtr<Dictionary_Resource>(doc.get(), Parse("<< >>"), false).IsSet());
    EXPECT_FALSE(SwapablePtr<Dictionary_Resource>(doc.get(), Parse("[1]"), false).IsSet());
}

TEST(PostScriptXObject, KeysAndFactory)
{
    auto doc = OpenObjects({
        Strm(5, "/Subtype /PS /Level1 6 0 R", "ps"),
        Strm(6, "", "l1"),
        Strm(7, "", ""),
        Strm(8, "/Subtype /PS /Level1 5", ""),
        Strm(9, "/Type /XObject", ""),
    });
    SwapablePtr<Stream_XObject_PostScript> ps(doc.get(), Ref(5));
    ASSERT_TRUE(ps.IsSet());
    EXPECT_EQ(Dump(ps->SaveSerialize()), "stream<</Type /XObject /Subtype /PS /Level1 6 0 R>>\"ps\"");
    // Object 7 has no keys at all. A PostScript XObject needs its Subtype, a form doesn't, so the
    // same stream fails here and passes on the next line.
    EXPECT_FALSE(SwapablePtr<Stream_XObject_PostScript>(doc.get(), Ref(7)).IsSet());
    EXPECT_TRUE(SwapablePtr<Stream_XObject_Form>(doc.get(), Ref(7), true).IsSet());
    SwapablePtr<Stream_XObject_PostScript> eight(doc.get(), Ref(8));
    EXPECT_EQ(Dump(eight->SaveSerialize()), "stream<</Type /XObject /Subtype /PS>>\"\"");
    // The factory would turn object 9 away without an error, so the raw object is fetched and
    // handed to the constructor directly to see it raise.
    COS::ObjectPtr nine;
    ASSERT_FALSE(doc->GetCOSObject(*Ref(9), nine).HasErrors());
    EXPECT_TRUE(RaisesFrame([&] { Stream_XObject_PostScript(doc.get(), nine); }, "Folian::ERR_PDF_OBJECT_DAMAGED",
                            "Zorvane::Folian::ADP::CheckDictionaryNameValue", 0));
}

TEST(OPIDictionaries, Keys)
{
    auto doc = OpenObjects({Obj(5, "<< /Type /Filespec /F (x) >>")});
    // Row 2 loses an Inks array and a two-number Size, row 3 a Size under 1.3, and its other keys
    // come back in the class's own order. In row 4 the reference 7 0 R survives with no object 7
    // in the document, while the direct 5 is dropped.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"<< /1.3 << /Version 1.3 >> /2.0 << /Version 2 >> >>", "<</1.3 <</Version 1.3>> /2.0 <</Version 2>>>>"},
        {"<< /2.0 << /Inks [/full] /Size [1 2] /MainImage (m) >> >>", "<</2.0 <</MainImage \"m\">>>>"},
        {"<< /1.3 << /F 5 0 R /CropRect [0 0 1 1] /Tint 0.5 /Overprint true /Transparency false /ColorType /Spot "
         "/Comments (c) /ID (i) /Size [1 1] >> >>",
         "<</1.3 <</F 5 0 R /ID \"i\" /Comments \"c\" /CropRect [0 0 1 1] /ColorType /Spot /Tint 0.5 /Overprint true "
         "/Transparency false>>>>"},
        {"<< /1.3 7 0 R /2.0 5 >>", "<</1.3 7 0 R>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Dictionary_OPI_Version opi(doc.get(), Parse(c.text));
        const COS::ObjectPtr written = opi.SaveSerialize();
        EXPECT_EQ(Dump(written), c.written);
        EXPECT_EQ(Dump(Dictionary_OPI_Version(doc.get(), written).SaveSerialize()), c.written);
    }
    EXPECT_FALSE(SwapablePtr<Dictionary_OPI_Version>(doc.get(), Parse("[1]")).IsSet());
}

} // namespace
} // namespace Zorvane::Folian::ADP
