/*
 * Checks how form and field dictionaries are read and written back, mostly through tables of input
 * text and expected output. Each test opens a small document whose numbered objects the
 * dictionaries refer to, and written results are compared with text passed through Canon. Further
 * checks look at which handles got set and at which function raises for bad input.
 */
#include "folian/adp/structure/Dictionary_InteractiveForm.h"

#include <functional>

#include <gtest/gtest.h>

#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/RoundTrip.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Field = Dictionary_InteractiveForm_Field;
using Folian::Testing::RaisesFrame;
using Testing::OpenWith;
using Testing::Parse;
using Testing::Canon;
using Testing::Code;
using Testing::Ref;
using Testing::RoundTrip;

// 3 a field, 4 an array of fields, 5 a stream, 6 a page, 7 a link.
std::unique_ptr<Document> FormFile()
{
    return OpenWith({{3, "<< /FT /Tx /T (a) >>"},
                     {4, "[3 0 R]"},
                     {5, "stream:<xdp/>"},
                     {6, "<< /Type /Page >>"},
                     {7, "<< /Subtype /Link >>"}});
}

TEST(InteractiveForm, WriteBackTable)
{
    auto doc = FormFile();
    Document* d = doc.get();
    // Covers defaults left out on writing, values of the wrong kind and the two shapes of XFA. A
    // bad element does not sink the array: 5 among the fields comes back as null. In [(template) 5
    // 0 R (config)] the last text is dropped, since packets come in pairs and it has no stream
    // after it.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<< >>", "<< /Fields [] >>"},
        {"<< /NeedAppearances false /SigFlags 0 >>", "<< /Fields [] >>"},
        {"<< /NeedAppearances (true) /SigFlags -1 >>", "<< /Fields [] >>"},
        {"<< /SigFlags 3 /NeedAppearances true /Type /X >>", "<< /Fields [] /NeedAppearances true /SigFlags 3 >>"},
        {"<< /Fields 4 0 R >>", "<< /Fields [3 0 R] >>"},
        {"<< /Fields [3 0 R 5] >>", "<< /Fields [3 0 R null] >>"},
        {"<< /XFA 5 0 R /CO 4 0 R /DA (/Helv 0 Tf) /Q 1 >>",
         "<< /Fields [] /CO 4 0 R /DA (/Helv 0 Tf) /Q 1 /XFA 5 0 R >>"},
        {"<< /XFA [(template) 5 0 R (config)] >>", "<< /Fields [] /XFA [(template) 5 0 R] >>"},
        {"<< /XFA [] /DR << /ProcSet [/PDF] >> >>", "<< /Fields [] /DR << /ProcSet [/PDF] >> /XFA [] >>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTrip<Dictionary_InteractiveForm>(d, c.in), Canon(c.out));
    // One key feeds both handles, so a stream must set the first and leave the array unset.
    const Dictionary_InteractiveForm xfa(d, Parse("<< /XFA 5 0 R >>"));
    EXPECT_TRUE(xfa.XFAStream.IsSet());
    EXPECT_FALSE(xfa.XFAArray.IsSet());
    // CO is a reference here, and a null Object shows that the constructor did not load the array
    // it points to.
    EXPECT_EQ(Dictionary_InteractiveForm(d, Parse("<< /CO 4 0 R >>")).CO.GetRep()->Object, nullptr);
    // The error comes from Array::Fill rather than the constructor, because Fields is filled in
    // place and a dictionary is no array.
    EXPECT_TRUE(RaisesFrame([&] { Dictionary_InteractiveForm(d, Parse("<< /Fields << >> >>")); },
                            "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Array<class Zorvane::Folian::ADP::Memory::SwapablePtr<class "
                            "Zorvane::Folian::ADP::Dictionary_InteractiveForm_Field> >::Fill",
                            0));
}

// Every key each class knows, given in reverse: written in the table's
// order (a widget's keys after the field's).
TEST(InteractiveForm, WritesEveryKeyInTableOrder)
{
    // Object 7 is a plain dictionary here, not a link, so it can serve DR, AA, Lock and other
    // entries that take a dictionary. Object 8 has the type of a group, so OC keeps it.
    auto doc = OpenWith({{3, "<< /FT /Tx /T (a) >>"},
                         {4, "[3 0 R]"},
                         {5, "stream:<xdp/>"},
                         {6, "<< /Type /Page >>"},
                         {7, "<< /A 1 >>"},
                         {8, "<< /Type /OCG /Name (layer) >>"}});
    // The flags are true and 3 because false and 0 would not be written and the output would lack
    // their keys.
    const Testing::EntryTexts form = {{"Fields", "[3 0 R]"}, {"NeedAppearances", "true"}, {"SigFlags", "3"},
                                      {"CO", "4 0 R"},       {"DR", "7 0 R"},            {"DA", "(/Helv 0 Tf)"},
                                      {"Q", "1"},            {"XFA", "5 0 R"}};
    EXPECT_EQ(RoundTrip<Dictionary_InteractiveForm>(doc.get(), Testing::DictionaryText(form, true)),
              Canon(Testing::DictionaryText(form, false)));
    // Rect is already sorted and F is nonzero, so the output repeats the input values. Type and
    // Subtype stand after SV, where SaveSerialize starts the widget part.
    const Testing::EntryTexts field = {
        {"FT", "/Tx"}, {"Parent", "3 0 R"}, {"Kids", "[3 0 R]"}, {"T", "(t)"}, {"TU", "(tu)"}, {"TM", "(tm)"},
        {"Ff", "4096"}, {"V", "(v)"}, {"DV", "(dv)"}, {"AA", "7 0 R"}, {"DA", "(/Helv 0 Tf)"}, {"Q", "2"},
        {"DS", "(font: 12pt)"}, {"RV", "(rv)"}, {"Opt", "[(a) (b)]"}, {"MaxLen", "8"}, {"TI", "1"}, {"I", "[0]"},
        {"Lock", "7 0 R"}, {"SV", "7 0 R"}, {"Type", "/Annot"}, {"Subtype", "/Widget"}, {"Rect", "[0 0 10 20]"},
        {"Contents", "(c)"}, {"P", "6 0 R"}, {"NM", "(nm)"}, {"M", "(yesterday)"}, {"F", "4"}, {"AP", "7 0 R"},
        {"AS", "/Off"}, {"StructParent", "3"}, {"OC", "8 0 R"}, {"H", "/P"}, {"MK", "7 0 R"}, {"A", "7 0 R"},
        {"BS", "7 0 R"}, {"ZorvAPTemplate", "/DarkGray"}};
    EXPECT_EQ(RoundTrip<Field>(doc.get(), Testing::DictionaryText(field, true)),
              Canon(Testing::DictionaryText(field, false)));
}

TEST(InteractiveFormField, WriteBackTable)
{
    auto doc = FormFile();
    Document* d = doc.get();
    // Rows without Subtype lose their widget keys, and rows with it gain Type, Rect and H even
    // when the input has none. In the row with ZorvAPTemplate 5 the template falls back to Gray,
    // and OC vanishes because object 5 is a stream, neither a group nor a membership dictionary.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<< /T (node) /Kids [3 0 R 5] >>", "<< /Kids [3 0 R null] /T (node) >>"},
        {"<< /Subtype /Widget /Parent 3 0 R >>",
         "<< /Parent 3 0 R /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /H /I >>"},
        {"<< /FT /Btn /Subtype /Widget /Rect [100 200 10 20] /H /X /F -1 >>",
         "<< /FT /Btn /Type /Annot /Subtype /Widget /Rect [10 20 100 200] /H /I >>"},
        {"<< /Subtype /Widget /Rect [1 2 3] /Border [0 0 1] /C [1 0 0] /F 4 >>",
         "<< /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /F 4 /H /I >>"},
        {"<< /Rect [0 0 1 1] /AP << /N 5 0 R >> /FT /Ch >>", "<< /FT /Ch >>"},
        {"<< /V /Off /DV (abc) >>", "<< /V /Off /DV (abc) >>"},
        {"<< /V [(a) (b)] >>", "<< /V [(a) (b)] >>"},
        {"<< /V << /Filter /Adobe.PPKLite >> >>", "<< /V << /Type /Sig /Filter /Adobe.PPKLite >> >>"},
        {"<< /Subtype /Widget /M (D:20200101000000Z) >>",
         "<< /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /M (D:20200101000000Z) /H /I >>"},
        {"<< /Subtype /Widget /M (yesterday) >>",
         "<< /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /M (yesterday) /H /I >>"},
        {"<< /Subtype /Widget /ZorvAPTemplate /LightGray >>",
         "<< /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /H /I /ZorvAPTemplate /LightGray >>"},
        {"<< /Subtype /Widget /ZorvAPTemplate 5 /P 6 0 R /OC 5 0 R >>",
         "<< /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 6 0 R /H /I /ZorvAPTemplate /Gray >>"},
        {"<< /ZorvAPTemplate /DarkGray >>", "<< >>"},
        {"<< /Opt [(a) [(b) (c)] 5] /I [1 2] /RV 5 0 R >>", "<< /RV 5 0 R /Opt [(a) [(b) (c)] null] /I [1 2] >>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTrip<Field>(d, c.in), Canon(c.out));

    const Field values(d, Parse("<< /V /Off >>"));
    EXPECT_TRUE(values.VName.IsSet());
    EXPECT_FALSE(values.VText.IsSet() || values.VArray.IsSet() || values.VSignature.IsSet());
    // A date string is also text, so both handles are set.
    const Field dated(d, Parse("<< /Subtype /Widget /M (D:20200101000000Z) >>"));
    EXPECT_TRUE(dated.MDate.IsSet() && dated.MText.IsSet());

    const char* field = "Zorvane::Folian::ADP::Dictionary_InteractiveForm_Field::Dictionary_InteractiveForm_Field";
    // The last column names the function that must raise, which tells apart two failures of one
    // key: /Text is a name but unknown, so the constructor raises, while (Tx) is no name and
    // already fails in GetName. Object 4 is an array, yet Kids 4 0 R fails, since the reference is
    // not followed.
    const struct {
        const char* text;
        const char* code;
        const char* function;
    } errors[] = {
        {"<< /FT /Text >>", "Folian::ERR_PDF_SYNTAX", field},
        {"<< /FT (Tx) >>", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::GetName"},
        {"<< /Kids [] >>", "Folian::ERR_PDF_SYNTAX", field},
        {"<< /Kids 4 0 R >>", "Folian::ERR_PDF_SYNTAX", field},
        {"<< /Kids [<< /T (x) >>] >>", "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::ADP::Document::GetCOSObject"},
        {"<< /Subtype /Link >>", "Folian::ERR_PDF_SYNTAX", field},
        {"<< /Subtype (Widget) >>", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::CheckDictionaryNameValue"},
        {"<< /Type /X /Subtype /Widget >>", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::CheckDictionaryNameValue"},
        {"[1]", "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::DictionaryBase::DictionaryBase"},
    };
    for (const auto& c : errors)
        EXPECT_TRUE(RaisesFrame([&] { Field(d, Parse(c.text)); }, c.code, c.function, 0)) << c.text;
    // Through a handle the wrong Subtype raises nothing and leaves the handle unset, unlike the
    // direct constructor call above.
    EXPECT_FALSE(SwapablePtr<Field>(d, Parse("<< /Subtype /Link >>"), false).IsSet());
    // A reference taken with true is checked as well: object 7 is a link and is refused, while
    // object 3 is a field without Subtype and is taken.
    EXPECT_FALSE(SwapablePtr<Field>(d, Ref(7), true).IsSet());
    EXPECT_TRUE(SwapablePtr<Field>(d, Ref(3), true).IsSet());
}

} // namespace
} // namespace Zorvane::Folian::ADP
