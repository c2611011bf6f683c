/*
 * Runs each 3D dictionary through its table and compares the output with the expected text. The
 * inputs list keys in an order different from the table's and mix in wrong kinds and unknown keys,
 * so the cases fix the output order, what is dropped and what is kept. The three objects of the
 * shared document serve as reference targets of the right or wrong kind.
 */
#include "folian/adp/interactive/Dictionary_3D.h"

#include <gtest/gtest.h>

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::Parse;

// 10 a stream, 11 a dictionary, 12 a string.
std::unique_ptr<Document> ThreeDDocument()
{
    return Testing::OpenWith({{10, "stream:u3d"}, {11, "<< /Subtype /P >>"}, {12, "(path)"}});
}

TEST(ThreeD, Table)
{
    auto doc = ThreeDDocument();
    ExpectCases<Dictionary_3D_Reference>(doc.get(), {
        {"<< /3DD << /A 1 >> >>", "<< >>"},
        {"<< /3DD 10 0 R /Type /3DRef >>", "<< /Type /3DRef /3DD 10 0 R >>"},
    });
    // The checked factory refuses the stream in 10 and takes the dictionary in 11. The activation
    // below is unchecked, so it takes even the stream.
    EXPECT_FALSE(SwapablePtr<Dictionary_3D_Reference>(doc.get(), Testing::Ref(10)).IsSet());
    EXPECT_TRUE(SwapablePtr<Dictionary_3D_Reference>(doc.get(), Testing::Ref(11)).IsSet());
    EXPECT_TRUE(SwapablePtr<Dictionary_3D_Activation>(doc.get(), Testing::Ref(10)).IsSet());
    // "Whenever" passes because names are not tested against a vocabulary; "Type" goes because the
    // activation has no row for it.
    ExpectCases<Dictionary_3D_Activation>(doc.get(), {
        {"<< /NP true /TB false /DIS /I /D /PC /AIS /L /A /Whenever /Type /X >>",
         "<< /A /Whenever /AIS /L /D /PC /DIS /I /TB false /NP true >>"},
    });
    // "U3DPath" must be a string, directly or behind a reference. The long case nests the other
    // classes: "X" in the projection and "AC" in the render mode vanish, while "C2W" and "SA" come
    // out last, unchanged.
    ExpectCases<Dictionary_3D_View>(doc.get(), {
        {"<< /U3DPath [(a) (b)] >>", "<< >>"},
        {"<< /U3DPath 12 0 R /Type /Anything >>", "<< /Type /Anything /U3DPath 12 0 R >>"},
        {"<< /P 11 0 R >>", "<< /P 11 0 R >>"},
        {"<< /NR true /LS << /Type /3DLightingScheme /Subtype /CAD >> /RM << /Subtype /Wireframe /AC [1] >> "
         "/BG << /C [1 1 1] /CS /DeviceRGB >> /O 10 0 R /P << /Subtype /O /X 1 >> /CO 2.5 /MS /M /IN (in) "
         "/XN (xn) /C2W [1 0 0 0 1 0 0 0 1 0 0 0] /SA [] >>",
         "<< /XN (xn) /IN (in) /MS /M /CO 2.5 /P << /Subtype /O >> /O 10 0 R /BG << /CS /DeviceRGB /C [1 1 1] >> "
         "/RM << /Subtype /Wireframe >> /LS << /Type /3DLightingScheme /Subtype /CAD >> /NR true "
         "/C2W [1 0 0 0 1 0 0 0 1 0 0 0] /SA [] >>"},
    });
    ExpectCases<Dictionary_RenderMode>(doc.get(), {
        {"<< /FC /BG /O 2.5 >>", "<< /FC /BG /O 2.5 >>"},
        {"<< /FC [/DeviceRGB 1 0 0] /AC [/DeviceRGB 0 0 0] /CV 45 >>", "<< /CV 45 >>"},
    });
    ExpectCases<Dictionary_3D_Background>(doc.get(), {
        {"<< /C 12 0 R /EA true >>", "<< /C 12 0 R /EA true >>"},
    });
    ExpectCases<Dictionary_Projection>(doc.get(), {
        {"<< /PS /Min >>", "<< /PS /Min >>"},
        {"<< /PS 0.5 /OB /W /OS 2 /FOV 90 /N 0.1 /F 100 /CS /XNF >>",
         "<< /CS /XNF /F 100 /N 0.1 /FOV 90 /PS 0.5 /OS 2 /OB /W >>"},
        {"<< /PS (x) >>", "<< >>"},
    });
    // "3DA" is a checked string, so the reference to the dictionary in 11 is dropped rather than
    // shared.
    ExpectCases<Dictionary_3D_AnnotationsMarkupExternalData>(doc.get(), {
        {"<< /3DA 11 0 R /MD5 <00> /3DV << /XN (v) >> /Subtype /Markup3D /Type /ExData >>",
         "<< /Type /ExData /Subtype /Markup3D /3DV << /XN (v) >> /MD5 <00> >>"},
    });
}

} // namespace
} // namespace Zorvane::Folian::ADP
