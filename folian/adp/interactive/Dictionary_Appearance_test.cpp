/*
 * Checks both appearance classes by reading small dictionaries from text and comparing what they
 * write back. ExpectCases takes pairs of input and expected output, so a dropped value shows as a
 * missing key. The members are then checked directly where the written form cannot tell two states
 * apart.
 */
#include "folian/adp/interactive/Dictionary_Appearance.h"

#include <gtest/gtest.h>

#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/interactive/Dictionary_Target.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::Parse;

// 5 a form, 6 an image, 7 a dictionary of two states, 8 a number.
std::unique_ptr<Document> AppearanceDocument()
{
    return Testing::OpenWith({{5, "streamdict:/Type /XObject /Subtype /Form /BBox [0 0 1 1]|0 g"},
                              {6, "streamdict:/Type /XObject /Subtype /Image /Width 1 /Height 1|x"},
                              {7, "<< /On 5 0 R /Off 5 0 R >>"},
                              {8, "12"}});
}

TEST(Appearance, StreamsAndStateDictionaries)
{
    auto doc = AppearanceDocument();
    // The last case gives the keys in another order and adds an unknown one: the output follows
    // the table's order and drops /X. In the state dictionaries a bad entry such as /Bad 3 goes
    // alone and its neighbours stay.
    ExpectCases<Dictionary_Appearance>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /N 5 0 R >>", "<< /N 5 0 R >>"},
        {"<< /N << /Yes 5 0 R /Off 5 0 R >> >>", "<< /N << /Off 5 0 R /Yes 5 0 R >> >>"},
        {"<< /N << /Yes 5 0 R /Bad 3 >> /D 7 0 R >>", "<< /N << /Yes 5 0 R >> /D 7 0 R >>"},
        {"<< /N 6 0 R >>", "<< >>"},
        {"<< /N 8 0 R /R /Name /D 12 >>", "<< >>"},
        {"<< /D 5 0 R /R 7 0 R /N 5 0 R /X 1 >>", "<< /N 5 0 R /R 7 0 R /D 5 0 R >>"},
    });
    // The same key fills a different member according to what the reference leads to: object 5 is
    // a form and sets N, object 7 is a dictionary and sets NStates.
    const Dictionary_Appearance stream(doc.get(), Parse("<< /N 5 0 R >>"));
    EXPECT_TRUE(stream.N.IsSet());
    EXPECT_FALSE(stream.NStates.IsSet());
    const Dictionary_Appearance states(doc.get(), Parse("<< /N 7 0 R >>"));
    EXPECT_FALSE(states.N.IsSet());
    EXPECT_TRUE(states.Normal("On").IsSet());
    EXPECT_FALSE(states.Normal("Maybe").IsSet());
    // An empty state name finds nothing when N holds a dictionary of states.
    EXPECT_FALSE(states.Normal("").IsSet());
    // With a plain stream the state name makes no difference, so Normal returns N itself.
    EXPECT_EQ(stream.Normal("On"), stream.N);
    // A reference to what is no dictionary is still taken; it fails only when loaded.
    EXPECT_TRUE(SwapablePtr<Dictionary_Appearance>(doc.get(), Testing::Ref(8)).IsSet());
}

TEST(AppearanceCharacteristics, RotationColoursAndCaptions)
{
    auto doc = AppearanceDocument();
    // 180.7 is read as 180 before the test for a multiple of 90, so it passes, while 45 falls back
    // to 0. /RC 8 0 R and /I 6 0 R stay although their targets are of the wrong kind, because
    // these handles take a reference unseen, unlike the N, R and D rows of the other class.
    ExpectCases<Dictionary_AppearanceCharacteristics>(doc.get(), {
        {"<< >>", "<< /R 0 >>"},
        {"<< /R 450 >>", "<< /R 90 >>"},
        {"<< /R -90 >>", "<< /R 270 >>"},
        {"<< /R 45 >>", "<< /R 0 >>"},
        {"<< /R 180.7 >>", "<< /R 180 >>"},
        {"<< /BC [0.5] >>", "<< /R 0 /BC [0.5] >>"},
        {"<< /BC [1 0 0] /BG [0 0 0 0] >>", "<< /R 0 /BC [1 0 0] /BG [0 0 0 0] >>"},
        {"<< /BC [1 0] >>", "<< /R 0 >>"},
        {"<< /BC [1.2 0 0] >>", "<< /R 0 >>"},
        {"<< /BC [] >>", "<< /R 0 >>"},
        {"<< /BC [0.2 /X 0.4] >>", "<< /R 0 /BC [0.2] >>"},
        {"<< /BG /Red >>", "<< /R 0 >>"},
        {"<< /TP 7 >>", "<< /R 0 >>"},
        {"<< /TP 0 >>", "<< /R 0 >>"},
        {"<< /TP 6 /CA (OK) /RC 8 0 R /AC 3 >>", "<< /R 0 /CA (OK) /RC 8 0 R /TP 6 >>"},
        {"<< /IF [1] /I 6 0 R >>", "<< /R 0 /I 6 0 R >>"},
        {"<< /IF << /SW /B >> >>", "<< /R 0 /IF << /SW /B >> >>"},
    });
    const Dictionary_AppearanceCharacteristics turned(doc.get(), Parse("<< /R 90 >>"));
    EXPECT_EQ(turned.rotation.angle, 270);
    EXPECT_EQ(turned.Rotation(), 90);
    const Dictionary_AppearanceCharacteristics name(doc.get(), Parse("<< /BG /Red >>"));
    // The written form shows no BG here, so only the members reveal that the flag stayed on.
    EXPECT_TRUE(name.hasBackgroundColor);
    EXPECT_TRUE(name.backgroundColor.empty());
}

} // namespace
} // namespace Zorvane::Folian::ADP
