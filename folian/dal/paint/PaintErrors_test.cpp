/*
 * Runs a table of calls that must each fail, and checks the error frame each one leaves: its code,
 * the function and line it names and, where a row gives one, its first data field. The rows use
 * images and colour spaces built in memory, each broken in one respect, with the shared ones made
 * ahead of the table and captured by reference. Thin wrappers drop the results of the calls, since
 * only the failure counts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/colors/testing/ColorFixtures.h"
#include "folian/dal/paint/ColorSpaceHelpers.h"
#include "folian/dal/paint/MaskBitmap.h"
#include "folian/dal/paint/testing/MaskRuns.h"
#include "quelm/Text.h"

// Every error frame of the colour-space helpers and the mask bitmaps, and
// the code of each failure's first data field.

namespace Zorvane::Folian::DAL {
namespace {

using ADP::ColorSpace;
using ADP::Stream_XObject_Image;
using Folian::Testing::RaisesFrame;
using Testing::IndexedSpace;
using Testing::Space;
using Testing::Image;
using Testing::ImagePtr;

// The mask is dropped. When the call fails, Generate frees its block and throws on, so the frame
// arrives here as it was raised.
void PaintErrorsMask(const ImagePtr& image)
{
    Testing::Generate(image);
}

// The function names expected in the frames, spelled in full because they are compared as text.
constexpr const char* kMatch = "Zorvane::Folian::DAL::GetBestCSMatch";
constexpr const char* kModel = "Zorvane::Folian::DAL::GetColorModel";
constexpr const char* kMask = "Zorvane::Folian::DAL::GenerateMaskBitmap";

// The kind found is thrown away; it is there because the call needs somewhere to put it.
void Match(const ColorSpacePtr& space)
{
    ColorSpaceKind kind = 0;
    GetBestCSMatch(space, kind);
}



// The outer image is a plain 2 x 2 gray one with 8 bits, so that what fails is the soft mask
// handed in.
ImagePtr WithSoftMask(ImagePtr softMask)
{
    ImagePtr image = Image(2, 2, 8, ColorSpace::DeviceGray);
    image->SMask = std::move(softMask);
    return image;
}

TEST(PaintErrors, EveryFrame)
{
    // The number is overwritten after construction, so the object starts as an ordinary gray space
    // and differs in its family alone; the row expects that 11 back as data.
    ColorSpacePtr family11 = Space(ColorSpace::DeviceGray);
    family11->family = 11;
    // Built directly, not through IndexedSpace, which takes a base: this one has to lack it.
    ColorSpacePtr indexedEmpty(new ColorSpace(ColorSpace::Indexed));
    ImagePtr stencil = Image(2, 2, 1, -1);
    stencil->ImageMask = true;
    // A family of -1 leaves the ColorSpace entry out, while the key still makes this a colour-key
    // image.
    ImagePtr colorKeyWithoutSpace = Image(2, 2, 8, -1);
    colorKeyWithoutSpace->MaskColorKey = {0, 0};
    // The outer image is sound; its stencil is 0 wide and 3 high, and the row expects the width,
    // 0, as data.
    ImagePtr zeroStencil = Image(2, 2, 8, ColorSpace::DeviceGray);
    zeroStencil->Mask = Image(0, 3, 1, -1);
    // A row of 2^29 pixels with 4 components of 16 bits takes 2^29 * 8 = 2^32 bytes, past the 2^31
    // of the row's name. With a height of 1 the pixel count stays at 2^29, and the expected line
    // is 1982, not the pixel limit's 1975. The key has a low and a high bound for each of the four
    // components.
    ImagePtr wideKey = Image(1u << 29, 1, 16, ColorSpace::DeviceCMYK);
    wideKey->MaskColorKey = {0, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        const char* name;
        std::function<void()> call;
        const char* code;
        const char* function;
        // The line recorded in the frame, compared exactly. Different causes can share one: an
        // empty handle and an Indexed space without base both expect 679.
        int line;
        std::string data1; // empty: not checked
    } cases[] = {
        {"match: empty handle", [] { Match({}); }, "Folian::ERR_WRONG_PARAM", kMatch, 679, ""},
        {"match: Indexed without base", [&] { Match(indexedEmpty); }, "Folian::ERR_WRONG_PARAM", kMatch, 679, ""},
        {"match: Pattern", [] { Match(Space(ColorSpace::Pattern)); }, "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION",
         kMatch, 708, ""},
        {"match: family 11", [&] { Match(family11); }, "Folian::ERR_WRONG_PARAM", kMatch, 717, "11"},
        {"match: Indexed over Indexed",
         [] { Match(IndexedSpace(IndexedSpace(Space(ColorSpace::DeviceRGB), 0, "abc"), 0, "a")); },
         "Folian::ERR_PDF_RESOURCE_DAMAGED", kMatch, 700, "7"},
        {"match: Indexed over Pattern", [] { Match(IndexedSpace(Space(ColorSpace::Pattern), 0, "a")); },
         "Folian::ERR_PDF_RESOURCE_DAMAGED", kMatch, 700, "8"},
        {"model: 0", [] { GetColorModel(0); }, "Folian::ERR_INCONSISTENCY", kModel, 731, "0"},
        {"model: 7", [] { GetColorModel(7); }, "Folian::ERR_INCONSISTENCY", kModel, 731, "7"},
        {"mask: empty handle", [] { PaintErrorsMask({}); }, "Folian::ERR_WRONG_PARAM", kMask, 1939, ""},
        {"mask: an image mask", [&] { PaintErrorsMask(stencil); }, "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION", kMask, 1947, ""},
        {"mask: no mask", [] { PaintErrorsMask(Image(2, 2, 8, ColorSpace::DeviceGray)); },
         "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION", kMask, 1951, ""},
        {"mask: soft mask without space", [] { PaintErrorsMask(WithSoftMask(Image(2, 2, 8, -1))); },
         "Folian::ERR_PDF_RESOURCE_DAMAGED", kMask, 2016, ""},
        {"mask: soft mask in RGB", [] { PaintErrorsMask(WithSoftMask(Image(2, 2, 8, ColorSpace::DeviceRGB))); },
         "Folian::ERR_PDF_RESOURCE_DAMAGED", kMask, 2020, "1"},
        {"mask: colour key without space", [&] { PaintErrorsMask(colorKeyWithoutSpace); }, "Folian::ERR_PDF_RESOURCE_DAMAGED",
         kMask, 1995, ""},
        {"mask: zero width", [&] { PaintErrorsMask(zeroStencil); }, "Folian::ERR_PDF_RESOURCE_DAMAGED", kMask, 1972, "0"},
        {"mask: beyond the pixel limit", [] { PaintErrorsMask(WithSoftMask(Image(1u << 16, 1u << 16, 8, 0))); },
         "Folian::ERR_NOT_ENOUGH_RESOURCES", kMask, 1975, "65536"},
        {"mask: source row beyond 2^31", [&] { PaintErrorsMask(wideKey); }, "Folian::ERR_NOT_ENOUGH_RESOURCES", kMask, 1982,
         "536870912"},
        // The helpers' own errors pass through.
        {"mask: 3-bit soft mask", [] { PaintErrorsMask(WithSoftMask(Image(2, 2, 3, 0))); }, "Folian::ERR_WRONG_PARAM",
         "Zorvane::Folian::DAL::Helpers::ResampleAndDecodeImage", 41, "3"},
    };
    for (const auto& k : cases) {
        Quelm::Errors raised;
        // A mismatch doesn't stop the loop, so one run reports every row that fails, by name.
        EXPECT_TRUE(RaisesFrame(k.call, k.code, k.function, k.line, &raised)) << k.name;
        // If the call raised nothing there may be no error to look at, and back() needs at least
        // one.
        if (!k.data1.empty() && !raised.empty()) {
            std::string data1;
            Quelm::U16ToU8(raised.back().Data1, data1);
            EXPECT_EQ(data1, k.data1) << k.name;
        }
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL
