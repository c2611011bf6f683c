/*
 * Pins down how graphics-state and halftone dictionaries are read, tested and written. The
 * graphics-state tests parse short texts against a small document of numbered objects, so that
 * references such as 5 0 R resolve, and then compare either the written text or the individual
 * handles. Further checks show that the constructor raises where a SwapablePtr merely stays unset.
 * The halftone test opens its own document holding one stream.
 */
#include "folian/adp/graphics/Dictionary_GraphicsStateParameter.h"

#include <gtest/gtest.h>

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
using GState = Dictionary_GraphicsStateParameter;

// The texts below refer to these object numbers, so renumbering one means changing the cases too.
// Object 6 is a bare name reached by reference, 7 repeats one function four times, and 8 carries a
// Pattern type beside a HalftoneType so that its Type is wrong for a halftone and for a graphics
// state.
std::unique_ptr<Document> States()
{
    return OpenObjects({
        Obj(5, "<< /FunctionType 2 /Domain [0 1] /N 1 >>"),
        Obj(6, "/Identity"),
        Obj(7, "[5 0 R 5 0 R 5 0 R 5 0 R]"),
        Obj(8, "<< /Type /Pattern /HalftoneType 1 >>"),
        Obj(9, "<< /Type /Halftone /HalftoneType 5 >>"),
        Obj(10, "<< /Type /Mask /S /Luminosity /G 11 0 R >>"),
        Strm(11, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", ""),
        Obj(12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"),
        Obj(13, "<< /Type /ExtGState /LW 2 >>"),
    });
}

// What a graphics state writes; the written form reads to the same.
std::string Written(Document& doc, const char* text)
{
    return Testing::WrittenForm<GState>(doc, Parse(text));
}

TEST(GraphicsStateParameter, WrittenForms)
{
    auto doc = States();
    // The comparison is on exact text, so key order counts as well as content. /HT 8 0 R vanishes
    // because its target has Type Pattern, while the direct halftone is written with its Type
    // alone and loses HalftoneType and Frequency.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"<< >>", "<</Type /ExtGState>>"},
        // No ranges or vocabularies; known keys in the fixed order, others dropped.
        {"<< /RI /Bogus /CA 2.5 /LJ -1 /LC 7 /Private 1 >>", "<</Type /ExtGState /LC 7 /LJ -1 /RI /Bogus /CA 2.5>>"},
        {"<< /OP 1 /op true /SA false /AIS true /TK false /OPM 1 /FL 0.5 /SM 0.02 /ML 10 /LW 0 /ca 0.5 >>",
         "<</Type /ExtGState /LW 0 /ML 10 /op true /OPM 1 /FL 0.5 /SM 0.02 /SA false /ca 0.5 /AIS true "
         "/TK false>>"},
        // Blend modes: in the given order, each once.
        {"<< /BM /Multiply >>", "<</Type /ExtGState /BM /Multiply>>"},
        {"<< /BM [/Screen /Multiply] >>", "<</Type /ExtGState /BM [/Screen /Multiply]>>"},
        {"<< /BM [/Screen /Multiply /Screen] >>", "<</Type /ExtGState /BM [/Screen /Multiply]>>"},
        {"<< /BM [/Multiply /Multiply] >>", "<</Type /ExtGState /BM /Multiply>>"},
        {"<< /BM [/Screen 3 /Multiply] >>", "<</Type /ExtGState /BM /Screen>>"},
        {"<< /BM 3 >>", "<</Type /ExtGState>>"},
        // Pair lists: an odd tail ignored, a pair kept only when both halves are set.
        {"<< /D [[3 2] 0] >>", "<</Type /ExtGState /D [[3 2] 0]>>"},
        {"<< /D [] >>", "<</Type /ExtGState /D []>>"},
        {"<< /D [[3 2]] >>", "<</Type /ExtGState /D []>>"},
        {"<< /D [[3 2] 0 [1] 1] >>", "<</Type /ExtGState /D [[3 2] 0 [1] 1]>>"},
        {"<< /Font [12 0 R 24] >>", "<</Type /ExtGState /Font [12 0 R 24]>>"},
        {"<< /Font [12 0 R /Big] >>", "<</Type /ExtGState /Font []>>"},
        // Multi-form keys: one member each.
        {"<< /TR /Identity /TR2 7 0 R /BG2 /Default /UCR2 5 0 R /BG 6 0 R /UCR 5 0 R >>",
         "<</Type /ExtGState /BG2 /Default /UCR 5 0 R /UCR2 5 0 R /TR /Identity /TR2 7 0 R>>"},
        {"<< /TR [5 0 R /Identity] >>", "<</Type /ExtGState /TR [5 0 R null]>>"},
        {"<< /HT /Default /SMask /None >>", "<</Type /ExtGState /HT /Default /SMask /None>>"},
        {"<< /HT 8 0 R >>", "<</Type /ExtGState>>"},
        {"<< /HT << /HalftoneType 1 /Frequency 60 >> /SMask 10 0 R >>",
         "<</Type /ExtGState /HT <</Type /Halftone>> /SMask 10 0 R>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // An error raised by one case is recorded as a failure with its code and origin, so the
        // remaining cases still run.
        try {
            EXPECT_EQ(Written(*doc, c.text), c.written);
        } catch (const Quelm::Errors& errors) {
            ADD_FAILURE() << errors.back().Code << " from " << errors.back().Function << ":" << errors.back().Line;
        }
    }
}

TEST(GraphicsStateParameter, KindTestedMembers)
{
    auto doc = States();
    // TR points at object 6, a name, so the name handle is set through a reference while the
    // function and array handles stay unset.
    const GState name(doc.get(), Parse("<< /TR 6 0 R /SMask /None /HT /Default >>"));
    EXPECT_TRUE(name.TRName.IsSet());
    EXPECT_FALSE(name.TRFunction.IsSet() || name.TRArray.IsSet());
    EXPECT_TRUE(name.SMaskName.IsSet() && !name.SMaskDictionary.IsSet());
    EXPECT_TRUE(name.HTName.IsSet() && !name.HTHalftone.IsSet());
    const GState array(doc.get(), Parse("<< /TR 7 0 R /HT 9 0 R /SMask 10 0 R >>"));
    // Ends the test here if the handle is unset, because a line below dereferences it.
    ASSERT_TRUE(array.TRArray.IsSet());
    EXPECT_FALSE(array.TRFunction.IsSet() || array.TRName.IsSet());
    EXPECT_EQ(array.TRArray->items.size(), 4u);
    EXPECT_EQ(array.HTHalftone->HalftoneType, 5);
    EXPECT_EQ(array.SMaskDictionary->S, 1);
    // The name inside TR2 is not a function, yet its slot stays in the array as an unset handle,
    // so positions do not shift; the written form shows null there.
    const GState function(doc.get(), Parse("<< /TR 5 0 R /TR2 [5 0 R /Identity] >>"));
    EXPECT_TRUE(function.TRFunction.IsSet() && !function.TRArray.IsSet());
    ASSERT_TRUE(function.TR2Array.IsSet());
    EXPECT_TRUE(function.TR2Array->items[0].IsSet());
    EXPECT_FALSE(function.TR2Array->items[1].IsSet());
    // The integer 1 is not taken as a boolean. The second Screen is dropped, while Normal after it
    // is still kept, giving three names from four.
    const GState op(doc.get(), Parse("<< /OP 1 /BM [/Screen /Multiply /Screen /Normal] >>"));
    EXPECT_FALSE(op.OP.IsSet());
    EXPECT_EQ(op.BM, (std::vector<std::string>{"Screen", "Multiply", "Normal"}));
}

// The constructor's Type test is strict, the factory's lenient.
TEST(GraphicsStateParameter, TypeTests)
{
    auto doc = States();
    EXPECT_TRUE(RaisesFrame([&] { GState(doc.get(), Parse("<< /Type /Pattern >>")); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::CheckDictionaryNameValue", 0));
    // An array already fails in the base constructor, before the Type check is reached.
    EXPECT_TRUE(RaisesFrame([&] { GState(doc.get(), Parse("[1]")); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::DictionaryBase::DictionaryBase", 0));
    // The dictionary that raised above gives an unset handle here, because Accepts refuses it and
    // the constructor is not run.
    EXPECT_FALSE(SwapablePtr<GState>(doc.get(), Parse("<< /Type /Pattern >>")).IsSet());
    EXPECT_TRUE(SwapablePtr<GState>(doc.get(), Parse("<< /LW 1 >>")).IsSet());
    EXPECT_FALSE(SwapablePtr<GState>(doc.get(), Parse("/Name")).IsSet());
    // A reference is shared untested.
    EXPECT_TRUE(SwapablePtr<GState>(doc.get(), Ref(8)).IsSet());
    // Follows the reference to object 13, whose LW of 2 arrives as an integer.
    SwapablePtr<GState> indirect(doc.get(), Ref(13));
    EXPECT_EQ(indirect->LW->value.integer, 2);
}

TEST(Halftone, Types)
{
    auto doc = OpenObjects({Strm(5, "/HalftoneType 6 /Width 2 /Height 2", "abcd")});
    // A missing type, or one that is not a number, reads as 0, yet an explicit 0 raises; a stored
    // 0 therefore means that no usable number was given. A real with a whole value counts, so 5.0
    // reads as 5.
    const struct {
        const char* text;
        int type; // -1: fails
    } cases[] = {
        {"<< /HalftoneType 1 >>", 1}, {"<< /HalftoneType 5 >>", 5},    {"<< /HalftoneType 6 >>", 6},
        {"<< /HalftoneType 10 >>", 10}, {"<< /HalftoneType 16 >>", 16}, {"<< /HalftoneType 2 >>", -1},
        {"<< /HalftoneType 0 >>", -1},  {"<< /HalftoneType -1 >>", -1}, {"<< /HalftoneType /One >>", 0},
        {"<< >>", 0},                   {"<< /HalftoneType 5.0 >>", 5},  {"<< /Type /Pattern >>", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.type < 0) {
            EXPECT_THROW(Halftone(doc.get(), Parse(c.text)), Quelm::Errors);
        } else {
            const Halftone halftone(doc.get(), Parse(c.text));
            EXPECT_EQ(halftone.HalftoneType, c.type);
            // HalftoneType is not written back, so the saved form is the same for each accepted
            // case.
            EXPECT_EQ(Dump(halftone.SaveSerialize()), "<</Type /Halftone>>");
        }
    }
    EXPECT_TRUE(RaisesFrame([&] { Halftone(doc.get(), Parse("<< /HalftoneType 2 >>")); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Halftone::Halftone", 0));
    EXPECT_TRUE(RaisesFrame([&] { Halftone(doc.get(), Parse("[1]")); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Halftone::Halftone", 0));
    // The halftone here is a stream reached by reference. Its kind is Bulky, and saving gives the
    // same bare dictionary, without Width, Height or the data.
    SwapablePtr<Halftone> stream(doc.get(), Ref(5));
    EXPECT_EQ(stream->HalftoneType, 6);
    EXPECT_EQ(stream->kind, CommonProperties::Kind::Bulky);
    EXPECT_EQ(Dump(stream->SaveSerialize()), "<</Type /Halftone>>");
    const Halftone named(doc.get(), Parse("<< /HalftoneType 1 /HalftoneName (screen) >>"));
    EXPECT_EQ(named.HalftoneName->bytes, "screen");
}

} // namespace
} // namespace Zorvane::Folian::ADP
