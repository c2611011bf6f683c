/*
 * Checks the picture token's bounding box against mutool and against extents worked out by hand. A
 * Fixture describes one fill in PDF user space and takes two paths: Content and MakePdf write it
 * as a page that mutool measures, while MakeToken builds the same shape as a token with y turned
 * downwards. The two must describe the same drawing, so a change to one needs its match in the
 * other. The remaining tests cover an outline outside the clip and move-to commands without a
 * segment.
 */
#include "vexel/tokens/token/VGPictureToken.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Zorvane::Vexel {
namespace {

// Must equal the height in MakePdf's MediaBox, since MakeToken uses it to turn y over.
constexpr double kPageHeight = 300;

// One subpath: points, each either a line end or (with curve set) the
// last of three cubic points.
struct Subpath {
    // The first point is the start. With curve set the rest are read three at a time, so the count
    // has to be 1 plus a multiple of 3; seven points make two curves.
    std::vector<std::pair<double, double>> points;
    bool curve = false; // the points after the first go in threes as c
};

struct Fixture {
    const char* name;
    std::vector<Subpath> subpaths;
    PathMatrix ctm;
    bool evenOdd = false;
    // A clip rectangle in default user space (x, y, w, h), or none.
    std::vector<double> clip = {};
};

// The stream's default of 6 significant digits would round the sines and cosines of the turned
// fixtures, so mutool would measure a slightly different shape than the token holds.
std::string Number(double v)
{
    std::ostringstream out;
    out.precision(10);
    out << v;
    return out.str();
}

// The clip rectangle is written before the cm operator, so the fixture's matrix does not apply to
// it. MakeToken likewise leaves the clip path unmapped.
std::string Content(const Fixture& f)
{
    std::string s = "q ";
    if (!f.clip.empty())
        s += Number(f.clip[0]) + " " + Number(f.clip[1]) + " " + Number(f.clip[2]) + " " + Number(f.clip[3]) +
             " re W n ";
    const PathMatrix& m = f.ctm;
    s += Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " + Number(m.e) + " " +
         Number(m.f) + " cm 1 0 0 rg ";
    for (const Subpath& p : f.subpaths) {
        s += Number(p.points[0].first) + " " + Number(p.points[0].second) + " m ";
        for (std::size_t i = 1; i < p.points.size(); i += p.curve ? 3 : 1) {
            const std::size_t count = p.curve ? 3 : 1;
            for (std::size_t j = 0; j < count; ++j)
                s += Number(p.points[i + j].first) + " " + Number(p.points[i + j].second) + " ";
            s += p.curve ? "c " : "l ";
        }
        // Each subpath is closed, as MakeToken does with ClosePolygon.
        s += "h ";
    }
    s += f.evenOdd ? "f* Q" : "f Q";
    return s;
}

// A one-page PDF with a correct cross-reference table.
std::string MakePdf(const std::string& content)
{
    // An object's number is its index plus 1, so the references such as "2 0 R" depend on this
    // order.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset has to be taken before the object is appended, because the table stores where
        // each one begins.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        // A cross-reference entry is exactly 20 bytes long, which the space before the newline
        // makes up: 10 digits, a space, 5 digits, a space, n, a space and the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// mutool's bbox device: the page element's box of what was drawn, in
// device space at 72 dpi (y down from the top), the space of the token.
bool MutoolBox(const std::string& pdfPath, double box[4], std::string& output)
{
    // The quotes keep a path with spaces in one piece; fixture names such as "turned triangle"
    // become file names.
    const std::string command = std::string(PLOTMERE_MUTOOL) + " draw -F bbox -o - '" + pdfPath + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    std::size_t got;
    // The output is read to its end before the pipe is closed and the exit status looked at.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    const std::size_t page = output.find("<page bbox=\"");
    if (page == std::string::npos)
        return false;
    // The searched text is 12 characters long, so reading starts at the first number. The result
    // is true only if four numbers could be read.
    std::istringstream in(output.substr(page + 12));
    return static_cast<bool>(in >> box[0] >> box[1] >> box[2] >> box[3]);
}

std::unique_ptr<VGPictureToken> MakeToken(const Fixture& f)
{
    auto owned = std::make_unique<VGPictureToken>(1);
    VGPictureToken& token = *owned;
    for (const Subpath& p : f.subpaths) {
        token.path.MoveTo(p.points[0].first, p.points[0].second);
        for (std::size_t i = 1; i < p.points.size(); i += p.curve ? 3 : 1) {
            if (p.curve)
                token.path.Curve4(p.points[i].first, p.points[i].second, p.points[i + 1].first,
                                  p.points[i + 1].second, p.points[i + 2].first, p.points[i + 2].second);
            else
                token.path.LineTo(p.points[i].first, p.points[i].second);
        }
        token.path.ClosePolygon();
    }
    // The drawer's matrix: the fixture's, then PDF user space to the page
    // space with y down.
    const PathMatrix& c = f.ctm;
    // Page y is 300 minus user y, and user y is b*x + d*y + f. That negates b and d and turns f
    // into 300 - f; with the identity matrix, y = 20 lands at 280.
    token.matrix = PathMatrix{c.a, -c.b, c.c, -c.d, c.e, kPageHeight - c.f};
    double x1 = 0, y1 = 0, x2 = 200, y2 = kPageHeight;
    if (!f.clip.empty()) {
        x1 = f.clip[0];
        x2 = f.clip[0] + f.clip[2];
        // The upper edge of the user-space rectangle becomes the smaller page y: a clip of 0, 0,
        // 50, 50 runs from 250 to 300.
        y1 = kPageHeight - (f.clip[1] + f.clip[3]);
        y2 = kPageHeight - f.clip[1];
    }
    token.clipPath.MoveTo(x1, y1);
    token.clipPath.LineTo(x2, y1);
    token.clipPath.LineTo(x2, y2);
    token.clipPath.LineTo(x1, y2);
    token.clipPath.ClosePolygon();
    token.nonZeroFill = f.evenOdd ? 0 : 1;
    return owned;
}

// Each step turns by 144 degrees, so the edges cross and the middle is wound twice. Even-odd
// filling leaves that middle open, while non-zero filling would not.
std::vector<std::pair<double, double>> Star()
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 5; ++i) {
        const double a = M_PI / 2 + i * 4 * M_PI / 5;
        points.push_back({100 + 70.3 * std::cos(a), 150 + 70.3 * std::sin(a)});
    }
    return points;
}

// Fills whose extent mutool's bbox device gives exactly: its path box
// counts curve control points and its clip is a box, so curves keep their
// control points within the box of their ends and a clip's box corners
// are reached by the clipped fill.
TEST(VGPictureToken, BoundingBoxMatchesMutool)
{
    const double cos30 = std::cos(M_PI / 6), sin30 = std::sin(M_PI / 6);
    const std::vector<Fixture> fixtures = {
        {"triangle", {{{{10, 20}, {150, 40}, {60, 200}}}}, {}},
        {"turned triangle",
         {{{{10.3, 20.7}, {150, 40}, {60, 200}}}},
         {cos30, sin30, -sin30, cos30, 50.123, 20.456}},
        {"flattened curve",
         {{{{10, 20}, {100, 30}, {140, 150}, {150, 200}, {60, 190}, {20, 110}, {10.5, 21}}, true}},
         {0.75, 0, 0, 1.25, 12.5, 3.25}},
        {"even-odd star", {{Star()}}, {}, true},
        {"two subpaths", {{{{20, 30}, {40, 30}, {40, 50}, {20, 50}}}, {{{120.25, 210}, {180, 230}, {150, 280.5}}}}, {}},
        {"clipped corner", {{{{10, 20}, {150, 40}, {60, 200}}}}, {}, false, {0, 0, 50, 50}},
        {"clipped and turned",
         {{{{-40, -40}, {240, -40}, {240, 340}, {-40, 340}}}},
         {cos30, sin30, -sin30, cos30, 30, 0},
         false,
         {25.5, 60.25, 100, 80}},
    };
    const std::filesystem::path dir = std::filesystem::path(PLOTMERE_BINARY_DIR) / "vexel/tokens/bbox_fixtures";
    std::filesystem::create_directories(dir);
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const std::filesystem::path file = dir / (std::string(f.name) + ".pdf");
        {
            // The inner scope closes the stream, so the file is complete before mutool opens it.
            std::ofstream out(file, std::ios::binary);
            out << MakePdf(Content(f));
        }
        double expected[4];
        std::string output;
        // An assert, because expected has no values to compare with if mutool could not be run or
        // read.
        ASSERT_TRUE(MutoolBox(file.string(), expected, output)) << output;
        auto owned = MakeToken(f);
        VGPictureToken& token = *owned;
        const TokenBox box = token.GetBoundingBox();
        EXPECT_NEAR(box.x1, expected[0], 0.01);
        EXPECT_NEAR(box.y1, expected[1], 0.01);
        EXPECT_NEAR(box.x2, expected[2], 0.01);
        EXPECT_NEAR(box.y2, expected[3], 0.01);
        // Cached: the same box without the paths.
        token.path.RemoveAll();
        // With the path gone a fresh calculation would find no segment, so an equal box must be
        // the stored one.
        EXPECT_EQ(token.GetBoundingBox(), box);
    }
}

// The triangle spans x 10 to 50 and the clip x 100 to 150, so nothing is left after clipping.
TEST(VGPictureToken, OutlineOutsideTheClipKeepsAZeroBoxAndIsWorkedOutAgain)
{
    Fixture f{"outside", {{{{10, 20}, {50, 20}, {30, 60}}}}, {}, false, {100, 100, 50, 50}};
    auto owned = MakeToken(f);
    VGPictureToken& token = *owned;
    EXPECT_EQ(token.GetBoundingBox(), TokenBox{});
    EXPECT_EQ(token.box, TokenBox{});
    // Nothing was stored, so a path moved into the clip counts next time.
    token.path.RemoveAll();
    // The token's matrix still turns y over: 110 to 130 becomes 190 to 170, which lies within the
    // clip's 150 to 200.
    token.path.MoveTo(110, 110);
    token.path.LineTo(120, 110);
    token.path.LineTo(120, 130);
    token.path.ClosePolygon();
    const TokenBox box = token.GetBoundingBox();
    EXPECT_DOUBLE_EQ(box.x1, 110);
    EXPECT_DOUBLE_EQ(box.x2, 120);
    EXPECT_DOUBLE_EQ(box.y1, kPageHeight - 130);
    EXPECT_DOUBLE_EQ(box.y2, kPageHeight - 110);
}

// The two extra points map to (190, 10) and (1, 299). Both lie inside the page-sized clip, so
// clipping would not hide them if they were counted.
TEST(VGPictureToken, LoneMoveToNeverWidensTheBox)
{
    Fixture f{"lone move", {{{{10, 20}, {50, 20}, {30, 60}}}}, {}};
    auto owned = MakeToken(f);
    VGPictureToken& token = *owned;
    token.path.MoveTo(190, 290);
    token.path.MoveTo(1, 1);
    const TokenBox box = token.GetBoundingBox();
    EXPECT_DOUBLE_EQ(box.x1, 10);
    EXPECT_DOUBLE_EQ(box.x2, 50);
    EXPECT_DOUBLE_EQ(box.y1, kPageHeight - 60);
    EXPECT_DOUBLE_EQ(box.y2, kPageHeight - 20);
}

} // namespace
} // namespace Zorvane::Vexel
