#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/RenderFixture.h"
#include "quelm/Errors.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Testing::PageRender;
using Testing::RenderContent;
using Testing::RenderRequest;

TEST(ColorOperatorsTest, ConvertsOnceAndCachesByTheRecordedName)
{
    RenderRequest cmyk;
    cmyk.colorFormat = 6;
    const PageRender page = RenderContent("1 0 0 RG 1 0 0 RG 4 w 0 10 m 20 10 l S", {}, {}, cmyk);
    const std::uint8_t* p = page.At(10, 10);
    // Red is magenta and yellow ink.
    EXPECT_LT(p[0], 40);
    EXPECT_GT(p[1], 200);
    EXPECT_GT(p[2], 200);
    ASSERT_EQ(page.renderer->colorCache.size(), 2u); // the initial black and red
    EXPECT_EQ(page.renderer->colorCache.count({{1, 0, 0}, "DeviceRGB"}), 1u);
}

TEST(ColorOperatorsTest, ComponentCountsPickTheSpace)
{
    RenderRequest gray;
    gray.colorFormat = 1;
    // One component for a three-component space paints gray.
    EXPECT_EQ(RenderContent("/DeviceRGB cs 0.2 sc 0 0 20 20 re f", {}, {}, gray).At(5, 5)[0], 51);
    struct Case {
        const char* name;
        const char* content;
        const char* resources;
        const char* code;
    } cases[] = {
        {"two components", "/DeviceRGB cs 0.1 0.2 scn", "", "Folian::ERR_PDF_SYNTAX"},
        {"unknown pattern", "/Pattern cs /P9 scn", "/Pattern << >>", "Folian::ERR_PDF_SYNTAX"},
        {"pattern without name", "/Pattern cs 0.5 scn", "", "Folian::ERR_WRONG_PARAM"},
        {"unknown space", "/CS9 cs", "", "Folian::ERR_PDF_STRUCTURE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Testing::RaisedCode([&] { RenderContent(c.content, c.resources); }), c.code);
    }
}

TEST(ColorOperatorsTest, NamedSpacesAndDefaults)
{

    // An indexed resource space: index 1 is green, cached under its name.
    const PageRender indexed =
        RenderContent("/CS0 cs 1 sc 0 0 20 20 re f", "/ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF000000FF00>] >>");
    EXPECT_EQ(indexed.At(5, 5)[0], 0);
    EXPECT_EQ(indexed.At(5, 5)[1], 255);
    EXPECT_EQ(indexed.renderer->colorCache.count({{1}, "CS0"}), 1u);
    EXPECT_EQ(indexed.renderer->fillColorSpaceName, "CS0");

    // A DefaultRGB in force records no name: nothing of rg is cached.
    const PageRender defaults = RenderContent(
        "0 1 0 rg 0 0 20 20 re f", "/ColorSpace << /DefaultRGB [/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] "
        "/Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] >>] >>");
    EXPECT_EQ(defaults.renderer->fillColorSpaceName, "");
    EXPECT_EQ(defaults.renderer->colorCache.count({{0, 1, 0}, "DeviceRGB"}), 0u);
    EXPECT_GT(defaults.At(5, 5)[1], 200);

    // A Pattern space keeps the colour but clears the patterns.
    EXPECT_EQ(RenderContent("0 0 1 RG /Pattern CS 4 w 0 10 m 20 10 l S").Painted(255), 0u);
}

TEST(ColorOperatorsTest, GatesAndTheCacheCap)
{
    // Ignored after W, applied inside a path.
    EXPECT_EQ(RenderContent("0 0 20 20 re W 0 0 1 rg n 0 0 20 20 re f").At(5, 5)[2], 0);
    const PageRender inside = RenderContent("0 0 20 20 re 0 0 1 rg f");
    EXPECT_EQ(inside.At(5, 5)[2], 255);
    EXPECT_EQ(inside.At(5, 5)[0], 0);

    std::string content;
    for (int i = 0; i <= 10001; ++i)
        content += std::to_string(i / 10002.0) + " 0 0 rg\n";
    // The initial black, then 10002 colours: the last insertion found
    // 10001 entries and emptied the cache first.
    EXPECT_EQ(RenderContent(content).renderer->colorCache.size(), 1u);
}

TEST(ColorOperatorsTest, QRestoresColoursAndNames)
{
    const PageRender page = RenderContent("q /CS0 cs 1 sc Q 0 0 20 20 re f",
                                          "/ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF000000FF00>] >>");
    EXPECT_EQ(page.At(5, 5)[1], 0);
    EXPECT_EQ(page.renderer->fillColorSpaceName, "DeviceRGB");
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
