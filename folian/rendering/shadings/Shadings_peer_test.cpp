// Whole pages of shadings and patterns through Render beside mutool and
// pdftoppm: the seven shading types in gray, RGB and CMYK at 150 and 300
// dpi, shading and tiling patterns, and the mesh decoding's own rules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "folian/cos/testing/CpuTime.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/Netpbm.h"
#include "folian/rendering/testing/RenderFixture.h"
#include "folian/rendering/testing/Tools.h"
#include "quelm/Errors.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's checks and the Debug build are not the renderer's cost:
// the CPU bounds are scaled.
constexpr double kShadingsCpuScale = 4;
#else
// Multiplies the 20 second CPU limit of the seeded mutation run below: 20 seconds here, 80 under
// the address sanitizer.
constexpr double kShadingsCpuScale = 1;
#endif

using Testing::PageRender;
using Testing::Raster;
using Testing::RenderRequest;

// Packed fields, most significant bit first.
class Bits {
public:
    // Appends the low `width` bits of `value`. Put(5, 3) on an empty buffer gives the single byte
    // 1010 0000. `width` may be at most 32, because a shift of a 32-bit value by 32 or more is
    // undefined.
    void Put(std::uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            // A zero byte is added at each byte boundary, so the bits still unwritten in the last
            // byte are already zero and only ones need to be set.
            if (used_ % 8 == 0)
                bytes_.push_back(0);
            if ((value >> i) & 1)
                bytes_.back() = char(bytes_.back() | (0x80 >> (used_ % 8)));
            ++used_;
        }
    }
    // Moves the count up to the next multiple of 8: 9 becomes 16, 8 stays 8. No bits are written,
    // since the rest of the byte is zero already, and the next Put starts a new byte.
    void Align() { used_ = (used_ + 7) / 8 * 8; }
    // Two digits per byte, then the ">" that ends ASCIIHexDecode data. The hostile tests edit this
    // text by position and count on the ">" being its last character.
    std::string Hex() const
    {
        static const char* digits = "0123456789ABCDEF";
        std::string out;
        for (char c : bytes_) {
            // The cast to unsigned comes first because char may be signed, and a negative value
            // would be shifted with its sign.
            out += digits[(std::uint8_t(c) >> 4) & 15];
            out += digits[std::uint8_t(c) & 15];
        }
        return out + ">";
    }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::string bytes_;
    // Counts bits, not bytes. bytes_ holds this number divided by 8, rounded up, and Put relies on
    // that to find the current byte at the back.
    std::size_t used_ = 0;
};

// What changes between the three runs of every page. `name` also names the PDF written for the
// peers, and n == 4 is the test used throughout for CMYK.
struct Family {
    const char* name;   // mutool's -c
    const char* space;  // the shading's colour space
    int format;         // the renderer's colour format
    int n;
};
// The order matters: later tests take gray as index 0 and RGB as index 1.
const Family kFamilies[] = {{"gray", "/DeviceGray", 1, 1}, {"rgb", "/DeviceRGB", 3, 3}, {"cmyk", "/DeviceCMYK", 6, 4}};

// Two colours of the family, for ramps.
std::string ShadingsColor(const Family& f, int which)
{
    // Kept as text so that the same digits go into the PDF and, parsed by ShadingsRamp, into the
    // mesh vertices. The number of values must equal the family's n.
    static const char* gray[2] = {"0.1", "0.9"};
    static const char* rgb[2] = {"1 0.2 0", "0 0.4 1"};
    static const char* cmyk[2] = {"0 0.8 1 0", "1 0.3 0 0.2"};
    return f.n == 1 ? gray[which] : f.n == 3 ? rgb[which] : cmyk[which];
}

// With N 1 the function is a straight line from C0 to C1, the same ramp that ShadingsRamp computes
// for mesh vertices, so function and mesh fixtures share their colours.
std::string Exponential(const Family& f)
{
    return "<< /FunctionType 2 /Domain [0 1] /C0 [" + ShadingsColor(f, 0) + "] /C1 [" + ShadingsColor(f, 1) + "] /N 1 >>";
}

// A value of the ramp, component k, at t.
double ShadingsRamp(const Family& f, int k, double t)
{
    // Both colours are parsed from their text, and the loop reads k + 1 numbers and keeps the
    // last. For RGB with k = 1 that is 0.2 and 0.4, so t = 0.5 gives 0.3. k must be below the
    // family's n.
    std::istringstream a(ShadingsColor(f, 0)), b(ShadingsColor(f, 1));
    double x = 0, y = 0;
    for (int i = 0; i <= k; ++i)
        a >> x, b >> y;
    return x + t * (y - x);
}

// A mesh's Decode: coordinates 0..144, then one pair per component.
std::string MeshDecode(int components)
{
    // Gray gives "/Decode [0 144 0 144 0 1]". The coordinate range matches the 144 divisor in
    // PutPoint, and the two have to change together. One test also searches for this exact text to
    // replace it.
    std::string d = "/Decode [0 144 0 144";
    for (int i = 0; i < components; ++i)
        d += " 0 1";
    return d + "]";
}

// The inverse of MeshDecode for 16-bit coordinates: 0 becomes 0, 144 becomes 65535 and 72 becomes
// 32768 after rounding. Points must stay within 0..144, as a larger value loses its high bits in
// Put and a negative one wraps in the cast.
void PutPoint(Bits& b, double x, double y)
{
    b.Put(std::uint32_t(std::lround(x / 144 * 65535)), 16);
    b.Put(std::uint32_t(std::lround(y / 144 * 65535)), 16);
}

// One byte per component, matching BitsPerComponent 8 and the 0 to 1 Decode pairs. RGB at t = 0 is
// written as 255, 51, 0.
void PutColor(Bits& b, const Family& f, double t)
{
    for (int k = 0; k < f.n; ++k)
        b.Put(std::uint32_t(std::lround(ShadingsRamp(f, k, t) * 255)), 8);
}

// Joins a stream object in the form the fixtures use: "stream:", the dictionary entries, a bar,
// then the data. The entries must not hold a bar themselves, because the hostile tests take the
// first one as the start of the data.
std::string MeshStream(const std::string& entries, const Bits& b)
{
    return "stream:" + entries + " /Filter /ASCIIHexDecode|" + b.Hex();
}

// Free-form triangles: a fan of four around the centre.
std::string Type4(const Family& f)
{
    Bits b;
    // The fan covers the page, so the outline's one-pixel dilation falls
    // outside it.
    const double pts[5][2] = {{72, 72}, {0, 0}, {144, 0}, {144, 144}, {0, 144}};
    // Ramp positions of the five points, centre first. They all differ, so each triangle blends
    // three distinct colours.
    const double ts[5] = {0.5, 0, 0.3, 1, 0.7};
    // Every triangle starts at the centre and takes two neighbouring corners; the last one closes
    // the fan by returning to corner 1.
    const int order[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    for (const auto& tri : order)
        for (int v : tri) {
            // Flag 0 on all twelve vertices: each triangle is written out in full and shares
            // nothing with the one before. Every field fills whole bytes, so no Align is needed
            // between vertices.
            b.Put(0, 8);
            PutPoint(b, pts[v][0], pts[v][1]);
            PutColor(b, f, ts[v]);
        }
    return MeshStream(std::string("/ShadingType 4 /ColorSpace ") + f.space +
                          " /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 " + MeshDecode(f.n),
                      b);
}

// A lattice of 4 x 3, slightly sheared.
std::string Type5(const Family& f)
{
    // Row by row with no flags: a lattice is joined by position alone, so the four columns here
    // must agree with VerticesPerRow 4 below.
    Bits b;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // Only the inner columns of the middle row move, from 48 to 54 and from 96 to 102.
            // Columns 0 and 3 stay at 0 and 144, so the lattice still reaches both sides of the
            // page.
            PutPoint(b, c * 48 + (r == 1 && c % 3 ? 6 : 0), r * 72);
            // Cycles through t = 0, 0.5 and 1, so neighbours along a row or a column never have
            // the same colour.
            PutColor(b, f, ((r + c) % 3) / 2.0);
        }
    return MeshStream(std::string("/ShadingType 5 /ColorSpace ") + f.space +
                          " /BitsPerCoordinate 16 /BitsPerComponent 8 /VerticesPerRow 4 " + MeshDecode(f.n),
                      b);
}

// Two Coons or tensor patches, the second sharing the first's right edge
// (flag 1). The boundary of each bulges.
std::string Patches(const Family& f, int type)
{
    Bits b;
    // Writes one patch. The first carries flag 0 with twelve boundary points and four colours; the
    // second carries flag 1 and leaves out four points and two colours, which the reader takes
    // from the patch before it.
    const auto patch = [&](double x0, bool first) {
        const double w = 72;
        // p00 p01 p02 p03 p13 p23 p33 p32 p31 p30 p20 p10, x right, y up;
        // the page's edges are straight, the shared edge bulges.
        const double bend = x0 == 0 ? 0 : 1;
        // `bend` is 0 for the first patch and 1 for the second, so only the second moves its last
        // two points, to x = 84 and x = 60.
        const double bx[12] = {x0, x0 + w / 3, x0 + 2 * w / 3, x0 + w, x0 + w, x0 + w, x0 + w,
                               x0 + 2 * w / 3, x0 + w / 3, x0, x0 + 12 * bend, x0 - 12 * bend};
        const double by[12] = {0, 0, 0, 0, 48, 96, 144, 144, 144, 144, 96, 48};
        b.Put(first ? 0 : 1, 8);
        // A patch with flag 1 starts at point 4. Writing all twelve here would shift every later
        // field of the stream.
        for (int i = first ? 0 : 4; i < 12; ++i)
            PutPoint(b, bx[i], by[i]);
        // Type 7 adds four inner control points after the boundary, at x0 + 30 and x0 + 54 for y =
        // 48 and 96. Both patches write them, because a shared edge brings no inner points with
        // it.
        if (type == 7)
            for (int i = 0; i < 4; ++i)
                PutPoint(b, x0 + w / 3 + (i % 2) * w / 3 + 6, 48 + (i / 2) * 48);
        const double ts[4] = {0, 0.4, 1, 0.6};
        // The same rule for colours: the second patch writes only the last two, t = 1 and 0.6.
        for (int i = first ? 0 : 2; i < 4; ++i)
            PutColor(b, f, ts[i]);
        // Keeps each patch starting on a byte. With fields of 8 and 16 bits it adds nothing, but
        // narrower fields would need it.
        b.Align();
    };
    // This one has to come first, since the flag 1 of the second patch refers back to it.
    patch(0, true);
    patch(72, false);
    return MeshStream("/ShadingType " + std::to_string(type) + " /ColorSpace " + f.space +
                          " /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 " + MeshDecode(f.n),
                      b);
}

// One page to compare and how strictly to judge it. The rows are filled by position, so a new
// field belongs at the end, with a default.
struct ShadingsFixture {
    std::string name;
    std::string content, resources;
    // Extra PDF objects, numbered from 5 in list order: the first is "5 0 R" in the other texts,
    // the second "6 0 R".
    std::vector<std::string> objects = {};
    // Lowers the bound against mutool from 35 to 30 dB; the one for pdftoppm is 30 dB either way.
    bool mesh = false;
    // On the deviation list: figures printed, not asserted.
    const char* deviation = nullptr;
    // Tiling patterns: the peers copy one rendered cell at whole-pixel
    // offsets, so their cells sit up to a pixel off the lattice (mutool
    // against pdftoppm 27-29 dB at 150 dpi). These rows are judged against
    // each peer drawn at 1200 dpi and averaged down to ours, where that
    // error is a fraction of our pixel; the plain figures are printed.
    bool tiling = false;
    // Why pdftoppm is printed, not asserted, for this row.
    const char* popplerDeparts = nullptr;
};

// A form XObject over the whole page.
std::string ShadingsForm(const std::string& entries, const std::string& content)
{
    return "stream:/Type /XObject /Subtype /Form /BBox [0 0 144 144] " + entries + "|" + content;
}

// Builds the rows for one family. The geometry is the same for all three; only the colour space,
// the colours, the function outputs and the fill operator change.
std::vector<ShadingsFixture> Fixtures(const Family& f)
{
    const std::string fn = Exponential(f);
    const std::string space = std::string(" /ColorSpace ") + f.space;
    // Names the shading S, which the content "/S sh" paints.
    const auto sh = [&](const std::string& dict) { return "/Shading << /S " + dict + " >>"; };
    // The calculator program takes x and y and must leave exactly n values. Gray leaves (x + y) /
    // 2; RGB leaves x, y and their mean; CMYK leaves x, y, xy and the mean of y and xy. For x =
    // 0.5 and y = 1, CMYK gives 0.5 1 0.5 0.75.
    std::string calc;
    if (f.n == 1)
        calc = "{ add 2 div }";
    else if (f.n == 3)
        calc = "{ 2 copy add 2 div }";
    else
        calc = "{ 2 copy mul 2 copy add 2 div }";
    // One pair per output. The length of Range tells a reader how many outputs the function has,
    // so it has to follow n.
    std::vector<std::string> range;
    for (int i = 0; i < f.n; ++i)
        range.push_back("0 1");
    std::string rangeText;
    for (const auto& r : range)
        rangeText += r + " ";
    // Cells paint in the family's own device colours.
    const std::string fill = f.n == 1 ? "g" : f.n == 3 ? "rg" : "k";
    // The domain is the unit square, which the first row's Matrix [144 0 0 144 0 0] stretches over
    // the whole page.
    const std::string type4Fn = "stream:/FunctionType 4 /Domain [0 1 0 1] /Range [" + rangeText + "]|" + calc;
    // Fields left out take their defaults, so a row that sets `deviation` or `tiling` must also
    // spell out the ones before it. "radial small coordinates" reaches page size through its cm of
    // 10: the circle 5 5 1 lands at 50 50 with radius 10. The small axial pattern uses its own
    // Matrix, which puts 0..200 at x = 20 to 120.
    std::vector<ShadingsFixture> out = {
        {"function-based", "/S sh", sh("<< /ShadingType 1" + space + " /Matrix [144 0 0 144 0 0] /Function 5 0 R >>"),
         {type4Fn}},
        {"function-based matrix and domain", "/S sh",
         sh("<< /ShadingType 1" + space +
            " /Domain [0.2 0.8 0 1] /Matrix [100 40 -40 100 30 0] /Function 5 0 R >>"),
         {type4Fn}},
        {"axial extended", "/S sh", sh("<< /ShadingType 2" + space + " /Coords [20 30 120 100] /Extend [true true] "
                                       "/Function " + fn + " >>")},
        {"axial not extended", "/S sh",
         sh("<< /ShadingType 2" + space + " /Coords [20 30 120 100] /Function " + fn + " >>")},
        {"axial with BBox and Domain", "/S sh",
         sh("<< /ShadingType 2" + space + " /Coords [0 0 144 0] /Domain [0.3 0.6] /Extend [true true] "
                                          "/BBox [20 20 110 120] /Function " + fn + " >>")},
        {"radial nested", "/S sh", sh("<< /ShadingType 3" + space + " /Coords [60 60 5 72 72 65] /Extend [true true] "
                                      "/Function " + fn + " >>")},
        {"radial disjoint", "/S sh", sh("<< /ShadingType 3" + space + " /Coords [30 40 10 110 100 30] "
                                        "/Extend [true true] /Function " + fn + " >>")},
        {"radial r1 < r0", "/S sh", sh("<< /ShadingType 3" + space + " /Coords [72 72 60 80 64 8] "
                                       "/Extend [true false] /Function " + fn + " >>")},
        {"radial small coordinates", "10 0 0 10 0 0 cm /S sh",
         sh("<< /ShadingType 3" + space + " /Coords [5 5 1 8 9 5] /Extend [true false] /Function " + fn + " >>")},
        {"radial equal radii", "/S sh", sh("<< /ShadingType 3" + space + " /Coords [30 72 20 110 72 20] "
                                           "/Function " + fn + " >>"),
         {}, false, "64-step equal-radius radials"},
        {"free-form triangles", "/S sh", "/Shading << /S 5 0 R >>", {Type4(f)}, true},
        {"lattice", "/S sh", "/Shading << /S 5 0 R >>", {Type5(f)}, true},
        {"Coons patches", "/S sh", "/Shading << /S 5 0 R >>", {Patches(f, 6)}, true},
        {"tensor patches", "/S sh", "/Shading << /S 5 0 R >>", {Patches(f, 7)}, true},
        {"clipped sh", "30 30 80 60 re W n /S sh",
         sh("<< /ShadingType 2" + space + " /Coords [0 0 144 144] /Extend [true true] /Function " + fn + " >>")},
        {"axial pattern fills a small path", "/Pattern cs /P scn 40 40 m 100 50 l 70 110 l f",
         "/Pattern << /P << /PatternType 2 /Matrix [0.5 0 0 0.5 20 10] /Shading << /ShadingType 2" + space +
             " /Coords [0 0 200 0] /Extend [true true] /Function " + fn + " >> >> >>"},
        {"triangle pattern fills a small path", "/Pattern cs /P scn 20 20 m 120 40 l 72 130 l f",
         "/Pattern << /P << /PatternType 2 /Shading 5 0 R >> >>", {Type4(f)}, true},
        {"Coons pattern fills a small path", "/Pattern cs /P scn 30 30 90 70 re f",
         "/Pattern << /P << /PatternType 2 /Shading 5 0 R >> >>", {Patches(f, 6)}, true},
        {"B with pattern fill and pattern stroke",
         "/Pattern cs /P scn /Pattern CS /P SCN 8 w 30 30 m 110 40 l 40 110 l h B",
         "/Pattern << /P << /PatternType 2 /Shading << /ShadingType 3" + space +
             " /Coords [72 72 0 72 72 70] /Extend [true true] /Function " + fn + " >> >> >>"},
        {"tiling coloured at 45 degrees", "/Pattern cs /P scn 10 10 124 124 re f",
         "/Pattern << /P 5 0 R >>",
         {"stream:/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 40 40] /XStep 40 /YStep 40 "
          "/Matrix [0.7071 0.7071 -0.7071 0.7071 0 0] /Resources << >>|" + ShadingsColor(f, 0) + " " + fill + " 0 0 20 20 re f " +
          ShadingsColor(f, 1) + " " + fill + " 20 20 20 20 re f"},
         false, nullptr, true},
        {"tiling uncoloured, negative XStep, even-odd",
         "/CS cs " + ShadingsColor(f, 1) + " /P scn 20 20 m 120 20 l 20 120 l 120 120 l f*",
         "/Pattern << /P 5 0 R >> /ColorSpace << /CS [/Pattern " + std::string(f.space) + "] >>",
         {"stream:/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 20 20] /XStep -20 /YStep 20 "
          "/Resources << >>|0 0 10 10 re f"},
         false, nullptr, true},
    };

    // Groups holding shadings and pattern fills, over a backdrop in the
    // family's own colours.
    const std::string backdrop = (f.n == 1 ? "0.5 g" : f.n == 3 ? "0.5 0.5 0.5 rg" : "0 0 0 0.5 k") +
                                 std::string(" 0 0 144 60 re f ");
    // Isolated, with the family's own space as the group space, so no colour conversion is asked
    // for between the group and what it holds.
    const std::string group = "/Group << /S /Transparency /I true /CS " + std::string(f.space) + " >>";
    const std::string axial = "<< /ShadingType 2" + space + " /Coords [20 30 120 100] /Extend [true true] /Function " +
                              fn + " >>";
    const std::string radial = "<< /ShadingType 3" + space + " /Coords [80 80 0 80 80 60] /Extend [true true] "
                                                             "/Function " + fn + " >>";
    // An 8 x 8 square in a 16 x 16 cell: a quarter of the area is painted, and what lies beneath
    // shows in the gaps.
    const std::string cells = "stream:/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 16 16] /XStep 16 "
                              "/YStep 16 /Resources << >>|" + ShadingsColor(f, 1) + " " + fill + " 0 0 8 8 re f";
    // A: the axial clipped to a quadrilateral (mutool snaps a rectangular
    // clip to whole pixels) and cells filling a rectangle; B: the radial as
    // a pattern filling a triangle over both.
    const std::string a =
        ShadingsForm(group + " /Resources << /Shading << /S " + axial + " >> /Pattern << /T 8 0 R >> >>",
                     "q 10 10 m 100 10 l 100 100 l 10 101 l h W n /S sh Q /Pattern cs /T scn 60 10 70 40 re f");
    // Form A names the cells as "8 0 R" and the knockout form names A and B as "6 0 R" and "7 0
    // R". The knockout rows must therefore list their objects as knockout, a, b, cells.
    const std::string b = ShadingsForm(group + " /Resources << /Pattern << /P << /PatternType 2 /Shading " + radial +
                                           " >> >> >>",
                                       "/Pattern cs /P scn 40 40 m 134 50 l 90 134 l f");
    // The graphics state is set once before both forms are drawn, so alpha and Multiply apply to A
    // and to B alike.
    const auto knockout = [&](const char* alpha) {
        return ShadingsForm("/Group << /S /Transparency /I true /K true /CS " + std::string(f.space) +
                                " >> /Resources << /XObject << /A 6 0 R /B 7 0 R >> /ExtGState << /H << /ca " + alpha +
                                " /BM /Multiply >> >> >>",
                            "/H gs /A Do /B Do");
    };
    // Opaque groups in a knockout group: B replaces A where they overlap,
    // the Multiply left out.
    out.push_back({"knockout group of shading groups", backdrop + "/Fm0 Do", "/XObject << /Fm0 5 0 R >>",
                   {knockout("1"), a, b, cells},
                   false,
                   nullptr,
                   false,
                   "pdftoppm does not knock out: it multiplies B into A (19.6-22.1 dB from mutool)"});
    // At ca 0.6 B would show the backdrop, not A, through it.
    out.push_back({"knockout group at ca 0.6", backdrop + "/Fm0 Do", "/XObject << /Fm0 5 0 R >>",
                   {knockout("0.6"), a, b, cells},
                   false,
                   "groups in a knockout group composite as Normal"});
    // The same axial, radial and cells, painted in one form in another order: the cells go last,
    // over the radial. The alpha applies to the finished group, not to each painting in it. Only
    // two objects are listed, so the cells are "6 0 R" here.
    out.push_back({"isolated group of shadings and pattern fills at ca 0.5", backdrop + "/H gs /Fm0 Do",
                   "/XObject << /Fm0 5 0 R >> /ExtGState << /H << /ca 0.5 >> >>",
                   {ShadingsForm(group + " /Resources << /Shading << /S " + axial + " >> /Pattern << /T 6 0 R /P << "
                                 "/PatternType 2 /Shading " + radial + " >> >> >>",
                         "q 10 10 m 100 10 l 100 100 l 10 101 l h W n /S sh Q /Pattern cs /P scn 40 40 m 134 50 l 90 134 l f "
                         "/Pattern cs /T scn 60 10 70 40 re f"),
                    std::string(cells)},
                   false});
    return out;
}

// Puts our page in the peers' raster form so that one comparison serves all of them. The depth is
// that of the requested colour format.
Raster ShadingsOurs(const PageRender& page)
{
    Raster r;
    r.width = int(page.width);
    r.height = int(page.height);
    r.depth = page.bytesPerPixel;
    r.samples = page.pixels;
    return r;
}

// Blocks of `factor` x `factor` samples averaged (rounded) into one.
Raster Averaged(const Raster& big, int factor)
{
    // The division drops any rows or columns left over at the right and bottom. A 144 pt page at
    // 1200 dpi is 2400 pixels wide, so factor 8 gives exactly the 300 of our 150 dpi page.
    Raster out;
    out.width = big.width / factor;
    out.height = big.height / factor;
    out.depth = big.depth;
    out.samples.resize(std::size_t(out.width) * std::size_t(out.height) * std::size_t(out.depth));
    const int area = factor * factor;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int k = 0; k < out.depth; ++k) {
                // An int is ample: the largest block used here is 8 x 8, with a sum of at most 64
                // * 255 = 16320.
                int sum = 0;
                for (int v = 0; v < factor; ++v)
                    for (int u = 0; u < factor; ++u)
                        sum += big.samples[(std::size_t(y * factor + v) * std::size_t(big.width) +
                                            std::size_t(x * factor + u)) * std::size_t(big.depth) + std::size_t(k)];
                // Half the area is added before the division to round to nearest. With factor 4, a
                // sum of 24 gives (24 + 8) / 16 = 2 and a sum of 23 gives 1.
                out.samples[(std::size_t(y) * std::size_t(out.width) + std::size_t(x)) * std::size_t(out.depth) +
                            std::size_t(k)] = std::uint8_t((sum + area / 2) / area);
            }
    return out;
}

// The peers' pages of `file` at `dpi`; pdftoppm only outside CMYK. Empty
// when both worked, else what failed.
std::string RenderPeers(const std::filesystem::path& dir, const std::string& file, const Family& f, int dpi,
                        Raster& mutool, Raster& poppler)
{
    // The output names are fixed, so each call overwrites the pages of the last. Callers keep the
    // decoded rasters, not the files.
    const std::string pam = (dir / "mutool.pam").string();
    // PAM is asked for because it can hold four samples per pixel; the CMYK page would not fit in
    // a PGM or PPM.
    const auto end = Testing::RunTool({"mutool", "draw", "-q", "-r", std::to_string(dpi), "-c", f.name, "-F", "pam",
                                       "-o", pam, file, "1"},
                                      30);
    // Checked first so that a missing tool gets its own message instead of a description of how it
    // ended.
    if (!end.Started)
        return "mutool is missing";
    if (!(end.Exited && end.Code == 0))
        return end.Describe();
    if (!Testing::ReadNetpbm(pam, mutool))
        return "mutool's page is unreadable";
    // Leaves `poppler` untouched for CMYK, so the caller must not compare against it.
    if (f.n == 4)
        return {};
    // pdftoppm adds the extension to this stem by itself, and -singlefile keeps the page number
    // out of the name. That is why the page is read back as ".pgm" with -gray and as ".ppm"
    // without.
    const std::string stem = (dir / "poppler").string();
    std::vector<std::string> argv = {"pdftoppm", "-r", std::to_string(dpi), "-singlefile"};
    if (f.n == 1)
        argv.push_back("-gray");
    argv.push_back(file);
    argv.push_back(stem);
    const auto pend = Testing::RunTool(argv, 30);
    if (!(pend.Exited && pend.Code == 0))
        return pend.Describe();
    if (!Testing::ReadNetpbm(stem + (f.n == 1 ? ".pgm" : ".ppm"), poppler))
        return "pdftoppm's page is unreadable";
    return {};
}

TEST(ShadingsPeer, PagesMatchMutoolAndPdftoppm)
{
    const std::filesystem::path dir = std::filesystem::path(PLOTMERE_BINARY_DIR) / "shadings_peer";
    std::filesystem::create_directories(dir);
    int compared = 0;
    // Must be a whole multiple of every resolution tested below, or the averaged pages would not
    // match ours in size: 1200 / 150 = 8 and 1200 / 300 = 4.
    constexpr int kFine = 1200;
    for (const Family& f : kFamilies) {
        for (const ShadingsFixture& x : Fixtures(f)) {
            const std::string pdf = Testing::OnePagePdf(x.content, x.resources, x.objects, 144, 144);
            const std::string file = (dir / (std::string(f.name) + ".pdf")).string();
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before a peer opens it. Our renderer reads the same bytes from memory.
            std::ofstream(file, std::ios::binary) << pdf;
            // Drawn once per row, outside the loop over resolutions, because both average down
            // from the same fine pages.
            Raster fineMutool, finePoppler;
            if (x.tiling) {
                const std::string failed = RenderPeers(dir, file, f, kFine, fineMutool, finePoppler);
                // A peer that is missing or fails ends the whole test as a failure; it is not
                // skipped.
                ASSERT_TRUE(failed.empty()) << x.name << " " << f.name << ": " << failed;
            }
            for (const int dpi : {150, 300}) {
                SCOPED_TRACE(x.name + " " + f.name + " " + std::to_string(dpi));
                RenderRequest request;
                request.colorFormat = f.format;
                // PDF units are 1/72 inch: at 150 dpi the scale is 2.083 and the 144 pt page comes
                // to 300 pixels, the size the peers draw.
                request.scale = dpi / 72.0;
                PageRender page;
                ASSERT_NO_THROW(Testing::RenderFirstPage(page, pdf, request));
                const Raster ours = ShadingsOurs(page);

                Raster mutool, poppler;
                const std::string failed = RenderPeers(dir, file, f, dpi, mutool, poppler);
                ASSERT_TRUE(failed.empty()) << failed;
                const double m = Testing::Psnr4x4(ours, mutool);
                // For CMYK pdftoppm was not run. The 99 shows that in the printed table and clears
                // the bound of 30 below.
                const double p = f.n == 4 ? 99 : Testing::Psnr4x4(ours, poppler);
                const char* note = x.deviation ? x.deviation : x.popplerDeparts ? x.popplerDeparts : "";
                std::printf("%-45s %-4s %3d dpi  mutool %5.1f dB  pdftoppm %5.1f dB  %s\n", x.name.c_str(), f.name,
                            dpi, m, p, note);
                // Counted before the early exits, so rows that are only printed and tiling rows
                // count too.
                ++compared;
                if (x.deviation)
                    continue;
                // The second line of figures is the one that is asserted; the plain comparison
                // above stays in the output for information.
                if (x.tiling) {
                    const double fm = Testing::Psnr4x4(ours, Averaged(fineMutool, kFine / dpi));
                    const double fp = f.n == 4 ? 99 : Testing::Psnr4x4(ours, Averaged(finePoppler, kFine / dpi));
                    std::printf("%-45s %-4s %3d dpi  mutool %5.1f dB  pdftoppm %5.1f dB  both at %d dpi, averaged\n",
                                "", f.name, dpi, fm, fp, kFine);
                    EXPECT_GE(fm, 35);
                    EXPECT_GE(fp, 30);
                    continue;
                }
                // With tiling and listed deviations already gone, these are the ordinary rows.
                EXPECT_GE(m, x.mesh ? 30 : 35);
                if (!x.popplerDeparts) {
                    EXPECT_GE(p, 30);
                }
            }
        }
    }
    // Three families, 24 rows and two resolutions make 144 comparisons. A row or resolution added
    // or removed has to be reflected here, which also catches rows lost by accident.
    EXPECT_EQ(compared, 3 * 24 * 2);
}

// A bad flag after more patches than one batch of colours: the error is
// raised and the page holds the patches of the batches read before it,
// as a mesh of those patches alone paints them.
TEST(ShadingsPeer, PatchesBeforeABadFlagStayPainted)
{
    // The mesh below is written with three components per colour to match DeviceRGB.
    const Family& rgb = kFamilies[1];
    // Coons squares on a 32 x 32 grid of 4.5 pt cells, each flag 0.
    const auto mesh = [&](int count, int badAt) {
        // `badAt` is the index of the patch with the invalid flag; -1 matches no index and gives a
        // mesh without one.
        Bits b;
        for (int i = 0; i < count; ++i) {
            // 32 cells of 4.5 pt make 144, so 1,024 patches tile the page once. Later ones wrap to
            // the start: patch 1024 lies on the cell of patch 0.
            const double x0 = (i % 32) * 4.5, y0 = (i / 32 % 32) * 4.5, w = 4.5;
            // The defined flags are 0 to 3, so 5 cannot be read as a shared edge.
            b.Put(i == badAt ? 5 : 0, 8);
            // The inner points of each side sit at its thirds, on a straight line, so every patch
            // is a plain square.
            const double bx[12] = {x0, x0 + w / 3, x0 + 2 * w / 3, x0 + w, x0 + w, x0 + w, x0 + w,
                                   x0 + 2 * w / 3, x0 + w / 3, x0, x0, x0};
            const double by[12] = {y0, y0, y0, y0, y0 + w / 3, y0 + 2 * w / 3, y0 + w,
                                   y0 + w, y0 + w, y0 + w, y0 + 2 * w / 3, y0 + w / 3};
            for (int k = 0; k < 12; ++k)
                PutPoint(b, bx[k], by[k]);
            // The colour depends on the index, so a wrapped patch differs from the one beneath it:
            // the first corner has t = 0 in patch 0 and 0.7 in patch 1024. Painting any of the
            // second batch would therefore show in the pixel comparison.
            for (int k = 0; k < 4; ++k)
                PutColor(b, rgb, ((i * 7 + k * 3) % 11) / 10.0);
            b.Align();
        }
        return MeshStream("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                          "/BitsPerFlag 8 " + MeshDecode(3),
                          b);
    };
    // The page is filled through a reference, so what was painted before an error is still in
    // `out` after the catch and can be returned.
    const auto render = [](const std::string& shading, bool raises) {
        PageRender out;
        bool raised = false;
        try {
            Testing::RenderFirstPage(out, Testing::OnePagePdf("/S sh", "/Shading << /S 5 0 R >>", {shading}, 144, 144));
        } catch (const Quelm::Errors&) {
            raised = true;
        }
        EXPECT_EQ(raised, raises);
        return out;
    };
    // 4,096 colour values make a batch: 1,024 patches of four corners.
    const PageRender withBad = render(mesh(1030, 1028), true), before = render(mesh(1024, -1), false);
    // `withBad` has four good patches, 1024 to 1027, in the same batch as the bad one. They must
    // not appear, so the page has to equal the one with just the first 1,024.
    ASSERT_EQ(withBad.pixels.size(), before.pixels.size());
    // Keeps the equality below from being met by two empty pages.
    EXPECT_GT(before.Painted(255), 15000u);
    EXPECT_TRUE(withBad.pixels == before.pixels);
}

// The mesh decoding's rules, pixel by pixel on small pages.
TEST(ShadingsPeer, MeshDecodingRules)
{
    const Family& gray = kFamilies[0];
    // The default page is 20 x 20 and drawn at one pixel per unit, so mesh coordinates can be read
    // directly as pixels.
    const auto page = [&](const std::string& shading) {
        RenderRequest request;
        // Gray output, so the first byte of a pixel is its whole value.
        request.colorFormat = 1;
        PageRender out = Testing::RenderContent("/S sh", "/Shading << /S 5 0 R >>", {shading}, request);
        return out;
    };
    // Turns y from upward to downward: (3, 3) is column 3, row 17. y must be above 0, since 0
    // would ask for row 20, one past the last. The meshes are black on a white page, so dark means
    // painted.
    const auto dark = [](const PageRender& p, double x, double y) {
        return p.At(std::uint32_t(x), std::uint32_t(20 - y))[0] < 128;
    };
    // Flags 0 0 0 1 2 over a, b, c, d, e: triangles (a b c), (b c d), (b d e).
    {
        Bits b;
        // Coordinates are stored times ten. Decode spreads 0..255 over 0..25.5, so one step is 0.1
        // and 19 is written as 190.
        const double pts[5][2] = {{1, 1}, {1, 10}, {10, 1}, {10, 10}, {1, 19}};
        const int flags[5] = {0, 0, 0, 1, 2};
        for (int i = 0; i < 5; ++i) {
            b.Put(flags[i], 8);
            b.Put(std::uint32_t(pts[i][0] * 10), 8);
            b.Put(std::uint32_t(pts[i][1] * 10), 8);
            b.Put(0, 8);
        }
        const PageRender p = page(MeshStream("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                             "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 25.5 0 25.5 0 1]",
                                             b));
        // The first triangle ends at the line x + y = 11, so (3, 3) lies in it and (7, 7) can only
        // come from the second, made by flag 1. (4, 12) is above y = 10, where only the third
        // reaches.
        EXPECT_TRUE(dark(p, 3, 3));   // a b c
        EXPECT_TRUE(dark(p, 7, 7));   // b c d
        EXPECT_TRUE(dark(p, 4, 12));  // b d e
        EXPECT_FALSE(dark(p, 14, 14)); // nothing right of d
    }
    // 2.5 vertices: two are read, nothing painted.
    {
        Bits b;
        for (int i = 0; i < 2; ++i) {
            b.Put(0, 8);
            b.Put(10 * i, 8);
            b.Put(100, 8);
            b.Put(0, 8);
        }
        // The third vertex stops after its x: two of its four bytes are there, with no y and no
        // colour, so no triangle can be completed.
        b.Put(0, 8);
        b.Put(50, 8);
        const PageRender p = page(MeshStream("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                             "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 25.5 0 25.5 0 1]",
                                             b));
        EXPECT_EQ(p.Painted(255), 0u);
    }
    // A lattice of 3 per row and 7 vertices: two rows, four triangles; the
    // seventh vertex (far right) is ignored.
    {
        Bits b;
        for (int i = 0; i < 7; ++i) {
            // The six lattice points are at x = 1, 5, 9 and y = 1, 9. The seventh is at (19, 19).
            b.Put(i == 6 ? 190 : (i % 3) * 40 + 10, 8);
            b.Put(i < 3 ? 10 : i < 6 ? 90 : 190, 8);
            b.Put(0, 8);
        }
        const PageRender p = page(MeshStream("/ShadingType 5 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                             "/BitsPerComponent 8 /VerticesPerRow 3 /Decode [0 25.5 0 25.5 0 1]",
                                             b));
        EXPECT_TRUE(dark(p, 5, 5));
        EXPECT_TRUE(dark(p, 8, 8));
        // Both points lie between the lattice's corner at (9, 9) and the seventh vertex, where
        // paint would appear if that vertex were joined to the others.
        EXPECT_FALSE(dark(p, 12, 15));
        EXPECT_FALSE(dark(p, 18, 18));
    }
    // A BBox smaller than the mesh keeps the triangles inside it.
    {
        Bits b;
        // The triangle reaches to x + y = 25, so the whole BBox, with its far corner at (8, 8),
        // lies inside it and only the BBox limits what is painted.
        const double pts[3][2] = {{0, 0}, {25, 0}, {0, 25}};
        for (const auto& pt : pts) {
            b.Put(0, 8);
            b.Put(std::uint32_t(pt[0] * 10), 8);
            b.Put(std::uint32_t(pt[1] * 10), 8);
            b.Put(0, 8);
        }
        const PageRender p = page(MeshStream("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                             "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 25.5 0 25.5 0 1] "
                                             "/BBox [2 2 8 8]",
                                             b));
        EXPECT_TRUE(dark(p, 5, 5));
        // This point and the next are inside the triangle but outside the BBox.
        EXPECT_FALSE(dark(p, 1, 1));
        EXPECT_FALSE(dark(p, 10, 3));
        // The BBox from 2 to 8 is 6 x 6 pixels, and all 36 must be painted with nothing beyond
        // them.
        EXPECT_EQ(p.Painted(255), 36u);
    }
    (void)gray;
}

// DefaultRGB stands in for DeviceRGB under "sh" only; a pattern fill with
// the same shading keeps DeviceRGB. (Listed against the peers: Debian's
// mutool has no colour management.)
TEST(ShadingsPeer, DefaultSpacesOnlyForSh)
{
    // Both ends of the ramp are the same red, so the pixel looked at does not depend on its
    // position along the axis.
    const std::string shading = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 20 0] /Extend [true true] "
                                "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 >> >>";
    // The matrix sends full red to X 0.1, Y 0.1, Z 0.8, which is mostly blue, so a page that uses
    // this space cannot be taken for plain DeviceRGB red.
    const std::string calibrated = "/ColorSpace << /DefaultRGB [/CalRGB << /WhitePoint [0.9505 1 1.089] "
                                   "/Gamma [1.8 1.8 1.8] /Matrix [0.1 0.1 0.8 0.3 0.6 0.1 0.6 0.3 0.1] >>] >>";
    // Returns all three components of the pixel at (10, 10), not only the red one.
    const auto red = [](const PageRender& p) {
        const std::uint8_t* px = p.At(10, 10);
        return std::vector<int>{px[0], px[1], px[2]};
    };
    const PageRender plain = Testing::RenderContent("/S sh", "/Shading << /S " + shading + " >>");
    const PageRender defaulted = Testing::RenderContent("/S sh", "/Shading << /S " + shading + " >> " + calibrated);
    const PageRender pattern = Testing::RenderContent(
        "/Pattern cs /P scn 0 0 20 20 re f", "/Pattern << /P << /PatternType 2 /Shading " + shading + " >> >> " +
                                                 calibrated);
    EXPECT_EQ(red(plain), (std::vector<int>{255, 0, 0}));
    // Only a difference is required, not a particular colour, so the test does not depend on the
    // details of the conversion.
    EXPECT_NE(red(defaulted), red(plain));
    EXPECT_EQ(red(pattern), red(plain));
}

// Renders in a child: 0 when it ended cleanly (drawn or a clean error), 3
// when it painted where nothing may be painted.
Folian::Testing::ChildEnd RenderInChild(const std::string& pdf, bool paintsNothing)
{
    // A crash or a CPU overrun ends the child alone and is reported in its ChildEnd, so the
    // remaining cases still run.
    return Folian::Testing::RunInChild(
        [&] {
            RenderRequest request;
            request.scale = 2;
            PageRender page;
            try {
                Testing::RenderFirstPage(page, pdf, request);
            } catch (const Quelm::Errors& e) {
                // An error object without entries gives exit code 2, which the callers count as a
                // failure. This return comes before the paint check, so a case marked
                // `paintsNothing` may also end with an error.
                return e.empty() ? 2 : 0;
            }
            return paintsNothing && page.Painted(255) ? 3 : 0;
        },
        Folian::Testing::CpuLimit(5));
}

// Hostile shadings, each in a child under 5 s of CPU and 300 MB.
TEST(ShadingsPeer, HostileInputsEndCleanly)
{
    const Family& rgb = kFamilies[1];
    // The number 1e300 written out in digits. It still fits a double, but the product of two such
    // scales does not, so the infinite CTM case applies it twice and the huge one only once.
    const std::string huge = std::string("1") + std::string(300, '0');
    std::string bigDecode;
    {
        Bits b;
        for (int i = 0; i < 3; ++i) {
            b.Put(0, 8);
            // The vertices sit at the ends of the 32-bit range in x, and at its middle and top in
            // y. Decode then places them up to 1e30 from the page.
            b.Put(i == 1 ? 0xFFFFFFFFu : 0, 32);
            b.Put(i == 2 ? 0xFFFFFFFFu : 0x80000000u, 32);
            b.Put(200, 8);
        }
        bigDecode = MeshStream("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 32 /BitsPerComponent 8 "
                               "/BitsPerFlag 8 /Decode [-1e30 1e30 -1e30 1e30 0 1]",
                               b);
    }
    std::string bigPatch;
    {
        Bits b;
        b.Put(0, 8);
        for (int i = 0; i < 12; ++i) {
            // x climbs by about a twelfth of the range per point and y falls by a fifteenth. With
            // i at most 11, neither product passes 32 bits.
            b.Put(i * 0x15555555u, 32);
            b.Put(0xFFFFFFFFu - i * 0x11111111u, 32);
        }
        for (int i = 0; i < 4; ++i)
            b.Put(i * 80, 8);
        bigPatch = MeshStream("/ShadingType 6 /ColorSpace /DeviceGray /BitsPerCoordinate 32 /BitsPerComponent 8 "
                              "/BitsPerFlag 8 /Decode [-1e30 1e30 -1e30 1e30 0 1]",
                              b);
    }
    // Overwrites the first two hex digits after the bar, which are the flag byte of the first
    // patch. Flags 1 to 3 then ask for an edge of an earlier patch that does not exist. The flag
    // must be a single digit.
    const auto firstFlag = [&](int flag) {
        std::string t = Patches(rgb, 6);
        const std::size_t bar = t.find('|');
        t[bar + 1] = '0';
        t[bar + 2] = char('0' + flag);
        return t;
    };
    // Leaves one colour pair where RGB needs three. The search is for the exact text of
    // MeshDecode(3); if Type4 stopped using it, replace would throw.
    std::string shortDecode = Type4(rgb);
    shortDecode.replace(shortDecode.find(MeshDecode(3)), MeshDecode(3).size(), "/Decode [0 144 0 144 0 1]");
    // Nine characters are the ">" and eight digits, four bytes of data. An RGB lattice vertex has
    // seven bytes, so the last one keeps its x and half of its y, and the end mark is put back.
    std::string truncated = Type5(rgb);
    truncated.resize(truncated.size() - 9);
    truncated += ">";
    // Objects are numbered from 5, as in the peer fixtures. `paintsNothing` is set where the input
    // leaves nothing that could be drawn.
    struct Case {
        const char* name;
        std::string content, resources;
        std::vector<std::string> objects;
        bool paintsNothing = false;
    } cases[] = {
        {"truncated lattice", "/S sh", "/Shading << /S 5 0 R >>", {truncated}},
        {"short Decode", "/S sh", "/Shading << /S 5 0 R >>", {shortDecode}},
        {"first flag 1", "/S sh", "/Shading << /S 5 0 R >>", {firstFlag(1)}},
        {"first flag 2", "/S sh", "/Shading << /S 5 0 R >>", {firstFlag(2)}},
        {"first flag 3", "/S sh", "/Shading << /S 5 0 R >>", {firstFlag(3)}},
        {"32-bit coordinates with Decode 1e30", "/S sh", "/Shading << /S 5 0 R >>", {bigDecode}},
        {"a Coons patch at 1e30", "/S sh", "/Shading << /S 5 0 R >>", {bigPatch}},
        {"VerticesPerRow 2^32 - 1", "/S sh", "/Shading << /S 5 0 R >>",
         {[&] {
             // 17 is the length of "/VerticesPerRow 4". The mesh has twelve vertices, so not even
             // one row can be filled.
             std::string t = Type5(rgb);
             t.replace(t.find("/VerticesPerRow 4"), 17, "/VerticesPerRow 4294967295");
             return t;
         }()},
         true},
        {"an infinite CTM", huge + " 0 0 " + huge + " 0 0 cm " + huge + " 0 0 " + huge + " 0 0 cm /S sh",
         "/Shading << /S 5 0 R >>", {Type4(rgb)}, true},
        {"a huge CTM on an axial", huge + " 0 0 " + huge + " 0 0 cm /S sh",
         "/Shading << /S << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function " + Exponential(rgb) +
             " >> >>",
         {}},
        {"a singular type-1 Matrix", "/S sh",
         "/Shading << /S << /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [0 0 0 0 0 0] /Function " +
             Exponential(rgb) + " >> >>",
         {},
         true},
        {"coincident axial points", "/S sh",
         "/Shading << /S << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [5 5 5 5] /Extend [true true] /Function " +
             Exponential(rgb) + " >> >>",
         {},
         true},
        {"axial sixteenths past 32 bits", "/S sh",
         "/Shading << /S << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1e7 0] /Extend [true true] "
         "/Function " + Exponential(rgb) + " >> >>",
         {},
         true},
        {"tiling XStep 1e-9", "/Pattern cs /P scn 0 0 20 20 re f", "/Pattern << /P 5 0 R >>",
         {"stream:/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 0.000000001 /YStep 1 "
          "/Resources << >>|0 0 1 1 re f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto end = RenderInChild(Testing::OnePagePdf(c.content, c.resources, c.objects), c.paintsNothing);
        // Code 0 rules out both an empty error (2) and paint where none is allowed (3).
        EXPECT_TRUE(end.Exited && end.Code == 0) << end.Describe();
        // Measured in KiB above the parent, so the memory the test program already holds is not
        // counted against the case.
        EXPECT_LE(end.PeakKiBAboveParent(), 300L * 1024);
    }

    // Seeded mutations of the four mesh fixtures: bytes of the data
    // changed, cut short or the entries' numbers swapped.
    std::mt19937 random(46);
    // The loop takes these in turn by i modulo 4, so each serves as the base for 50 mutations.
    std::vector<std::string> meshes = {Type4(rgb), Type5(rgb), Patches(rgb, 6), Patches(rgb, 7)};
    // All 200 renders share one child and one CPU limit. The fixed seed makes a failing run
    // repeatable with the same standard library.
    const auto end = Folian::Testing::RunInChild(
        [&] {
            for (int i = 0; i < 200; ++i) {
                std::string m = meshes[std::size_t(i) % meshes.size()];
                const std::size_t bar = m.find('|');
                // The range leaves out the bar before the data and the ">" after it, so mutations
                // touch hex digits only and the stream stays well framed.
                std::uniform_int_distribution<std::size_t> at(bar + 1, m.size() - 2);
                static const char* hex = "0123456789ABCDEF";
                // One to seven digits are replaced, depending on i; the same place may be hit more
                // than once.
                for (int k = 0; k < 1 + i % 7; ++k)
                    m[at(random)] = hex[random() % 16];
                // The cut can fall right after the bar, which leaves no data at all, or leave an
                // odd number of digits.
                if (i % 5 == 0)
                    m = m.substr(0, at(random)) + ">";
                // 21 is the length of the entry replaced. The data keeps its 16-bit coordinates,
                // so every field after the first is read from the wrong place. The cut above never
                // reaches the entries, so the search finds its text.
                if (i % 11 == 0)
                    m.replace(m.find("/BitsPerCoordinate 16"), 21, "/BitsPerCoordinate 32");
                RenderRequest request;
                PageRender page;
                try {
                    Testing::RenderFirstPage(page, Testing::OnePagePdf("/S sh", "/Shading << /S 5 0 R >>", {m}, 144,
                                                                       144),
                                             request);
                } catch (const Quelm::Errors& e) {
                    // An error with entries is a fine outcome and the loop goes on; one without
                    // ends the child with 2 at once.
                    if (e.empty())
                        return 2;
                }
            }
            return 0;
        },
        Folian::Testing::CpuLimit(20 * kShadingsCpuScale));
    EXPECT_TRUE(end.Exited && end.Code == 0) << end.Describe();
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
