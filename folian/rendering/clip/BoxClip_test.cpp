// The box cut against the plain Sutherland-Hodgman cut of every contour
// by all four sides.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "folian/rendering/clip/BoxClip.h"
#include "folian/rendering/state/PathStorage.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

struct Point {
    double x, y;
};

// The vertices a clip gives from its start.
std::vector<PathStorage::Vertex> VerticesOf(BoxClip<PathStorage>& clip)
{
    clip.rewind(0);
    std::vector<PathStorage::Vertex> got;
    double x, y;
    unsigned command;
    while (!agg::is_stop(command = clip.vertex(&x, &y)))
        got.push_back({x, y, command});
    return got;
}

// The same commands and coordinates, bit for bit.
testing::AssertionResult SameVertices(const std::vector<PathStorage::Vertex>& got,
                                      const std::vector<PathStorage::Vertex>& want)
{
    if (got.size() != want.size())
        return testing::AssertionFailure() << got.size() << " vertices, not " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i].command != want[i].command || std::memcmp(&got[i].x, &want[i].x, sizeof got[i].x) != 0 ||
            std::memcmp(&got[i].y, &want[i].y, sizeof got[i].y) != 0)
            return testing::AssertionFailure() << "vertex " << i;
    return testing::AssertionSuccess();
}

// Each contour cut by the four sides in turn, as the cut is defined.
std::vector<PathStorage::Vertex> PlainCut(const std::vector<std::vector<Point>>& contours, const double* box)
{
    std::vector<PathStorage::Vertex> out;
    for (std::vector<Point> c : contours) {
        for (int side = 0; side < 4 && c.size() >= 3; ++side) {
            const bool isX = side == 0 || side == 2;
            const double edge = box[side];
            const auto in = [&](const Point& p) {
                const double v = isX ? p.x : p.y;
                return side < 2 ? v >= edge : v <= edge;
            };
            std::vector<Point> next;
            for (std::size_t i = 0; i < c.size(); ++i) {
                const Point& a = c[i];
                const Point& b = c[(i + 1) % c.size()];
                if (in(a))
                    next.push_back(a);
                if (in(a) != in(b)) {
                    const Point& o = in(a) ? b : a;
                    const Point& p = in(a) ? a : b;
                    const double t = isX ? (edge - o.x) / (p.x - o.x) : (edge - o.y) / (p.y - o.y);
                    next.push_back(isX ? Point{edge, o.y + t * (p.y - o.y)} : Point{o.x + t * (p.x - o.x), edge});
                }
            }
            c.swap(next);
        }
        if (c.size() >= 3) {
            out.push_back({c[0].x, c[0].y, PathStorage::MoveTo});
            for (std::size_t i = 1; i < c.size(); ++i)
                out.push_back({c[i].x, c[i].y, PathStorage::LineTo});
            out.push_back({0, 0, PathStorage::EndPolyClose});
        }
    }
    return out;
}

// Seeded outlines of one to four contours of 3 to 12 points: inside the
// box, across one or two of its sides, around it and far off it. Every
// vertex, coordinate bits and command, equals the plain cut's.
TEST(BoxClipTest, CutsEqualThePlainCutOnSeededOutlines)
{
    const double box[4] = {-64, -64, 164, 164};
    std::mt19937 random(4646);
    std::uniform_int_distribution<int> contoursOf(1, 4), pointsOf(3, 12), placement(0, 4);
    std::size_t compared = 0, cut = 0, small = 0;
    for (int round = 0; round < 5000; ++round) {
        std::vector<std::vector<Point>> contours(std::size_t(contoursOf(random)));
        PathStorage path;
        for (std::vector<Point>& c : contours) {
            // Mostly inside; else spread over one side, both, or far out.
            const int where = placement(random);
            const double lo = where == 0 ? -60 : where == 1 ? -120 : where == 2 ? 100 : where == 3 ? -400 : 300;
            const double hi = where == 0 ? 160 : where == 1 ? 50 : where == 2 ? 250 : where == 3 ? 500 : 900;
            std::uniform_real_distribution<double> at(lo, hi);
            c.resize(std::size_t(pointsOf(random)));
            for (std::size_t i = 0; i < c.size(); ++i) {
                c[i] = {at(random), at(random)};
                if (i == 0)
                    path.move_to(c[i].x, c[i].y);
                else
                    path.line_to(c[i].x, c[i].y);
            }
            path.close_polygon();
        }
        const std::vector<PathStorage::Vertex> want = PlainCut(contours, box);
        // Contours of up to eight points are cut on the stack; the vectors'
        // cut (PlainCuts) must give the same vertices.
        for (const bool plain : {false, true}) {
            BoxClip<PathStorage> clip(path, box[0], box[1], box[2], box[3]);
            if (plain)
                clip.PlainCuts();
            const std::vector<PathStorage::Vertex> got = VerticesOf(clip);
            ASSERT_TRUE(SameVertices(got, want)) << round << ' ' << plain;
            compared += got.size();
            if (!plain)
                for (const auto& v : got)
                    cut += v.x == box[0] || v.x == box[2] || v.y == box[1] || v.y == box[3];
        }
        for (const auto& c : contours)
            small += c.size() <= 8;
    }
    // Vertices were compared, many of them on the box's sides, and about
    // half the contours were small enough for the stack.
    EXPECT_GT(compared, 100000u);
    EXPECT_GT(cut, 5000u);
    EXPECT_GT(small, 3000u);
}


// Cuts that live at the same time, as a cut inside another's delivery
// does, built in a seeded order and read after the others were built and
// ended, one batch after another on the same thread and on a fresh one:
// each equals the plain cut of its own outline.
TEST(BoxClipTest, CutsAliveAtOnceKeepTheirOwnVertices)
{
    const double box[4] = {0, 0, 100, 100};
    std::mt19937 random(6571);
    std::uniform_int_distribution<int> pointsOf(3, 12), alive(1, 6);
    std::uniform_real_distribution<double> at(-50, 150);
    std::size_t compared = 0;
    const auto batches = [&](int count) {
        for (int round = 0; round < count; ++round) {
            const int n = alive(random);
            std::vector<std::vector<std::vector<Point>>> contours(static_cast<std::size_t>(n), std::vector<std::vector<Point>>(1));
            std::vector<PathStorage> paths(static_cast<std::size_t>(n));
            std::vector<std::unique_ptr<BoxClip<PathStorage>>> clips;
            for (int k = 0; k < n; ++k) {
                std::vector<Point>& c = contours[std::size_t(k)][0];
                c.resize(std::size_t(pointsOf(random)));
                for (std::size_t i = 0; i < c.size(); ++i) {
                    c[i] = {at(random), at(random)};
                    i == 0 ? paths[std::size_t(k)].move_to(c[i].x, c[i].y) : paths[std::size_t(k)].line_to(c[i].x, c[i].y);
                }
                paths[std::size_t(k)].close_polygon();
                clips.push_back(std::make_unique<BoxClip<PathStorage>>(paths[std::size_t(k)], box[0], box[1], box[2], box[3]));
            }
            // Built in a seeded order; the first one ends before the rest
            // are read, and a later batch takes its vectors.
            std::vector<int> order(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k)
                order[std::size_t(k)] = k;
            std::shuffle(order.begin(), order.end(), random);
            for (int k : order)
                clips[std::size_t(k)]->NotFinite();
            for (int k = n - 1; k >= 0; --k) {
                const std::vector<PathStorage::Vertex> want = PlainCut(contours[std::size_t(k)], box);
                BoxClip<PathStorage>& clip = *clips[std::size_t(k)];
                const std::vector<PathStorage::Vertex> got = VerticesOf(clip);
                ASSERT_TRUE(SameVertices(got, want)) << round << ' ' << k;
                compared += got.size();
                clips[std::size_t(k)].reset();
            }
        }
    };
    batches(2000);
    std::thread fresh([&] { batches(200); });
    fresh.join();
    EXPECT_GT(compared, 30000u);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
