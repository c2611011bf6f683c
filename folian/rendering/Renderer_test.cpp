#include "folian/rendering/Renderer.h"

// Renderer.h names no AGG or Clipper type: what includes it builds without
// their headers.
#if defined(AGG_BASICS_INCLUDED) || defined(clipper_hpp)
#error "Renderer.h includes an AGG or Clipper header"
#endif

#include <gtest/gtest.h>

#include <vector>

namespace Zorvane::Folian::DAL::Rendering {
namespace {

// The raster state over a target: the clip path and the device clip box
// are the target rectangle, the mask is 255, the state is at its start.
TEST(RendererTest, StartsOverTheTarget)
{
    for (const auto format : {TargetFormat::GrayAlpha, TargetFormat::Gray, TargetFormat::RgbAlpha, TargetFormat::Rgb,
                              TargetFormat::CmykAlpha, TargetFormat::Cmyk}) {
        std::vector<std::uint8_t> pixels(7 * 5 * 5, 0);
        Renderer r(Renderer::Target{pixels.data(), 7, 5, 0, format, 1, 1});
        EXPECT_EQ(r.deviceClipBox[2], 7);
        EXPECT_EQ(r.deviceClipBox[3], 5);
        ASSERT_EQ(r.state.clipPath.total_vertices(), 5u);
        EXPECT_EQ(r.state.clipPath.Vertices()[2].x, 7);
        EXPECT_EQ(r.state.clipPath.Vertices()[2].y, 5);
        EXPECT_FALSE(r.state.clipActive);
        EXPECT_EQ(r.state.lineWidth, 1);
        EXPECT_EQ(r.state.miterLimit, 10);
        EXPECT_EQ(r.stackDepth, 0u);
        EXPECT_GT(r.target.stride, 0);
        const Renderer::RenderOptions options;
        EXPECT_EQ(options.applyClipping, 1);
        EXPECT_EQ(options.minStrokeWidth, 1);
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
