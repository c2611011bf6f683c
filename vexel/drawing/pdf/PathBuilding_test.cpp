// The points of a path of lines read straight off the path against the
// points of its flattening (FlattenPath, then ToPoints), on seeded paths
// with every command the builders make, coordinates that are not numbers
// or lie past the coordinate bound, stray stops, and output lists that
// already hold points. They must agree to the bit; a curve leaves the
// straight read.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "quelm/Limits.h"
#include "vexel/core/geometry/PathClipper.h"
#include "vexel/drawing/pdf/PathBuilding.h"

namespace Zorvane::Vexel::PDF {
namespace {

std::string Describe(const std::vector<PlanePoint>& points, const std::vector<int>& types)
{
    std::ostringstream out;
    out << points.size() << " points, " << types.size() << " types:";
    for (std::size_t i = 0; i < points.size(); ++i)
        out << ' ' << std::bit_cast<std::uint64_t>(points[i].x) << ',' << std::bit_cast<std::uint64_t>(points[i].y);
    for (int t : types)
        out << ' ' << t;
    return out.str();
}

double Coordinate(std::mt19937& random)
{
    std::uniform_int_distribution<int> pick(0, 1000000);
    const double bound = Quelm::GetLimits().pathCoordinate;
    switch (pick(random) % 12) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return bound * (1 + pick(random) % 3);
    case 2: return -bound * 1.5;
    case 3: return std::numeric_limits<double>::infinity();
    case 4: return -0.0;
    default: return (pick(random) % 200000) / 100.0 - 1000.0;
    }
}

Path SeededPath(std::mt19937& random, bool curves)
{
    std::uniform_int_distribution<int> pick(0, 1000000);
    Path path;
    const int n = pick(random) % 14;
    for (int i = 0; i < n; ++i) {
        const int kind = pick(random) % (curves ? 9 : 8);
        switch (kind) {
        case 0:
        case 1: path.MoveTo(Coordinate(random), Coordinate(random)); break;
        case 2:
        case 3:
        case 4: path.LineTo(Coordinate(random), Coordinate(random)); break;
        case 5: path.AddVertex(0, 0, Path::kCmdEndPoly | Path::kFlagClose); break;
        case 6: path.AddVertex(0, 0, pick(random) % 4 == 0 ? Path::kCmdStop : Path::kCmdEndPoly); break;
        case 7: path.AddVertex(0, 0, Path::kCmdEndPoly | Path::kFlagClose | Path::kFlagCCW); break;
        default:
            path.Curve4(Coordinate(random), Coordinate(random), Coordinate(random), Coordinate(random),
                        Coordinate(random), Coordinate(random));
            break;
        }
    }
    return path;
}

TEST(PathBuildingTest, SeededLinePointsMatchTheFlattenedPoints)
{
    int compared = 0, curved = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(0, 1000000);
        const bool curves = seed % 5 == 0;
        const Path path = SeededPath(random, curves);
        PathMatrix m;
        const int matrixKind = pick(random) % 3;
        if (matrixKind == 1)
            m = {0.75, 0, 0, -0.75, 10.5, 792};
        else if (matrixKind == 2)
            m = {Coordinate(random) / 100, 0.3, -0.3, 1.7, Coordinate(random), Coordinate(random)};
        const PathMatrix* matrix = matrixKind == 0 ? nullptr : &m;
        // Some lists already hold a point: the first-point rule reads them.
        std::vector<PlanePoint> held;
        std::vector<int> heldTypes;
        if (pick(random) % 4 == 0) {
            held.push_back({1, 2});
            heldTypes.push_back(pick(random) % 3);
        }

        std::vector<PlanePoint> plain = held, quick = held;
        std::vector<int> plainTypes = heldTypes, quickTypes = heldTypes;
        ToPoints(FlattenPath(path, matrix), plain, plainTypes);
        if (!ToLinePoints(path, matrix, quick, quickTypes)) {
            ++curved;
            EXPECT_EQ(Describe(quick, quickTypes), Describe(held, heldTypes)) << "seed " << seed;
            continue;
        }
        ++compared;
        ASSERT_EQ(Describe(quick, quickTypes), Describe(plain, plainTypes)) << "seed " << seed;
    }
    // Both ways were taken, many times each.
    EXPECT_GT(compared, 2000);
    EXPECT_GT(curved, 100);
}

} // namespace
} // namespace Zorvane::Vexel::PDF
