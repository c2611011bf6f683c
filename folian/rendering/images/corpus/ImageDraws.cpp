/*
 * Draws image XObjects at one sample per device pixel into a buffer of the image's own size and,
 * for plain 8-bit gray and RGB images, counts the pixels that differ from the decoded samples.
 * DrawOneToOne handles one object and turns library errors and failed allocations into text in its
 * result. WalkImageDraws runs it over a list of ids and adds the outcomes to the caller's totals.
 */
#include "folian/rendering/images/corpus/ImageDraws.h"

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/cos/Object.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/colors/Samples.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/PictureDriver.h"

namespace Zorvane::Folian::DAL::Rendering::Testing {

namespace {

// Reads the array as (min, max) pairs. An empty array counts as the default, {0, 1, 0, 1, 0, 1}
// passes, and {1, 0} fails on its first pair.
bool DefaultDecode(const std::vector<double>& decode)
{
    for (std::size_t i = 0; i + 1 < decode.size(); i += 2)
        if (decode[i] != 0 || decode[i + 1] != 1)
            return false;
    return true;
}

} // namespace

DrawnImage DrawOneToOne(ADP::Document& document, const COS::ObjID& id)
{
    DrawnImage out;
    try {
        ADP::SwapablePtr<ADP::Stream_XObject_Image> image(&document, COS::MakeReference(id), false);
        TestPicture picture;
        picture.width = image->Width;
        picture.height = image->Height;
        // The product is taken in 64 bits so it cannot wrap before the comparison. An image of
        // 8192 x 4096 is exactly 2^25 pixels and is still drawn. A skipped image keeps `drawn`
        // false and `error` empty, which WalkImageDraws counts as neither drawn nor failed.
        if (picture.width == 0 || picture.height == 0 ||
            std::uint64_t(picture.width) * picture.height > kMostDrawnPixels)
            return out;
        picture.samples.assign(image->data.begin(), image->data.end());
        picture.decode = image->Decode;
        picture.identity = &image;
        TargetFormat format = TargetFormat::Rgb;
        int family = -1;
        if (image->ImageMask) {
            picture.kind = TestPicture::Stencil;
            picture.fill = {0};
            format = TargetFormat::Gray;
        } else {
            picture.bits = image->BitsPerComponent;
            picture.space = image->ColorSpace;
            family = picture.space->family;
            // An Indexed space has one component too, but its palette entries can be coloured, so
            // it stays on the RGB target.
            const std::uint8_t n = Colors::GetCompNum(picture.space);
            if (family == ADP::ColorSpace::DeviceCMYK)
                format = TargetFormat::Cmyk;
            else if (n == 1 && family != ADP::ColorSpace::Indexed)
                format = TargetFormat::Gray;
        }
        out.width = picture.width;
        out.height = picture.height;
        out.channels = format == TargetFormat::Gray ? 1 : format == TargetFormat::Rgb ? 3 : 4;
        const std::size_t stride = std::size_t(out.width) * out.channels;
        // The target starts out white: full value for gray and RGB, no ink for CMYK.
        std::vector<std::uint8_t> device(stride * out.height, format == TargetFormat::Cmyk ? 0 : 255);
        Renderer renderer(Renderer::Target{device.data(), out.width, out.height, std::int32_t(stride), format, 1, 1});
        // PDF images fill the unit square, so this matrix stretches them over the whole target,
        // one sample to a pixel.
        const double unit[6] = {double(out.width), 0, 0, double(out.height), 0, 0};
        std::copy(unit, unit + 6, renderer.state.ctm);
        Functions functions;
        Colors colors(&document, &functions);
        DrawPicture(renderer, colors, picture);
        out.drawn = true;
        // The device rows run bottom-up.
        out.pixels.resize(device.size());
        for (std::uint32_t y = 0; y < out.height; ++y)
            std::copy_n(device.data() + (out.height - 1 - y) * stride, stride, out.pixels.data() + y * stride);
        const std::uint64_t rowBytes = std::uint64_t(out.width) * out.channels;
        // `family` is still -1 for a stencil, so a stencil is not compared. A 10 x 4 RGB image
        // needs at least 120 sample bytes here; surplus bytes do no harm.
        out.exact = (family == ADP::ColorSpace::DeviceGray || family == ADP::ColorSpace::DeviceRGB) &&
                    picture.bits == 8 && DefaultDecode(picture.decode) &&
                    picture.samples.size() >= rowBytes * out.height;
        if (out.exact)
            for (std::size_t p = 0; p < std::size_t(out.width) * out.height; ++p)
                for (int c = 0; c < out.channels; ++c)
                    if (out.pixels[p * out.channels + c] != picture.samples[p * out.channels + c]) {
                        ++out.differ;
                        break;
                    }
    } catch (const Quelm::Errors& errors) {
        out.drawn = false;
        out.error = errors.empty() ? "?" : errors.back().Code + " " + errors.back().Function;
    } catch (const std::bad_alloc&) {
        // Reset because the allocation of `out.pixels` can fail after `drawn` was already set.
        out.drawn = false;
        out.error = "std::bad_alloc";
    }
    return out;
}

void WalkImageDraws(ADP::Document& document, const std::vector<COS::ObjID>& images, ImageDrawWalk& walk)
{
    // The totals are added to, not cleared, so one `walk` can gather several documents.
    for (const COS::ObjID& id : images) {
        const DrawnImage drawn = DrawOneToOne(document, id);
        if (drawn.drawn) {
            ++walk.Drawn;
            walk.PixelsDiffer += drawn.differ;
        } else if (!drawn.error.empty()) {
            ++walk.Errors;
            walk.Notes.push_back(std::to_string(id.Number) + ": " + drawn.error);
        }
    }
}

} // namespace Zorvane::Folian::DAL::Rendering::Testing
