/*
 * Runs JPXDecode over small images compressed once for the whole suite and checks both things it
 * changes: the sample bytes and the stream dictionary. Each test builds a fresh dictionary, copies
 * a shared codestream into a local string, since decoding overwrites its input, and then reads the
 * entries back. Some tests wrap a codestream as a JP2 to add a colour profile or an opacity
 * channel, and pass a fake document that records the objects the decoder creates. Failures are
 * matched by error code, function and source line, together with the rule that data and dictionary
 * stay as they were.
 */
#include "folian/filters/JPXFilter.h"

#include <gtest/gtest.h>

#include <memory>

#include "folian/cos/Object.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/testing/FakeDocument.h"
#include "folian/filters/testing/JpxFixtures.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

constexpr const char* kJPXDecode = "Zorvane::Folian::COS::Filter::JPXDecode";

// The cast names the constructor's argument type outright, because Object can also be built from a
// bool and std::int64_t is not long long on every platform.
ObjectPtr Number(std::int64_t value) { return std::make_shared<Object>(static_cast<long long>(value)); }

// Sets no "ColorSpace", "BitsPerComponent" or "SMask", so when a test finds one of these
// afterwards, either the test or the decoder put it there.
Object ImageStream(int width, int height)
{
    Object stream(ObjectKind::Stream);
    stream.Entries.Set("Type", MakeNameObject("XObject"));
    stream.Entries.Set("Subtype", MakeNameObject("Image"));
    stream.Entries.Set("Width", Number(width));
    stream.Entries.Set("Height", Number(height));
    stream.Entries.Set("Filter", MakeNameObject("JPXDecode"));
    return stream;
}

// A missing entry or one of another kind gives a text that matches no expected name, so the
// comparison fails with a readable message instead of dereferencing null.
std::string NameOf(const ObjectPtr& object) { return object && object->IsName() ? object->Text : "<not a name>"; }

// The fallback -12345 is not expected by any test here, so an absent or non-numeric entry shows up
// as a failed comparison.
std::int64_t IntOf(const ObjectPtr& object) { return object && object->IsNumber() ? object->ToInt() : -12345; }

// The codestreams are static because compression runs once per suite; tests must treat them as
// read-only and decode a copy, or later tests would start from already decoded samples.
class JPXFilterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        rgb_ = CompressJpx("filter-rgb", 2, 1, PnmText(2, 1, 3, 255, std::string("\x10\x20\x30\x40\x50\x60", 6)),
                           ".ppm", "", ".j2k");
        rgbaCodestream_ =
            CompressJpx("filter-rgba", 5, 3, PnmText(5, 3, 4, 255, Pattern(5, 3, 4, 255, 6)), ".pam", "", ".j2k");
        twoChannels_ =
            CompressJpx("filter-two", 4, 4, PnmText(4, 4, 2, 255, Pattern(4, 4, 2, 255, 1)), ".pam", "", ".j2k");
    }

    static std::string rgb_;
    static std::string rgbaCodestream_;
    static std::string twoChannels_;
};

std::string JPXFilterTest::rgb_;
std::string JPXFilterTest::rgbaCodestream_;
std::string JPXFilterTest::twoChannels_;

TEST_F(JPXFilterTest, SamplesAndTheCodestreamsColourSpaceAndDepth)
{
    ASSERT_FALSE(rgb_.empty());
    Object stream = ImageStream(2, 1);
    // Starts at 16 so that the 8 found below proves the entry was overwritten and not merely left
    // in place.
    stream.Entries.Set("BitsPerComponent", Number(16));
    std::string data = rgb_;
    JPXDecode(data, stream, nullptr);
    EXPECT_EQ(data, std::string("\x10\x20\x30\x40\x50\x60", 6));
    EXPECT_EQ(NameOf(stream.Entries.Get("ColorSpace")), "DeviceRGB");
    EXPECT_EQ(IntOf(stream.Entries.Get("BitsPerComponent")), 8);
    EXPECT_TRUE(stream.Entries.Get("Filter")) << "the chain, not the filter, removes the filter entries";
}

TEST_F(JPXFilterTest, ColourSpaceOfTheDictionaryStays)
{
    Object stream = ImageStream(2, 1);
    // Differs from the "DeviceRGB" that the same codestream yields without this entry, so a
    // replaced colour space would be noticed.
    stream.Entries.Set("ColorSpace", MakeNameObject("CalRGB"));
    std::string data = rgb_;
    JPXDecode(data, stream, nullptr);
    EXPECT_EQ(NameOf(stream.Entries.Get("ColorSpace")), "CalRGB");
    EXPECT_EQ(IntOf(stream.Entries.Get("BitsPerComponent")), 8);
}

TEST_F(JPXFilterTest, ImageMaskLeavesTheDictionaryAlone)
{
    Object stream = ImageStream(2, 1);
    // Uses the short key; the table of dictionary errors below covers the long one.
    stream.Entries.Set("IM", std::make_shared<Object>(true));
    const Object before = stream;
    std::string data = rgb_;
    JPXDecode(data, stream, nullptr);
    // The samples are still decoded for a mask: 2 x 1 pixels of 3 components make 6 bytes. Only
    // the dictionary is exempt from changes.
    EXPECT_EQ(data.size(), 6u);
    EXPECT_TRUE(stream == before);
}

TEST_F(JPXFilterTest, DictionaryErrorsComeBeforeDecoding)
{
    struct Case {
        const char* name;
        const char* key;
        ObjectPtr value; // empty: the key is removed
        const char* code;
        // Line of the raise inside JPXDecode. It tells apart checks that share an error code, such
        // as 907 for a missing "Width" and 923 for a zero one, so these numbers must follow when
        // code above those raises moves.
        int line;
    };
    const Case cases[] = {
        {"no Width", "Width", nullptr, "Folian::ERR_IMG_UNRECOGNIZED_FORMAT", 907},
        {"Width a name", "Width", MakeNameObject("Two"), "Folian::ERR_PDF_SYNTAX", 915},
        {"Width 0", "Width", Number(0), "Folian::ERR_IMG_UNRECOGNIZED_FORMAT", 923},
        {"no Height", "Height", nullptr, "Folian::ERR_IMG_UNRECOGNIZED_FORMAT", 934},
        {"Height a string", "Height", MakeStringObject("1"), "Folian::ERR_PDF_SYNTAX", 942},
        {"Height -3", "Height", Number(-3), "Folian::ERR_IMG_UNRECOGNIZED_FORMAT", 950},
        {"ImageMask a number", "ImageMask", Number(1), "Folian::ERR_PDF_SYNTAX", 967},
        {"SMaskInData a name", "SMaskInData", MakeNameObject("One"), "Folian::ERR_NOT_IMPLEMENTED", 998},
        {"SMaskInData 3", "SMaskInData", Number(3), "Folian::ERR_IMG_UNRECOGNIZED_FORMAT", 1005},
        {"SMaskInData -1", "SMaskInData", Number(-1), "Folian::ERR_IMG_UNRECOGNIZED_FORMAT", 1005},
        {"Width 3 for a 2 wide image", "Width", Number(3), "Folian::ERR_PDF_OBJECT_DAMAGED", 1030},
        {"Height 2 for a 1 high image", "Height", Number(2), "Folian::ERR_PDF_OBJECT_DAMAGED", 1035},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object stream = ImageStream(2, 1);
        stream.Entries.Set(c.key, c.value);
        const Object before = stream;
        std::string data = rgb_;
        EXPECT_TRUE(RaisesFrame([&] { JPXDecode(data, stream, nullptr); }, c.code, kJPXDecode, c.line));
        EXPECT_EQ(data, rgb_);
        EXPECT_TRUE(stream == before);
    }
    Object stream = ImageStream(2, 1);
    stream.Entries.Set("SMaskInData", Number(1));
    stream.Entries.Set("SMask", MakeReference({7, 0}));
    std::string data = rgb_;
    EXPECT_TRUE(
        RaisesFrame([&] { JPXDecode(data, stream, nullptr); }, "Folian::ERR_PDF_OBJECT_DAMAGED", kJPXDecode, 1013));
}

TEST_F(JPXFilterTest, EntriesAreResolvedThroughTheDocument)
{
    FakeSource source;
    source.Put({5, 0}, Number(2));
    Object stream = ImageStream(2, 1);
    // "Width" stays a reference after the successful decode; the second call below depends on
    // that, as a direct 2 in its place would need no document and raise nothing.
    stream.Entries.Set("Width", MakeReference({5, 0}));
    std::string data = rgb_;
    JPXDecode(data, stream, &source);
    EXPECT_EQ(data.size(), 6u);
    // Without a document a reference cannot be followed.
    data = rgb_;
    EXPECT_TRUE(RaisesFrame([&] { JPXDecode(data, stream, nullptr); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::COS::Filter::DocPtr::operator ->", 36));
}

// Two components match none of the device spaces, which have one, three or four, so without a
// "ColorSpace" entry the decoder has nothing to write and raises.
TEST_F(JPXFilterTest, ColourSpaceWithoutAName)
{
    ASSERT_FALSE(twoChannels_.empty());
    Object stream = ImageStream(4, 4);
    std::string data = twoChannels_;
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { JPXDecode(data, stream, nullptr); }, "Folian::ERR_IMG_UNRECOGNIZED_FORMAT",
                            "Zorvane::Folian::COS::Filter::JpxStream::GetColorSpace", 539, &raised));
    EXPECT_TRUE(raised.back().Data1 == u"0");
    EXPECT_EQ(data, twoChannels_);
    // The failed call left stream and data unchanged, so both are used again. With a colour space
    // present none has to be derived, and the two channels come out as 4 x 4 x 2 = 32 bytes.
    stream.Entries.Set("ColorSpace", MakeNameObject("Lab"));
    JPXDecode(data, stream, nullptr);
    EXPECT_EQ(data.size(), 4u * 4u * 2u);
}

TEST_F(JPXFilterTest, ProfileBecomesAnICCBasedSpace)
{
    std::string profile;
    for (const char* path :
         {"/usr/share/color/icc/ghostscript/default_rgb.icc", "/usr/share/color/icc/ghostscript/srgb.icc"}) {
        // The first readable profile wins; if neither path can be read, the assertion below stops
        // the test.
        if (ReadFileBytes(path, profile))
            break;
    }
    // libgs-common, from scripts/install-deps, brings the profiles.
    ASSERT_FALSE(profile.empty()) << "no RGB profile: is libgs-common installed (scripts/install-deps)?";
    // The explicit length 3 keeps the two zero bytes; taken as a C string the prefix would end
    // after its first byte and the profile would start at the wrong place.
    const std::string jp2 = WrapJp2(rgb_, 2, 1, 3, MakeBox("colr", std::string("\x02\x00\x00", 3) + profile), "");

    FakeDocument document;
    Object stream = ImageStream(2, 1);
    std::string data = jp2;
    JPXDecode(data, stream, &document);
    const ObjectPtr space = stream.Entries.Get("ColorSpace");
    // Must be an assertion, not an expectation: the lines below index the array and would run past
    // its end if it were shorter.
    ASSERT_TRUE(space && space->IsArray() && space->Elements.Size() == 2);
    EXPECT_EQ(NameOf(space->Elements[0]), "ICCBased");
    ASSERT_TRUE(space->Elements[1]->IsReference());
    // Only the profile may be added to the document; an RGB image without opacity has no mask to
    // store.
    ASSERT_EQ(document.Added().size(), 1u);
    const ObjectPtr icc = document.GetIndirectObject(space->Elements[1]->ID);
    ASSERT_TRUE(icc->IsStream());
    EXPECT_EQ(IntOf(icc->Entries.Get("N")), 3);
    EXPECT_EQ(NameOf(icc->Entries.Get("Alternate")), "DeviceRGB");
    EXPECT_TRUE(icc->Text == profile);

    // Nowhere to keep the profile: the device space of three components.
    Object plain = ImageStream(2, 1);
    // The earlier decode replaced data with samples, so the JP2 has to be copied in again.
    data = jp2;
    JPXDecode(data, plain, nullptr);
    EXPECT_EQ(NameOf(plain.Entries.Get("ColorSpace")), "DeviceRGB");
}

TEST_F(JPXFilterTest, OpacityBecomesASoftMask)
{
    ASSERT_FALSE(rgbaCodestream_.empty());
    struct Case {
        const char* name;
        std::uint16_t type;
        int smaskInData;
        // Whether JPXDecode gets a document; without one there is nowhere to store a new mask
        // image, so the opacity is dropped.
        bool document;
        bool mask;
    };
    const Case cases[] = {
        {"SMaskInData 1", 1, 1, true, true},
        {"SMaskInData 2, premultiplied", 2, 2, true, true},
        {"SMaskInData 0 ignores the opacity", 1, 0, true, false},
        {"no document to keep the mask", 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jp2 = WrapJp2(rgbaCodestream_, 5, 3, 4, EnumeratedColr(16), OpacityCdef(c.type));
        FakeDocument document;
        Object stream = ImageStream(5, 3);
        // A zero is not written, so that row exercises a dictionary without the entry, which has
        // to behave as 0.
        if (c.smaskInData)
            stream.Entries.Set("SMaskInData", Number(c.smaskInData));
        std::string data = jp2;
        JPXDecode(data, stream, c.document ? &document : nullptr);
        // Three bytes for each of 15 pixels give 45; with the opacity left in there would be 60.
        EXPECT_EQ(data.size(), 5u * 3u * 3u) << "opacity is never among the colour samples";
        EXPECT_EQ(NameOf(stream.Entries.Get("ColorSpace")), "DeviceRGB");
        const ObjectPtr smask = stream.Entries.Get("SMask");
        if (!c.mask) {
            EXPECT_FALSE(smask);
            continue;
        }
        ASSERT_TRUE(smask && smask->IsReference());
        // The entry has to go once "SMask" is written, because the two together are refused as
        // damaged when the dictionary is decoded again.
        EXPECT_FALSE(stream.Entries.Get("SMaskInData"));
        const ObjectPtr mask = document.GetIndirectObject(smask->ID);
        ASSERT_TRUE(mask->IsStream());
        EXPECT_EQ(NameOf(mask->Entries.Get("Subtype")), "Image");
        EXPECT_EQ(IntOf(mask->Entries.Get("Width")), 5);
        EXPECT_EQ(IntOf(mask->Entries.Get("Height")), 3);
        EXPECT_EQ(NameOf(mask->Entries.Get("ColorSpace")), "DeviceGray");
        EXPECT_EQ(IntOf(mask->Entries.Get("BitsPerComponent")), 8);
        EXPECT_EQ(mask->Text.size(), 15u);
        const ObjectPtr matte = mask->Entries.Get("Matte");
        // Holds in both directions: "Matte" must be present for type 2, the premultiplied case,
        // and absent for type 1.
        EXPECT_EQ(matte != nullptr, c.type == 2);
        // The opacity samples are those of the fourth channel.
        const std::string samples = Pattern(5, 3, 4, 255, 6);
        for (std::size_t i = 0; i < 15; ++i)
            EXPECT_EQ(mask->Text[i], samples[i * 4 + 3]) << i;
    }
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
