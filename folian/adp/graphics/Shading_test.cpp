/*
 * Checks which shadings are read, what they write and which are refused. Shadings() opens a
 * document with the functions, colour space and mesh streams that the cases refer to; shadings of
 * types 1 to 3 are parsed from text, while meshes must come from the document because they are
 * streams. Accepted forms mostly go through ShadingWritten, which tests the written text and a
 * second reading together. Refused ones are built inside RaisesFrame, which also checks that the
 * error comes from the Shading constructor.
 */
#include "folian/adp/graphics/Shading.h"

#include <gtest/gtest.h>

#include "folian/adp/graphics/Dictionary_Pattern_Type2.h"
#include "folian/adp/graphics/Stream_Pattern_Type1.h"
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

constexpr const char* kShadingCtor = "Zorvane::Folian::ADP::Shading::Shading";
// Entries that satisfy types 4, 6 and 7. The three Decode pairs fit x, y and one gray component;
// the constructor asks only for an even count, so the RGB fixtures can share them.
constexpr const char* kMesh = "/BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1 0 1 0 1] ";

// Objects 5 and 6 are a function and an array that lists it three times, 7 is a colour space, and
// 10, 11, 14 and 15 are valid meshes. Objects 12 and 13 have usable entries but the wrong object
// kind. Numbers 98 and 99 stay undefined for the dangling references.
std::unique_ptr<Document> Shadings()
{
    return OpenObjects({
        Obj(5, "<< /FunctionType 2 /Domain [0 1] /N 1 >>"),
        Obj(6, "[5 0 R 5 0 R 5 0 R]"),
        Obj(7, "/DeviceRGB"),
        Strm(10, std::string("/ShadingType 4 /ColorSpace /DeviceGray ") + kMesh, "\x01\x02\x03\x04"),
        Strm(11, "/ShadingType 5 /ColorSpace /DeviceGray /BitsPerCoordinate 16 /BitsPerComponent 8 "
                 "/VerticesPerRow 2 /Decode [0 1 0 1 0 1] /Function 5 0 R",
             "mesh"),
        Strm(12, "/ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 1] /Function 5 0 R", ""),
        Obj(13, "<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                "/BitsPerFlag 8 /Decode [0 1 0 1 0 1] >>"),
        Strm(14, std::string("/ShadingType 6 /ColorSpace /DeviceRGB ") + kMesh, "patch"),
        Strm(15, std::string("/ShadingType 7 /ColorSpace 7 0 R ") + kMesh, ""),
    });
}

// What a shading writes, and that the written form reads to the same.
std::string ShadingWritten(Document& doc, const COS::ObjectPtr& object)
{
    return Testing::WrittenForm<Shading>(doc, object);
}

TEST(Shading, WrittenForms)
{
    auto doc = Shadings();
    // Besides the rules noted between the rows, a BBox of [1 1 0 0] comes out with its corners in
    // order as [0 0 1 1], a type 1 Domain of five numbers falls back to the default, and an Extend
    // with a single boolean counts as none. In each expected text Function precedes Coords for
    // types 2 and 3, whatever the order in the source.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        // Function-based: default Domain and identity Matrix left out, AntiAlias always written.
        {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [1 0 0 1 0 0] /Function 5 0 R >>",
         "<</ShadingType 1 /ColorSpace /DeviceRGB /AntiAlias false /Function 5 0 R>>"},
        {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 2 0 1 5] /Function 5 0 R >>",
         "<</ShadingType 1 /ColorSpace /DeviceRGB /AntiAlias false /Function 5 0 R>>"},
        {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 2 0 1] /Matrix [2 0 0 2 1 1] /Function 5 0 R >>",
         "<</ShadingType 1 /ColorSpace /DeviceRGB /AntiAlias false /Domain [0 2 0 1] /Matrix [2 0 0 2 1 1] "
         "/Function 5 0 R>>"},
        // A malformed matrix is the identity.
        {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [2 0 0 2 1] /Function 5 0 R >>",
         "<</ShadingType 1 /ColorSpace /DeviceRGB /AntiAlias false /Function 5 0 R>>"},
        {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [2 0 /x 2 1 1] /Function 5 0 R >>",
         "<</ShadingType 1 /ColorSpace /DeviceRGB /AntiAlias false /Function 5 0 R>>"},
        {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 1] /Domain [0 1] /Function 5 0 R >>",
         "<</ShadingType 2 /ColorSpace /DeviceGray /AntiAlias false /Function 5 0 R /Coords [0 0 1 1]>>"},
        {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 1] /Domain [0 2] /Function 5 0 R "
         "/Extend [false true] /AntiAlias true /Background [0.5] /BBox [1 1 0 0] >>",
         "<</ShadingType 2 /ColorSpace /DeviceGray /Background [0.5] /BBox [0 0 1 1] /AntiAlias true "
         "/Function 5 0 R /Coords [0 0 1 1] /Domain [0 2] /Extend [false true]>>"},
        {"<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 0 1 1 1] /Function 6 0 R /Extend [true] >>",
         "<</ShadingType 3 /ColorSpace /DeviceGray /AntiAlias false /Function 6 0 R /Coords [0 0 0 1 1 1]>>"},
        // Extend keeps what was read before a non-boolean.
        {"<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 0 1 1 1] /Extend [true 1] "
         "/Function [<< /FunctionType 2 /Domain [0 1] /N 2 >>] >>",
         "<</ShadingType 3 /ColorSpace /DeviceGray /AntiAlias false /Function [<</FunctionType 2 /Domain [0 1] "
         "/N 2>>] /Coords [0 0 0 1 1 1] /Extend [true false]>>"},
        // Required entries that made no member go back as read.
        {"<< /ShadingType 2 /ColorSpace 99 0 R /Coords [0 0 1 1] /Function 98 0 R >>",
         "<</ShadingType 2 /ColorSpace 99 0 R /AntiAlias false /Function 98 0 R /Coords [0 0 1 1]>>"},
        {"<< /ShadingType 2 /ColorSpace 3 /Coords [0 0 1 1] /Function /Identity >>",
         "<</ShadingType 2 /ColorSpace 3 /AntiAlias false /Function /Identity /Coords [0 0 1 1]>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // An exception is turned into a failure of its own row, so the remaining rows are still
        // compared.
        try {
            EXPECT_EQ(ShadingWritten(*doc, Parse(c.text)), c.written);
        } catch (const Quelm::Errors& errors) {
            ADD_FAILURE() << errors.back().Code << " from " << errors.back().Function << ":" << errors.back().Line;
        }
    }
}

TEST(Shading, MeshStreams)
{
    auto doc = Shadings();
    // Target hands over the stream itself and not a reference, as the constructor needs the object
    // whose kind it tests. This mesh has no Function, and none may appear in the output.
    EXPECT_EQ(ShadingWritten(*doc, Target(*doc, 10)),
              "stream<</ShadingType 4 /ColorSpace /DeviceGray /AntiAlias false /BitsPerCoordinate 8 "
              "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1 0 1 0 1]>>\"\\x01\\x02\\x03\\x04\"");
    // A lattice writes VerticesPerRow where the other meshes write BitsPerFlag, and its Function
    // comes after Decode.
    EXPECT_EQ(ShadingWritten(*doc, Target(*doc, 11)),
              "stream<</ShadingType 5 /ColorSpace /DeviceGray /AntiAlias false /BitsPerCoordinate 16 "
              "/BitsPerComponent 8 /VerticesPerRow 2 /Decode [0 1 0 1 0 1] /Function 5 0 R>>\"mesh\"");
    SwapablePtr<Shading> patch(doc.get(), Ref(14), true);
    EXPECT_EQ(patch->ShadingType, 6);
    // The stream's bytes are held by the shading as they are after decoding.
    EXPECT_EQ(patch->data, "patch");
    EXPECT_EQ(patch->kind, CommonProperties::Kind::Bulky);
    EXPECT_EQ(patch->BitsPerFlag, 8);
    SwapablePtr<Shading> tensor(doc.get(), Ref(15), true);
    EXPECT_EQ(tensor->ShadingType, 7);
    ASSERT_TRUE(tensor->ColorSpace.IsSet());
    // Object 7 is the name /DeviceRGB. The colour space is found through the reference, yet the
    // member still counts as indirect, so it can be written as 7 0 R.
    EXPECT_TRUE(tensor->ColorSpace.IsIndirect());
}

// A reference is looked at once: only the member of its kind is set.
TEST(Shading, FunctionMemberByKind)
{
    auto doc = Shadings();
    // Builds axial shadings that differ in their Function entry alone, so a change in the members
    // can only come from that entry.
    const auto read = [&](const char* function) {
        return Shading(doc.get(), Parse(std::string("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 1] "
                                                    "/Function ") +
                                        function + " >>"));
    };
    // Object 5 is a dictionary, so the single function is set and the array is left alone.
    const Shading one = read("5 0 R");
    EXPECT_TRUE(one.Function.IsSet());
    EXPECT_FALSE(one.FunctionArray.IsSet());
    EXPECT_EQ(one.Function->FunctionType, 2);
    const Shading array = read("6 0 R");
    EXPECT_FALSE(array.Function.IsSet());
    ASSERT_TRUE(array.FunctionArray.IsSet());
    // Three references to one object are three items; they are not merged.
    EXPECT_EQ(array.FunctionArray->items.size(), 3u);
    // A dangling reference is no error here. Both members stay unset, and the entry survives only
    // in its kept form, which WrittenForms checks with 98 0 R.
    const Shading missing = read("99 0 R");
    EXPECT_FALSE(missing.Function.IsSet());
    EXPECT_FALSE(missing.FunctionArray.IsSet());
}

TEST(Shading, Failures)
{
    auto doc = Shadings();
    // Each text fails on one rule: the range of the type, a missing required entry, a Coords count
    // that belongs to the other type, or the object kind. The type 4 row is refused for being a
    // dictionary, before its Decode is looked at, and the array in the last row fails before any
    // entry is read.
    const char* failing[] = {
        "<< /ShadingType 0 /ColorSpace /DeviceGray >>",
        "<< /ShadingType 8 /ColorSpace /DeviceGray >>",
        "<< /ColorSpace /DeviceGray >>",
        "<< /ShadingType 2 /Coords [0 0 1 1] /Function 5 0 R >>",
        "<< /ShadingType 1 /ColorSpace /DeviceRGB >>",
        "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 1] >>",
        "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 1 2 2] /Function 5 0 R >>",
        "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 1 1] /Function 5 0 R >>",
        "<< /ShadingType 2 /ColorSpace /DeviceGray /Function 5 0 R >>",
        "<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
        "/Decode [0 1] >>",
        "[1 2]",
    };
    for (const char* text : failing)
        EXPECT_TRUE(RaisesFrame([&] { Shading(doc.get(), Parse(text)); }, "Folian::ERR_PDF_SYNTAX", kShadingCtor, 0))
            << text;
    // Axial as a stream, mesh as a dictionary.
    EXPECT_TRUE(RaisesFrame([&] { Shading(doc.get(), Target(*doc, 12)); }, "Folian::ERR_PDF_SYNTAX", kShadingCtor, 0));
    // Object 13 has the same entries as the accepted stream 10, so the object kind is the only
    // thing that can be refused.
    EXPECT_TRUE(RaisesFrame([&] { Shading(doc.get(), Target(*doc, 13)); }, "Folian::ERR_PDF_SYNTAX", kShadingCtor, 0));
}

// The allowed bit depths differ by entry.
TEST(Shading, MeshEntrySets)
{
    // The value 24 shows the difference: it is accepted as BitsPerCoordinate and refused as
    // BitsPerComponent. BitsPerFlag takes 2, 4 or 8, so 6 fails, and a Decode of five numbers
    // fails for its odd count.
    const struct {
        const char* entries;
        bool accepted;
    } cases[] = {
        {"/BitsPerCoordinate 24 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1]", true},
        {"/BitsPerCoordinate 32 /BitsPerComponent 16 /BitsPerFlag 2 /Decode [0 1]", true},
        {"/BitsPerCoordinate 8 /BitsPerComponent 24 /BitsPerFlag 8 /Decode [0 1]", false},
        {"/BitsPerCoordinate 3 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1]", false},
        {"/BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 6 /Decode [0 1]", false},
        {"/BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 1]", false},
        {"/BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 4 /Decode [0 1 0 1 0]", false},
        {"/BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 4", false},
        // An empty Decode passes and goes out again, so that it reads back.
        {"/BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 4 /Decode []", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        // Each row needs a document of its own because its entries are part of the stream object.
        // The single data byte is enough, as the constructor does not compare the data with the
        // bit counts.
        auto doc = OpenObjects({Strm(5, std::string("/ShadingType 4 /ColorSpace /DeviceGray ") + c.entries, "x")});
        const COS::ObjectPtr object = Target(*doc, 5);
        // Accepted rows are also written and read again, so an entry that reads but is lost in
        // writing is noticed here.
        if (c.accepted)
            EXPECT_NO_THROW(ShadingWritten(*doc, object));
        else
            EXPECT_TRUE(RaisesFrame([&] { Shading(doc.get(), object); }, "Folian::ERR_PDF_SYNTAX", kShadingCtor, 0));
    }
    // Tests the lower limit of VerticesPerRow: 1 is refused and 2 is the smallest count that
    // passes.
    const struct {
        const char* vertices;
        bool accepted;
    } lattice[] = {{"1", false}, {"2", true}, {"", false}};
    for (const auto& c : lattice) {
        // The mesh has no BitsPerFlag, which type 5 does not ask for. VerticesPerRow is added only
        // if the row's text has characters, so the entry can also be tested as missing.
        auto doc = OpenObjects({Strm(5,
                                     std::string("/ShadingType 5 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                                 "/BitsPerComponent 8 /Decode [0 1] ") +
                                         (*c.vertices ? std::string("/VerticesPerRow ") + c.vertices : ""),
                                     "x")});
        if (c.accepted)
            EXPECT_NO_THROW(ShadingWritten(*doc, Target(*doc, 5)));
        else
            EXPECT_TRUE(
                RaisesFrame([&] { Shading(doc.get(), Target(*doc, 5)); }, "Folian::ERR_PDF_SYNTAX", kShadingCtor, 0));
    }
}

TEST(Shading, Factory)
{
    auto doc = Shadings();
    // With false as the last argument a reference is taken without regard to its target, so a
    // dangling one counts as set; with true it does not.
    EXPECT_TRUE(SwapablePtr<Shading>(doc.get(), Ref(99), false).IsSet());
    EXPECT_FALSE(SwapablePtr<Shading>(doc.get(), Ref(99), true).IsSet());
    // Object 7 exists but is a name, which Accepts refuses.
    EXPECT_FALSE(SwapablePtr<Shading>(doc.get(), Ref(7), true).IsSet());
    EXPECT_TRUE(SwapablePtr<Shading>(doc.get(), Ref(10), true).IsSet());
    // A direct object is tested for its kind even when the last argument is false.
    EXPECT_FALSE(SwapablePtr<Shading>(doc.get(), Parse("/Name"), false).IsSet());
    // A null object is what looking up an absent entry gives, and it leaves the pointer unset, so
    // a caller can pass the result of a lookup straight on.
    EXPECT_FALSE(SwapablePtr<Shading>(doc.get(), nullptr, true).IsSet());
}

} // namespace
} // namespace Zorvane::Folian::ADP
