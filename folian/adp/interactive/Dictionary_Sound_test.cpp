/*
 * Checks reading and writing of sounds, movies, movie activations, rectangle differences, and the
 * fixed print and measure dictionaries. Sounds are streams and must live in a document, so they go
 * through a small helper that loads a numbered object and returns its saved entries or its error
 * as text. The other classes use tables of input text and expected output. Handle checks show
 * where a direct object is refused while a reference is taken.
 */
#include "folian/adp/interactive/Dictionary_Sound.h"

#include <gtest/gtest.h>

#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/interactive/Dictionary_Measure.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"
#include "folian/cos/testing/ObjectDump.h"

namespace Zorvane::Folian::ADP {
namespace {

using COS::Testing::Dump;
using Testing::Canon;
using Testing::ExpectCases;
using Testing::From;
using Testing::Own;
using Testing::Parse;

// 5 a stream, 6 a boolean.
std::unique_ptr<Document> SoundDocument()
{
    // Each sound stream varies one thing: 7 is valid but has the unknown key "Zed", 8 spells its
    // encoding in lower case, 9 has a foreign "Type", 10 lacks "R", and 11 has a string as its
    // "R".
    return Testing::OpenWith({{5, "stream:poster"},
                              {6, "true"},
                              {7, "streamdict:/R 8000 /E /Signed /CP /G.711 /Zed 1|pcm"},
                              {8, "streamdict:/R 8000 /E /raw|pcm"},
                              {9, "streamdict:/Type /XObject /R 8000|pcm"},
                              {10, "streamdict:/C 2|pcm"},
                              {11, "streamdict:/R (fast) /E /Raw|pcm"}});
}

// Gives the saved entries of a sound as text, or "! " and the last frame of the error, so that
// success and failure can be compared in the same way.
std::string Sound(Document& doc, std::int64_t number)
{
    try {
        const COS::ObjectPtr written = Stream_Sound(&doc, Testing::Target(doc, number)).SaveSerialize();
        auto entries = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
        // The entries are copied into a plain dictionary so that "Length" can be removed and the
        // expected texts need not state it.
        entries->Entries = written->Entries;
        entries->Entries.Erase("Length");
        return Dump(entries);
    } catch (const Quelm::Errors& errors) {
        return "! " + Testing::LastFrame(errors);
    }
}

TEST(Sound, Streams)
{
    auto doc = SoundDocument();
    // "CP" is kept and written after the decoded entries; "Zed" is dropped.
    EXPECT_EQ(Sound(*doc, 7), Canon("<< /Type /Sound /R 8000 /E /Signed /CP /G.711 >>"));
    EXPECT_EQ(Sound(*doc, 8), Own("ERR_PDF_SYNTAX", "Stream_Sound", "raw"));
    EXPECT_EQ(Sound(*doc, 9), From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue"));
    EXPECT_EQ(Sound(*doc, 10), "! Folian::ERR_PDF_STRUCTURE Zorvane::Folian::ADP::Stream_Sound::Stream_Sound");
    // A present "R" that gives no number is kept as read.
    EXPECT_EQ(Sound(*doc, 11), Canon("<< /Type /Sound /R (fast) >>"));
    // The direct stream is tested for its "Type" and refused. The reference to the same object is
    // taken, and its wrong "Type" shows only when the sound is built, as in the check on object 9
    // above.
    EXPECT_FALSE(SwapablePtr<Stream_Sound>(doc.get(), Testing::Target(*doc, 9)).IsSet());
    EXPECT_TRUE(SwapablePtr<Stream_Sound>(doc.get(), Testing::Ref(9)).IsSet());
}

TEST(Movie, ActivationMovieAndRectangleDifferences)
{
    auto doc = SoundDocument();
    // "Once" is the default and is left out, while an unknown mode raises with its name as the
    // detail. "Start" is written before "FWScale" although the input has them the other way round.
    ExpectCases<Dictionary_MovieActivation>(doc.get(), {
        {"<< /Mode /Palindrome >>", "<< /Mode /Palindrome >>"},
        {"<< /Mode /Once /Rate 2 >>", "<< /Rate 2 >>"},
        {"<< /Mode /Twice >>", Own("ERR_PDF_SYNTAX", "Dictionary_MovieActivation", "Twice")},
        {"<< /FWScale [1 2] /Synchronous true /Start 5 /ShowControls false /Volume 0.5 >>",
         "<< /Volume 0.5 /ShowControls false /Synchronous true /Start 5 /FWScale [1 2] >>"},
    });
    // An activation handle looks at the target of a reference, unlike the sound handle above, so a
    // reference to a boolean leaves it unset.
    EXPECT_FALSE(SwapablePtr<Dictionary_MovieActivation>(doc.get(), Testing::Ref(6)).IsSet());
    // A file given as a plain string is dropped, whereas a file dictionary is kept and gains its
    // "Type" on writing.
    ExpectCases<Dictionary_Movie>(doc.get(), {
        {"<< /Poster true >>", "<< /Poster true >>"},
        {"<< /Poster 5 0 R >>", "<< /Poster 5 0 R >>"},
        {"<< /Poster 1 >>", "<< >>"},
        {"<< /Aspect [640 480] /Rotate 90 /F (m.mov) >>", "<< /Rotate 90 >>"},
        {"<< /F << /F (m.mov) >> >>", "<< /F << /Type /Filespec /F (m.mov) >> >>"},
    });
    EXPECT_FALSE(SwapablePtr<Dictionary_Movie>(doc.get(), Parse("[1]")).IsSet());
    // The third case has a reference to the boolean object 6 as an element, and the error comes
    // from the Number constructor. A decreasing list such as [5 4 3 2] is not reordered.
    ExpectCases<RectangleDiff>(doc.get(), {
        {"[-1 2.5 3 -0.5]", "[0 2.5 3 0]"},
        {"[5 4 3 2]", "[5 4 3 2]"},
        {"[1 6 0 R 3 4]", "! Folian::ERR_PDF_SYNTAX Zorvane::Folian::ADP::Number::Number"},
    });
    // Direct arrays of three and five elements are refused. The reference below is taken even
    // though object 6 is a boolean, since its target is not examined at that point.
    EXPECT_FALSE(SwapablePtr<RectangleDiff>(doc.get(), Parse("[1 2 3]")).IsSet());
    EXPECT_FALSE(SwapablePtr<RectangleDiff>(doc.get(), Parse("[1 2 3 4 5]")).IsSet());
    EXPECT_TRUE(SwapablePtr<RectangleDiff>(doc.get(), Testing::Ref(6)).IsSet());
}

TEST(Measure, FixedPrintAndMeasure)
{
    auto doc = SoundDocument();
    // An identity matrix and a zero "V" are defaults and vanish from the output. A string under
    // "H" does not raise: the field ends at its default and is not written.
    ExpectCases<Dictionary_FixedPrint>(doc.get(), {
        {"<< >>", From("ERR_PDF_OBJECT_DAMAGED", "CheckDictionaryNameValue")},
        {"<< /Type /FixedPrint /Matrix [1 0 0 1 0 0] >>", "<< /Type /FixedPrint >>"},
        {"<< /Type /FixedPrint /Matrix [0.5 0 0 0.5 10 20] >>", "<< /Type /FixedPrint /Matrix [0.5 0 0 0.5 10 20] >>"},
        {"<< /Type /FixedPrint /Matrix [2 0 0 2] >>", "<< /Type /FixedPrint /Matrix [0 0 0 0 0 0] >>"},
        {"<< /Type /FixedPrint /V 0 /H 0.25 >>", "<< /Type /FixedPrint /H 0.25 >>"},
        {"<< /Type /FixedPrint /H (x) >>", "<< /Type /FixedPrint >>"},
    });
    // The second case shows "RL" staying out while the entries beside it survive; with "GEO" both
    // the subtype and its companion are written. A string in place of the name raises.
    ExpectCases<Dictionary_Measure>(doc.get(), {
        {"<< >>", "<< /Type /Measure >>"},
        {"<< /Subtype /RL /R (1 in = 1 ft) /X [<< /U (ft) >>] >>",
         "<< /Type /Measure /R (1 in = 1 ft) /X [<< /U (ft) >>] >>"},
        {"<< /Subtype /GEO /GCS 5 >>", "<< /Type /Measure /Subtype /GEO /GCS 5 >>"},
        {"<< /Subtype (RL) >>", From("ERR_PDF_SYNTAX", "GetName")},
        {"<< /Type /Viewport >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
    });
}

} // namespace
} // namespace Zorvane::Folian::ADP
