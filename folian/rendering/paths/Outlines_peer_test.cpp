#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/rendering/Renderer.h"
#include "folian/rendering/testing/ContentDriver.h"
#include "folian/rendering/testing/Netpbm.h"
#include "folian/rendering/testing/Tools.h"

// Stroke, fill and clip outlines against mutool and pdftoppm: each row is
// written as a one-page PDF, drawn here through the pipelines with the
// page CTM, and rendered by the peers from the same file. After 4 x 4
// averaging the rasters must agree to 35 dB (mutool) and 30 dB (pdftoppm)
// with ink sums within 2%. A peer that fails fails the row.

namespace Zorvane::Folian::DAL::Rendering {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct OutlinesRow {
    std::string name;
    double width, height; // points
    double dpi;
    std::string content;
    // Why the row may miss the figure against mutool, and against
    // pdftoppm; empty where it must meet it.
    std::string missMutool, missPoppler;
    // The misses hold only if they fade with resolution (the seeded rows,
    // whose reasons are given by what they draw).
    bool fadesWithResolution = false;
};

// Splash takes every sub-pixel an edge touches, about a quarter pixel of
// ink along each edge beyond the exact area (mutool and we meet the area):
// 20% more on a 38 pt² sliver at 72 dpi, half that at twice the
// resolution. mutool flattens the round caps of short dashes coarsely at
// low resolutions: on a 1.06-wide [5 1] dash at 72 dpi it inks 3% less than
// we do and Splash 10% more, the three within 2% at 576 dpi.
const char* const kSplashEdges =
    "Splash's anti-aliased scan conversion: up to a sub-pixel more ink along every edge, which tells on small shapes";
const char* const kRoundDashes = "round caps of short dashes: the peers differ from each other by about 3% of ink";
// AGG's rasterizer adds up the coverage of every edge in a cell, so where
// one outline overlaps itself (dashes whose caps reach into their
// neighbours, a self-crossing fill, the inner join of a short segment) the
// pixels along coinciding edges get up to twice their ink: a [2 1] dash of
// width 6.6 with square caps 8% more than mutool at 72 dpi, 2% at 288.
const char* const kOverlaps =
    "AGG adds up the coverage where one outline overlaps itself: edge pixels there get up to twice their ink";

struct OutlinesFormat {
    TargetFormat format;
    const char* mutool;   // -c
    const char* pdftoppm; // nullptr: not compared
    int channels;         // colour channels
    bool alpha;
};

const OutlinesFormat kOutlinesFormats[] = {
    {TargetFormat::Gray, "gray", "-gray", 1, false},    {TargetFormat::Rgb, "rgb", "", 3, false},
    {TargetFormat::Cmyk, "cmyk", nullptr, 4, false},    {TargetFormat::GrayAlpha, "grayalpha", nullptr, 1, true},
    {TargetFormat::RgbAlpha, "rgba", nullptr, 3, true}, {TargetFormat::CmykAlpha, "cmykalpha", nullptr, 4, true},
};

bool Cmyk(const OutlinesFormat& f) { return f.channels == 4; }

std::string OutlinesInk(const OutlinesFormat& f)
{
    return f.channels == 1 ? "0 g 0 G " : f.channels == 3 ? "0 0 0 rg 0 0 0 RG " : "0 0 0 1 k 0 0 0 1 K ";
}

std::string OutlinesMakePdf(const OutlinesRow& row, const OutlinesFormat& f)
{
    std::ostringstream box;
    box << row.width << " " << row.height;
    const std::string content = OutlinesInk(f) + row.content;
    COS::Testing::PdfText pdf("%PDF-1.4\n");
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + box.str() + "] /Contents 4 0 R >>");
    pdf.Stream(4, "", content);
    pdf.XRef();
    pdf.Trailer("/Size 5 /Root 1 0 R");
    pdf.StartXRef();
    return pdf.Text();
}

// One plane a sample: the colour channels, or the alpha alone on targets
// with alpha (the peers' colour under alpha 0 is not ours to match).
using Testing::Raster;
using Testing::ReadNetpbm;

// Planes of interest as doubles, 4 x 4 block means, and the ink.
struct Planes {
    int width = 0, height = 0, count = 0;
    std::vector<double> means;
    double ink = 0;
};

Planes Reduce(const Raster& r, const OutlinesFormat& f)
{
    Planes p;
    p.width = r.width / 4;
    p.height = r.height / 4;
    const int first = f.alpha ? f.channels : 0;
    p.count = f.alpha ? 1 : f.channels;
    p.means.assign(std::size_t(p.width) * p.height * p.count, 0);
    for (int y = 0; y < p.height * 4; ++y)
        for (int x = 0; x < p.width * 4; ++x)
            for (int c = 0; c < p.count; ++c) {
                const double v = r.samples[(std::size_t(y) * r.width + x) * r.depth + first + c];
                p.means[(std::size_t(y / 4) * p.width + x / 4) * p.count + c] += v / 16;
                // Ink: coverage on alpha, ink on CMYK, darkness otherwise.
                p.ink += (f.alpha || Cmyk(f)) ? v : 255 - v;
            }
    return p;
}

double OutlinesPsnr(const Planes& a, const Planes& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.means.size(); ++i)
        sum += (a.means[i] - b.means[i]) * (a.means[i] - b.means[i]);
    const double mse = sum / double(a.means.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Ours, flipped to the peers' top-down order.
Raster OutlinesOurs(const OutlinesRow& row, const OutlinesFormat& f)
{
    const double s = row.dpi / 72;
    const int w = int(std::lround(row.width * s)), h = int(std::lround(row.height * s));
    const int depth = f.channels + (f.alpha ? 1 : 0);
    Bytes pixels(std::size_t(w) * h * depth, (f.alpha || Cmyk(f)) ? 0 : 255);
    Renderer renderer(Renderer::Target{pixels.data(), std::uint32_t(w), std::uint32_t(h), w * depth, f.format, s, s});
    const double page[6] = {s, 0, 0, s, 0, 0};
    std::copy(page, page + 6, renderer.state.ctm);
    std::copy(page, page + 6, renderer.baseMatrix);
    const double black[4] = {0, 0, 0, f.channels == 4 ? 1.0 : 0.0};
    EXPECT_TRUE(Testing::DriveContent(renderer, row.content, black)) << row.name;
    Raster out;
    out.width = w;
    out.height = h;
    out.depth = depth;
    out.samples.resize(pixels.size());
    const std::size_t stride = std::size_t(w) * depth;
    for (int y = 0; y < h; ++y)
        std::copy(pixels.begin() + std::ptrdiff_t(y * stride), pixels.begin() + std::ptrdiff_t((y + 1) * stride),
                  out.samples.begin() + std::ptrdiff_t((h - 1 - y) * stride));
    return out;
}

std::string Dpi(double dpi)
{
    std::ostringstream s;
    s << dpi;
    return s.str();
}

std::string OutlinesStar(double cx, double cy, double r)
{
    std::ostringstream s;
    for (int k = 0; k < 5; ++k) {
        const double a = (90 + 144 * k) * M_PI / 180;
        s << cx + r * std::cos(a) << " " << cy + r * std::sin(a) << (k == 0 ? " m " : " l ");
    }
    return s.str() + "h ";
}

std::vector<OutlinesRow> OutlinesRows()
{
    const std::string line = " 10 50 m 90 50 l S";
    const std::string vee = " 20 20 m 50 80 l 80 20 l S";
    const std::string two = " 10 35 m 90 35 l 10 65 m 90 65 l S";
    std::string forty = "[";
    for (int i = 0; i < 40; ++i)
        forty += std::to_string(i < 32 ? 1 + i % 3 : 5) + " ";
    forty += "] 0 d";
    std::vector<OutlinesRow> rows = {
        {"f with holes", 100, 100, 72, "10 10 80 80 re 30 30 40 40 re f", "", ""},
        {"f* with holes", 100, 100, 72, "10 10 80 80 re 30 30 40 40 re f*", "", ""},
        {"star f", 100, 100, 144, OutlinesStar(50, 50, 45) + "f", "", ""},
        {"star f*", 100, 100, 144, OutlinesStar(50, 50, 45) + "f*", "", ""},
        {"cap 0", 100, 100, 72, "8 w 0 J" + line, "", ""},
        {"cap 1", 100, 100, 72, "8 w 1 J" + line, "", ""},
        {"cap 2", 100, 100, 72, "8 w 2 J" + line, "", ""},
        {"cap 3", 100, 100, 72, "8 w 3 J" + line, "cap 3 is out of range: mutool draws its triangle cap",
         "cap 3 is out of range: pdftoppm draws its own cap"},
        {"join 0", 100, 100, 72, "6 w 0 j" + vee, "", ""},
        {"join 1", 100, 100, 72, "6 w 1 j" + vee, "", ""},
        {"join 2", 100, 100, 72, "6 w 2 j" + vee, "", ""},
        {"join 5", 100, 100, 72, "6 w 5 j" + vee, "join 5 is out of range: mutool bevels, ours mitres",
         "join 5 is out of range: pdftoppm bevels, ours mitres"},
        {"miter limit 1.5", 100, 100, 72, "6 w 0 j 1.5 M" + vee, "", ""},
        {"miter limit 10", 100, 100, 72, "6 w 0 j 10 M" + vee, "", ""},
        {"dash [3] butt", 100, 100, 144, "[3] 0 d 2 w 0 J" + line, "", ""},
        {"dash [3] round", 100, 100, 144, "[3] 0 d 2 w 1 J" + line, kRoundDashes, kRoundDashes},
        {"dash [2 1 3] butt", 100, 100, 144, "[2 1 3] 0 d 2 w 0 J" + line, "", ""},
        {"dash [2 1 3] round", 100, 100, 144, "[2 1 3] 0 d 2 w 1 J" + line, kRoundDashes, ""},
        {"dash [0 4] round", 100, 100, 144, "[0 4] 0 d 3 w 1 J" + line, "", kRoundDashes},
        {"dash [0 4] butt", 100, 100, 144, "[0 4] 0 d 3 w 0 J" + line, "", ""},
        {"dash of 40 elements", 100, 100, 144, forty + " 2 w" + line, "the dash limit: 32 lengths are used",
         "the dash limit: 32 lengths are used"},
        {"dash negative phase", 100, 100, 144, "[4 2] -3 d 2 w" + two, "the negative phase", "the negative phase"},
        {"dash [0 0]", 100, 100, 144, "[0 0] 0 d 2 w" + line, "", ""},
        {"width 0 at 72 dpi", 36, 36, 72, "0 w 3 3 m 33 20 l S", "the thin-line rule: width 0 is one device pixel",
         "Splash's stroke adjustment"},
        {"width 0 at 600 dpi", 36, 36, 600, "0 w 3 3 m 33 20 l S", "the thin-line rule: width 0 is one device pixel",
         "Splash's stroke adjustment"},
        {"thin line at scale 0.5", 200, 200, 36, "0.1 w 10 10 m 190 120 l S", "the thin-line rule",
         "the thin-line rule"},
        {"thin line at scale 1", 100, 100, 72, "0.1 w 10 10 m 90 60 l S", "the thin-line rule", "the thin-line rule"},
        {"thin line at scale 3", 100, 100, 216, "0.1 w 10 10 m 90 60 l S", "the thin-line rule", "the thin-line rule"},
        {"non-uniform CTM", 100, 100, 72, "2 0 0 0.5 0 0 cm 4 w 1 j 5 20 m 45 180 l 30 60 l S", "",
         "Splash's round join under a non-uniform CTM: 2.7% more ink, where mutool agrees within 0.7%"},
        // The outline collapses to no area; the peers draw a hairline.
        {"singular CTM", 100, 100, 72, "1 1 1 1 0 0 cm 2 w 10 10 m 50 20 l S", "the thin-line rule: no area, no ink",
         "the thin-line rule: no area, no ink"},
        {"singular CTM, diagonal image 0", 100, 100, 72, "1 1 -1 -1 50 50 cm 2 w 10 10 m 30 20 l S",
         "the thin-line rule: no area, no ink", "the thin-line rule: no area, no ink"},
        {"W n", 100, 100, 72, "20 20 60 60 re W n 0 0 100 100 re f", "", ""},
        {"W f", 100, 100, 72, "20 20 60 60 re W f 4 w 0 0 m 100 100 l S", "", ""},
        {"W on a star", 100, 100, 144, OutlinesStar(50, 50, 45) + "W n 0 0 100 100 re f", "", ""},
        {"W* on a star", 100, 100, 144, OutlinesStar(50, 50, 45) + "W* n 0 0 100 100 re f", "", ""},
        {"nested clips", 100, 100, 72, "10 10 70 70 re W n 30 30 60 60 re W n 0 0 100 100 re f", "", ""},
        {"a BBox rectangle", 100, 100, 144, "q 15.5 20.25 50 40 re W n 0 0 100 100 re f Q 3 w 5 5 m 95 95 l S", "", ""},
        {"stroke through a clip", 100, 100, 144,
         OutlinesStar(50, 50, 45) + "W* n 5 w 1 J 1 j 10 10 m 90 90 l 90 10 l 10 90 l S", "",
         "Splash's clip edges under a stroke: about 3.7% more ink, where mutool agrees within 1.2%"},
    };
    if (const char* seed = std::getenv("PLOTMERE_RENDER_SEED")) {
        std::mt19937 rng(std::uint32_t(std::strtoul(seed, nullptr, 10)));
        std::uniform_real_distribution<double> coord(5, 95), width(0.5, 8);
        for (int i = 0; i < 12; ++i) {
            std::ostringstream c;
            c << width(rng) << " w " << rng() % 3 << " J " << rng() % 3 << " j ";
            if (rng() % 2)
                c << "[" << 1 + rng() % 6 << " " << 1 + rng() % 4 << "] 0 d ";
            const int n = 3 + int(rng() % 5);
            for (int k = 0; k < n; ++k)
                c << coord(rng) << " " << coord(rng) << (k == 0 ? " m " : " l ");
            c << (rng() % 2 ? "S" : "f");
            const std::string content = c.str();
            const bool roundDashes = content.find(" 1 J ") != std::string::npos &&
                                     content.find(" d ") != std::string::npos && content.back() == 'S';
            rows.push_back({"seeded " + std::to_string(i), 100, 100, 72 * (1 + rng() % 2), content,
                            roundDashes ? kRoundDashes : kOverlaps, kSplashEdges, true});
        }
    }
    return rows;
}

struct Compared {
    double psnr = 0, ink = 0; // ink: |ours - theirs| / theirs
};

Compared Compare(const Raster& ours, const Raster& theirs, const OutlinesFormat& f, const std::string& what)
{
    Compared c;
    EXPECT_EQ(ours.width, theirs.width) << what;
    EXPECT_EQ(ours.height, theirs.height) << what;
    EXPECT_EQ(ours.depth, theirs.depth) << what;
    if (ours.width != theirs.width || ours.height != theirs.height || ours.depth != theirs.depth)
        return c;
    const Planes a = Reduce(ours, f), b = Reduce(theirs, f);
    c.psnr = OutlinesPsnr(a, b);
    // Two pixels' worth of ink counts as none.
    const double slack = 2 * 255.0 * (f.alpha ? 1 : f.channels);
    c.ink = std::fabs(a.ink - b.ink) <= slack ? 0 : std::fabs(a.ink - b.ink) / std::max(a.ink, b.ink);
    return c;
}

// The row drawn k times larger: every length of its content scaled (cap
// and join styles kept), the page too, at the same resolution.
OutlinesRow Enlarged(const OutlinesRow& row, double k)
{
    std::istringstream in(row.content);
    std::vector<std::string> tokens(std::istream_iterator<std::string>{in}, {});
    std::ostringstream out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::string t = tokens[i];
        const bool style = i + 1 < tokens.size() && (tokens[i + 1] == "J" || tokens[i + 1] == "j");
        const bool open = !t.empty() && t.front() == '[', close = !t.empty() && t.back() == ']';
        const std::string number = t.substr(open, t.size() - open - close);
        char* end = nullptr;
        const double v = std::strtod(number.c_str(), &end);
        if (!style && !number.empty() && end && *end == '\0') {
            std::ostringstream scaled;
            scaled << v * k;
            t = (open ? "[" : "") + scaled.str() + (close ? "]" : "");
        }
        out << (i ? " " : "") << t;
    }
    OutlinesRow fine = row;
    fine.name = row.name + ", " + Dpi(k) + " times larger";
    fine.width *= k;
    fine.height *= k;
    fine.content = out.str();
    return fine;
}

// One row in one format against both peers; `ok` false when a peer failed
// or its output could not be read (the caller fails the row then).
struct Judged {
    bool ok = false;
    bool mutoolOk = false, popplerOk = true;
    Compared mutool, poppler;
    std::string figure;
};

Judged Judge(const OutlinesRow& row, const OutlinesFormat& f, const std::string& base)
{
    Judged j;
    {
        std::ofstream(base + ".pdf", std::ios::binary) << OutlinesMakePdf(row, f);
    }
    const Raster ours = OutlinesOurs(row, f);
    // A seeded row says what it drew, so that a miss can be drawn again.
    const std::string what = row.name + " in " + f.mutool + " at " + Dpi(row.dpi) + " dpi" +
                             (row.name.rfind("seeded", 0) == 0 ? " (" + row.content + ")" : "");
    // A peer's raster; a peer that fails or writes nothing readable fails.
    const auto peer = [&](const std::vector<std::string>& argv, const std::string& output, Raster& raster) {
        const auto end = Testing::RunTool(argv, 30);
        EXPECT_TRUE(end.Exited && end.Code == 0) << what << ": " << argv[0] << " " << end.Describe();
        const bool read = end.Exited && end.Code == 0 && ReadNetpbm(output, raster);
        EXPECT_TRUE(read) << what << ": " << argv[0] << "'s output unreadable";
        return read;
    };
    Raster mutool;
    if (!peer({"mutool", "draw", "-q", "-r", Dpi(row.dpi), "-c", f.mutool, "-F", "pam", "-o", base + ".pam",
               base + ".pdf"},
              base + ".pam", mutool))
        return j;
    const Compared m = Compare(ours, mutool, f, what + " against mutool");
    j.mutool = m;
    j.mutoolOk = m.psnr >= 35 && m.ink <= 0.02;
    std::ostringstream figure;
    figure << what << ": mutool " << m.psnr << " dB, ink " << 100 * m.ink << "%";
    if (f.pdftoppm) {
        Raster poppler;
        const std::string failed = Testing::RenderWithPdftoppm(base, Dpi(row.dpi), f.pdftoppm, f.channels, poppler);
        EXPECT_TRUE(failed.empty()) << what << ": " << failed;
        if (!failed.empty())
            return j;
        const Compared p = Compare(ours, poppler, f, what + " against pdftoppm");
        j.poppler = p;
        j.popplerOk = p.psnr >= 30 && p.ink <= 0.02;
        figure << "; pdftoppm " << p.psnr << " dB, ink " << 100 * p.ink << "%";
    }
    j.figure = figure.str();
    j.ok = true;
    return j;
}

TEST(OutlinesPeerTest, RowsAgreeWithMutoolAndPdftoppm)
{
    ASSERT_FALSE(Testing::FindTool("mutool").empty()) << "mutool is missing";
    ASSERT_FALSE(Testing::FindTool("pdftoppm").empty()) << "pdftoppm is missing";
    const std::string dir = ::testing::TempDir() + "outlines_peer_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    int rowIndex = 0;
    for (const OutlinesRow& row : OutlinesRows()) {
        bool mutoolMet = true, popplerMet = true;
        Judged gray;
        for (const OutlinesFormat& f : kOutlinesFormats) {
            const Judged j = Judge(row, f, dir + std::to_string(rowIndex) + "_" + f.mutool);
            ASSERT_TRUE(j.ok) << row.name;
            if (&f == kOutlinesFormats)
                gray = j;
            mutoolMet = mutoolMet && j.mutoolOk;
            popplerMet = popplerMet && j.popplerOk;
            if (row.missMutool.empty())
                EXPECT_TRUE(j.mutoolOk) << j.figure;
            if (row.missPoppler.empty())
                EXPECT_TRUE(j.popplerOk) << j.figure;
            if ((!j.mutoolOk && !row.missMutool.empty()) || (!j.popplerOk && !row.missPoppler.empty()))
                std::cout << "[ listed   ] " << j.figure << " (" << row.missMutool << "; " << row.missPoppler
                          << ")\n";
            if (std::getenv("PLOTMERE_RENDER_VERBOSE"))
                std::cout << j.figure << "\n";
        }
        // A seeded row's misses are the rasterizers' approximations only if
        // they fade with size: drawn eight times larger, in gray, the row
        // meets the figure against at least one peer (ours is not the odd
        // one out), and against each peer it missed it meets the figure or
        // its ink differs at most half as much as at the row's own size. A
        // fault of our outlines would stay. (Larger, not at a higher dpi:
        // round caps and joins are flattened in user space, so at a higher
        // dpi ours would show their facets.)
        if (row.fadesWithResolution && !(mutoolMet && popplerMet)) {
            const OutlinesRow fine = Enlarged(row, 8);
            const Judged j = Judge(fine, kOutlinesFormats[0], dir + std::to_string(rowIndex) + "_fine");
            ASSERT_TRUE(j.ok) << row.name;
            EXPECT_TRUE(j.mutoolOk || j.popplerOk) << "ours differs from both peers: " << j.figure;
            if (!mutoolMet)
                EXPECT_TRUE(j.mutoolOk || j.mutool.ink <= gray.mutool.ink / 2)
                    << "the miss against mutool stays: " << j.figure;
            if (!popplerMet)
                EXPECT_TRUE(j.popplerOk || j.poppler.ink <= gray.poppler.ink / 2)
                    << "the miss against pdftoppm stays: " << j.figure;
            std::cout << "[ larger   ] " << j.figure << "\n";
        }
        ++rowIndex;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
