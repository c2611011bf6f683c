/*
 * Checks how a font descriptor and its font program stream are read from COS objects and written
 * back. The tests parse short dictionary texts, directly or as numbered objects of a document
 * built by OpenWith, construct the ADP object and compare its members, its dump, or the error code
 * and function seen by RaisesFrame. Some bad entries raise during construction and others only
 * leave their member empty. A fault behind a reference can stay hidden until the handle is
 * followed, so construction and access are tested apart.
 */
#include "folian/adp/fonts/Dictionary_FontDescriptor.h"

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/fonts/Dictionary_Font.h"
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

TEST(FontDescriptor, ChecksTable)
{
    const struct {
        const char* entries;
        const char* code;
        // Tells rows with the same code apart: a wrong Type and a string as FontName both give
        // ERR_PDF_SYNTAX, but from different checks.
        const char* function;
    } cases[] = {
        {"/Flags /x", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetIntegerT"},
        {"/Flags 4294967296", "Folian::ERR_OUT_OF_RANGE", "Zorvane::Folian::ADP::GetIntegerT"},
        {"/Flags -1", "Folian::ERR_OUT_OF_RANGE", "Zorvane::Folian::ADP::GetIntegerT"},
        {"/Type /Font /Flags 4", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::CheckDictionaryNameValue"},
        {"/FontName (F) /Flags 4", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetName"},
        {"/Flags 4 /CharSet /a", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetString"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        const std::string text = std::string("<< ") + c.entries + " >>";
        // The descriptor is built inside the lambda because the constructor itself must raise. No
        // row holds a reference, so a null document is enough.
        EXPECT_TRUE(RaisesFrame([&] { Dictionary_FontDescriptor(nullptr, Parse(text)); }, c.code, c.function, 0));
    }
}

TEST(FontDescriptor, ValuesKeptAsRead)
{
    // Object 3 is a proper font program, 4 a descriptor for FD to refer to, and 5 a plain
    // dictionary, the wrong kind for a FontFile.
    auto d = OpenWith({{3, "stream{/Subtype /Type1C /Length1 3.7}:font program"},
                       {4, "<< /Type /FontDescriptor /FontName /Ext /Flags 4 >>"},
                       {5, "<< /Length1 1 >>"}});
    const Dictionary_FontDescriptor descriptor(
        d.get(), Parse("<< /Flags 32.9 /FontStretch /Whatever /FontWeight 12345 /FontBBox /None /CharSet () "
                       "/FontFile2 << /Length1 1 >> /FontFile3 3 0 R /Style << /Panose <00> >> /Lang /ja "
                       "/FD << /Ext 4 0 R /Bad 5 >> /Private 7 >>"));
    // The fraction is cut off, not rounded: 32.9 gives 32.
    EXPECT_EQ(descriptor.Flags, 32u);
    EXPECT_EQ(descriptor.FontStretch->value, "Whatever");
    EXPECT_EQ(descriptor.FontWeight->value.integer, 12345);
    EXPECT_FALSE(descriptor.FontBBox.IsSet());
    EXPECT_FALSE(descriptor.FontFile2.IsSet());
    ASSERT_TRUE(descriptor.FontFile3.IsSet());
    EXPECT_EQ(descriptor.FontFile3->data, "font program");
    // Length1 is cut from 3.7 to 3 and is not matched against the data, which is 12 bytes long.
    EXPECT_EQ(descriptor.FontFile3->Length1->value, 3);
    EXPECT_EQ(descriptor.FontFile3->Subtype->value, "Type1C");
    // Built with a count because a plain "\0" literal would end at its first byte and give an
    // empty string.
    EXPECT_EQ(descriptor.Style->Panose->bytes, std::string(1, '\0'));
    ASSERT_TRUE(descriptor.FD.IsSet());
    // Bad holds a number, not a descriptor, so it is left out of the map without failing the rest.
    EXPECT_EQ(descriptor.FD->entries.size(), 1u);
    EXPECT_EQ(descriptor.FD->entries.count("Ext"), 1u);
    // Type and FontName are written although the source had neither, while Private and the
    // unusable FontBBox and FontFile2 are gone.
    EXPECT_EQ(Dump(*descriptor.SaveSerialize()),
              "<</Type /FontDescriptor /FontName / /FontStretch /Whatever /FontWeight 12345 /Flags 32 "
              "/FontFile3 3 0 R /Style <</Panose \"\\x00\">> /Lang /ja /FD <</Ext 4 0 R>>>>");
    const Dictionary_FontDescriptor again(d.get(), descriptor.SaveSerialize());
    EXPECT_EQ(Dump(*again.SaveSerialize()), Dump(*descriptor.SaveSerialize()));

    // The largest value that fits; one more is the out of range row in ChecksTable.
    EXPECT_EQ(Dictionary_FontDescriptor(nullptr, Parse("<< /Flags 4294967295 >>")).Flags, 4294967295u);
    // Without Flags: 0, the rest read on.
    const Dictionary_FontDescriptor noFlags(nullptr, Parse("<< /FontName /F /Ascent 700 >>"));
    EXPECT_EQ(noFlags.Flags, 0u);
    EXPECT_EQ(noFlags.FontName, "F");
    EXPECT_EQ(noFlags.Ascent->value.integer, 700);
    // The rectangle's factory takes only four-element arrays, so a short box
    // leaves the member empty instead of failing the descriptor.
    EXPECT_FALSE(Dictionary_FontDescriptor(nullptr, Parse("<< /Flags 4 /FontBBox [0 0 1000] >>")).FontBBox.IsSet());
    // The corners are put in order on reading, so llx is the smaller x, 1 and not 9.
    const Dictionary_FontDescriptor swapped(nullptr, Parse("<< /Flags 4 /FontBBox [9 9 1 1] >>"));
    EXPECT_EQ(swapped.FontBBox->llx.value.integer, 1);
    EXPECT_FALSE(SwapablePtr<Dictionary_FontDescriptor_CIDFonts_Style>(d.get(), Parse("/Foo")).IsSet());
    // A dictionary under FontFile gives no handle; a reference to one fails when reached.
    const Dictionary_FontDescriptor late(d.get(), Parse("<< /Flags 4 /FontFile 5 0 R >>"));
    // Only the access is inside the lambda: a raise from the constructor above would escape and
    // fail the test.
    EXPECT_TRUE(RaisesFrame([&] { late.FontFile->data.size(); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::StreamBase::StreamBase", 0));
}

TEST(FontDescriptor, FactoryAcceptsDirectOnlyWithType)
{
    auto d = OpenWith({{3, "<< /FontName /F /Flags 4 >>"}, {4, "<< /Type /Font /Flags 4 >>"}});
    // The font's descriptor: a direct one needs Type, a referenced one does not.
    EXPECT_FALSE(Dictionary_Font(d.get(), Parse("<< /Subtype /Type1 /FontDescriptor << /Flags 4 >> >>"))
                     .FontDescriptor.IsSet());
    const Dictionary_Font font(d.get(), Parse("<< /Subtype /Type1 /FontDescriptor 3 0 R >>"));
    EXPECT_EQ(font.FontDescriptor->FontName, "F");
    EXPECT_FALSE(SwapablePtr<Dictionary_FontDescriptor>(d.get(), Parse("<< /Type /Font /Flags 4 >>")).IsSet());
    // Making the handle does not raise. The first use of the arrow builds the descriptor from
    // object 4, and its Type check fails there.
    SwapablePtr<Dictionary_FontDescriptor> wrong(d.get(), Ref(4));
    EXPECT_TRUE(RaisesFrame([&] { wrong->Flags; }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::CheckDictionaryNameValue", 0));
}

TEST(FontFile, KeysKeptAndWritten)
{
    auto d = OpenWith({{3, "stream:program"}, {4, "stream{/Length1 /Foo /Subtype /Anything /Length2 5}:program"}});
    const Stream_FontFile bare(d.get(), d->GetCOSObject(COS::ObjID(3, 0)));
    EXPECT_FALSE(bare.Length1.IsSet() || bare.Length2.IsSet() || bare.Length3.IsSet() || bare.Subtype.IsSet() ||
                 bare.Metadata.IsSet());
    const COS::ObjectPtr plain = bare.SaveSerialize();
    EXPECT_EQ(plain->Text, "program");
    // Keys missing from the source are not invented on writing.
    EXPECT_EQ(plain->Entries.Count(), 0u);
    const Stream_FontFile full(d.get(), d->GetCOSObject(COS::ObjID(4, 0)));
    // A name where a number belongs reads as if the key were absent, and the stream's other keys
    // are still read.
    EXPECT_FALSE(full.Length1.IsSet());
    EXPECT_EQ(full.Subtype->value, "Anything");
    const COS::ObjectPtr written = full.SaveSerialize();
    EXPECT_EQ(Dump(*written->Entries.Get("Subtype")), "/Anything");
    EXPECT_EQ(Dump(*written->Entries.Get("Length2")), "5");
}

} // namespace
} // namespace Zorvane::Folian::ADP
