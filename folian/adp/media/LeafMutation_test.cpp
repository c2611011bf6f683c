// A bounded, seeded mutation run over the leaf classes' fixtures: token
// edits of valid dictionaries, each built through every class's factory and
// written back; only error frames may come out. PLOTMERE_MUTATION_SEED
// names another seed for a longer hunt by hand.

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/interactive/Dictionary_3D.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_Appearance.h"
#include "folian/adp/interactive/Dictionary_Border.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/interactive/Dictionary_Measure.h"
#include "folian/adp/interactive/Dictionary_Signature.h"
#include "folian/adp/interactive/Dictionary_Sound.h"
#include "folian/adp/interactive/Dictionary_Target.h"
#include "folian/adp/interactive/Dictionary_Thread.h"
#include "folian/adp/media/Dictionary_MediaClip.h"
#include "folian/adp/media/Dictionary_Media_Criteria.h"
#include "folian/adp/media/Dictionary_Rendition.h"
#include "folian/adp/testing/AdpFixtures.h"

namespace Zorvane::Folian::ADP {
namespace {

// Builds the value through the class's factory and writes it back.
template <class T>
void Through(Document* document, const COS::ObjectPtr& value)
{
    // The handle can come back unset, or indirect when the edited text is a bare reference such as
    // 3 0 R. In both cases nothing is written back and the call still returns normally, which the
    // test counts as built.
    SwapablePtr<T> handle = Detail::MakeHandle<SwapablePtr<T>>(document, value, true);
    // Besides writing the value, this feeds the written dictionary to T's constructor again as a
    // throwaway object, so the output has to be readable too. Errors raised by either pass reach
    // the same catch in the test.
    if (handle.IsSet() && !handle.IsIndirect())
        T(document, handle->SaveSerialize());
}

// One entry per leaf class, each an instantiation of Through, so that classes with unrelated types
// can be run from one loop. A new class joins the run by being added here.
const std::vector<std::function<void(Document*, const COS::ObjectPtr&)>>& Builders()
{
    // Built once, on the first call, and then shared; the test asks for the list again for each
    // text.
    static const std::vector<std::function<void(Document*, const COS::ObjectPtr&)>> builders{
        &Through<Dictionary_FileSpecification>, &Through<Dictionary_EmbeddedFileParameter>,
        &Through<Dictionary_RelatedFiles>,      &Through<Dictionary_Thread>,
        &Through<Dictionary_Bead>,              &Through<Dictionary_Signature>,
        &Through<Dictionary_SignatureReference>, &Through<Dictionary_SignatureFieldSeedValue>,
        &Through<Dictionary_3D_View>,           &Through<Dictionary_MovieActivation>,
        &Through<Dictionary_Movie>,             &Through<RectangleDiff>,
        &Through<Dictionary_FixedPrint>,        &Through<Dictionary_Measure>,
        &Through<Dictionary_Target>,            &Through<Dictionary_WindowsLaunchParameter>,
        &Through<Dictionary_IconFit>,           &Through<Dictionary_Rendition>,
        &Through<Dictionary_MediaClip>,         &Through<Dictionary_MediaOffset>,
        &Through<Dictionary_Timespan>,          &Through<Dictionary_Media_Duration>,
        &Through<Dictionary_Media_PlayParameters>, &Through<Dictionary_Media_ScreenParameters>,
        &Through<Dictionary_Media_Criteria>,    &Through<Dictionary_Media_Players>,
        &Through<Dictionary_Annotation>,        &Through<Dictionary_Action>,
        &Through<Dictionary_AdditionalActions>, &Through<Dictionary_Appearance>,
        &Through<Dictionary_AppearanceCharacteristics>, &Through<Destination>,
        &Through<Dictionary_Destination>,       &Through<Dictionary_BorderStyle>,
        &Through<Dictionary_BorderEffect>,
    };
    return builders;
}

// Each text suits one or a few of the classes but is handed to every builder, so a class also
// meets dictionaries meant for others. The references name objects 2, 3 and 4, of which the test's
// document defines 3 and 4 itself.
const char* const kFixtures[] = {
    "<< /Type /Filespec /F (a.txt) /UF <FEFF0061> /ID [(a) (b)] /EF << /F 3 0 R >> /RF << /F [(a) 3 0 R] >> >>",
    "<< /Size 12 /Mac << /Subtype 5 /ResFork 3 0 R >> /CheckSum <AB> /ModDate (D:2020) >>",
    "<< /Type /Bead /T 4 0 R /N 4 0 R /V 4 0 R /P 2 0 R /R [1 2 3 4] >>",
    "<< /Type /Thread /F 4 0 R /I << /Title (T) >> >>",
    "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 1 2 3] /Cert (c) /Changes [1 2 3] "
    "/Reference [<< /TransformMethod /UR /TransformParams << /P 1 >> /DigestLocation [1 2] >>] >>",
    "<< /Cert << /URL (u) >> /Ff 1 /V 1.5 /MDP << /P 1 >> >>",
    "<< /XN (v) /P << /PS /Min >> /BG << /CS /DeviceRGB /C [1 1 1] >> /RM << /FC /BG >> /LS << /Subtype /CAD >> >>",
    "<< /Mode /Palindrome /Rate 2 /Start 5 >>",
    "<< /F << /F (m.mov) >> /Poster true /Rotate 90 >>",
    "[-1 2.5 3 -0.5]",
    "<< /Type /FixedPrint /Matrix [1 0 0 1 0 0] /H 0.5 >>",
    "<< /Type /Measure /Subtype /RL /R (1:1) >>",
    "<< /R /C /N (a.pdf) /P 3 /A (note) /T << /R /P /T << /P (x) >> >> >>",
    "<< /F (a.exe) /O (print) /P (-x) >>",
    "<< /SW /B /S /A /A [0 1] /FB true >>",
    "<< /S /SR /R [<< /S /MR /C << /S /MCD /D << /F (m.mp4) >> /CT (video/mp4) /P << /TF (TEMPACCESS) >> "
    "/Alt [(en) (x)] >> /P << /BE << /D << /S /T /T << /S /S /V 3 >> >> >> >> /SP << /MH << /B [1 0 0] "
    "/F << /D [1 2] /TT [(en) (t)] >> >> >> >>] >>",
    "<< /S /MCS /D << /S /MCD >> /MH << /B << /S /F /F 10 >> /E << /S /T /T << /S /S /V 1 >> >> >> >>",
    "<< /Type /MediaCriteria /D << /V 8 >> /Z << /V [640 480] >> /V [<< /U (u) >>] /P [/1.5] /L [(en)] >>",
    "<< /MU [<< /PID << /U (p) /LI true >> /MH << /V 1 >> >>] >>",
    "<< /Subtype /Link /Rect [0 0 9 9] /A << /S /URI /URI (u) /Next [<< /S /Named /N /A >>] >> /Dest [3 0 R /XYZ 1 2 0] "
    "/QuadPoints [0 0 1 0 1 1 0 1] /Border [0 0 1 [3]] /H /P /PA 4 0 R >>",
    "<< /Subtype /Line /Rect [0 0 9 9] /L [1 2 3 4] /LE [/None /Slash] /IT /LineArrow /Popup 4 0 R /CA 0.5 "
    "/Contents <FEFF0061> /RC (r) /BS << /W 2 /S /D /D [3 1] >> >>",
    "<< /Subtype /Ink /Rect [0 0 9 9] /InkList [[1 2 3 4]] /M (D:2020) /OC << /Type /OCMD >> >>",
    "<< /Subtype /FreeText /Rect [0 0 9 9] /IT /FreeTextCallout /CL [1 2 3 4] /BE << /S /C /I 1 >> /Q 1 >>",
    "<< /Subtype /Screen /Rect [0 0 9 9] /MK << /R 90 /BC [1 0 0] /IF << /SW /B >> >> /AA << /PO << /S /GoTo /D /x >> >> >>",
    "<< /S /SetOCGState /State [/ON << /Type /OCG /Name (a) >> /OFF 4 0 R] /PreserveRB false >>",
    "<< /S /GoToR /F (x.pdf) /D [0 /FitR 1 2 3 4] /NewWindow true >>",
    "<< /N << /On 3 0 R /Off 3 0 R >> /D 3 0 R >>",
};

// Token-level edits: a token of the alphabet put in, one taken out, or a
// span repeated or cut.
std::string Mutate(std::string text, std::mt19937& random)
{
    // Delimiters are here to unbalance the nesting, and type names to turn one kind of dictionary
    // into another. 4294967296 is 2 to the power 32, one more than an unsigned 32-bit integer
    // holds, and <FEFF00> is a UTF-16 byte order mark followed by half a code unit.
    static const char* const kTokens[] = {"<<", ">>", "[", "]", "/S", "/T", "/D", "/R", "/Type", "/MR", "/SR",
                                          "/MCS", "/MCD", "(", ")", "0", "-1", "4294967296", "3 0 R", "2 0 R",
                                          "<FEFF00>", "<E9>", "true", "null", "/", " "};
    // Gives one to six edits. The loop also stops once the text is empty, because the modulo by
    // text.size() below would then divide by zero.
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < edits && !text.empty(); ++i) {
        // The position is a byte offset, so an edit can land in the middle of a token or a string.
        const std::size_t at = random() % text.size();
        switch (random() % 4) {
        case 0:
            // The spaces around the token keep it from merging with its neighbours.
            text.insert(at, std::string(" ") + kTokens[random() % std::size(kTokens)] + " ");
            break;
        case 1:
            // Cuts one to six bytes, whatever tokens they belong to; erase stops at the end of the
            // text if fewer are left.
            text.erase(at, 1 + random() % 6);
            break;
        case 2:
            // Copies up to 39 bytes and puts the copy in front of the original. With "[1 2]",
            // position 1 and length 2, the copy is "1 " and the result is "[1 1 2]". A length of 0
            // changes nothing.
            text.insert(at, text.substr(at, random() % 40));
            break;
        default:
            // Keeps the low eight bits of the draw, so the byte may be a NUL or lie outside ASCII.
            text[at] = static_cast<char>(random());
            break;
        }
    }
    return text;
}

// An unset variable gives the fixed seed 47, so ordinary runs repeat the same texts. A variable
// that is set but holds no number gives 0, since strtoul returns 0 when it finds no digits.
unsigned Seed()
{
    const char* seed = std::getenv("PLOTMERE_MUTATION_SEED");
    return seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 47u;
}

TEST(LeafMutation, MutatedFixturesGiveOnlyErrorFrames)
{
    // 3 an embedded file, 4 a bead.
    auto doc = Testing::OpenWith({{3, "stream:data"}, {4, "<< /Type /Bead >>"}});
    // One generator serves the entire run, so a given text depends on all the draws before it. To
    // get it again, run the same seed from the start or copy the text from the trace.
    std::mt19937 random(Seed());
    // A build counts as built when it returns without raising, even if no object came of it. Texts
    // that the parser rejects and builds that raise are both counted as refused.
    int built = 0, refused = 0;
    // 400 rounds over 27 fixtures make 10800 texts, and each one that parses to a value goes
    // through 35 builders.
    for (int round = 0; round < 400; ++round) {
        for (const char* fixture : kFixtures) {
            const std::string text = Mutate(fixture, random);
            // Attaches the mutated text to a failed expectation within this scope; without it a
            // failure would not show which input caused it.
            SCOPED_TRACE(text);
            COS::ObjectPtr value;
            // Catches Quelm::Errors alone, here and below. An exception of another type leaves the
            // test body and fails the test, which is how a stray standard exception shows up.
            try {
                value = Testing::Parse(text);
            } catch (const Quelm::Errors&) {
                ++refused;
                continue;
            }
            // Text that parses to no value counts neither as built nor as refused.
            if (!value)
                continue;
            for (const auto& build : Builders()) {
                try {
                    build(doc.get(), value);
                    ++built;
                } catch (const Quelm::Errors& errors) {
                    // A refusal has to carry at least one frame; an empty Errors would tell the
                    // caller nothing.
                    EXPECT_FALSE(errors.empty());
                    ++refused;
                }
            }
        }
    }
    // Both outcomes occur, or the edits test nothing.
    EXPECT_GT(built, 1000);
    EXPECT_GT(refused, 100);
}

} // namespace
} // namespace Zorvane::Folian::ADP
