// The colour tables of axial and radial shadings and the radial set-up,
// entry for entry against testing/shading_oracle.py.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "folian/adp/graphics/Shading.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/document/Document.h"
#include "folian/rendering/shadings/ColorTable.h"
#include "folian/rendering/shadings/Gradients.h"
#include "folian/rendering/testing/PageResources.h"
#include "folian/rendering/testing/RenderFixture.h"
#include "folian/rendering/testing/Tools.h"

namespace Zorvane::Folian::DAL::Rendering {
namespace {

// Splits at commas. An empty text gives an empty list, and a part that is not a number counts as
// 0.
std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        out.push_back(std::strtod(part.c_str(), nullptr));
    return out;
}

// Seventeen significant digits let a double survive the trip through the PDF text unchanged, which
// the exact comparisons depend on.
std::string Array(const std::vector<double>& v)
{
    std::ostringstream out;
    out.precision(17);
    out << '[';
    for (double x : v)
        out << x << ' ';
    out << ']';
    return out.str();
}

// One table row of the oracle's output. c0, c1 and n describe the exponential function written
// into the PDF, while t0, t1, f and the three flags go straight to FillColorArray as arguments.
struct TableCase {
    std::string name, family;
    bool array = false;
    std::vector<double> c0, c1;
    double n = 1, t0 = 0, t1 = 1, f = 0;
    bool e0 = false, e1 = false, reversed = false;
    std::vector<int> expected;
};

// Reads up to the end of the row or the first thing that is not a number, so the caller must
// already have consumed everything up to the colon.
std::vector<int> TableBytes(std::istream& in)
{
    std::vector<int> out;
    int v;
    while (in >> v)
        out.push_back(v);
    return out;
}

// The shading dictionary whose function the case evaluates.
std::string ShadingFor(const TableCase& c)
{
    std::ostringstream f;
    f.precision(17);
    // In the array form each component gets its own one-output function, all with the same
    // exponent; otherwise a single function returns every component.
    if (c.array) {
        f << '[';
        for (std::size_t k = 0; k < c.c0.size(); ++k)
            f << "<< /FunctionType 2 /Domain [0 1] /C0 [" << c.c0[k] << "] /C1 [" << c.c1[k] << "] /N " << c.n
              << " >> ";
        f << ']';
    } else {
        f << "<< /FunctionType 2 /Domain [0 1] /C0 " << Array(c.c0) << " /C1 " << Array(c.c1) << " /N " << c.n
          << " >>";
    }
    // The Coords only complete the dictionary: FillColorArray never receives them. The case's t0
    // and t1 are not written here either, so the parsed shading does not carry them.
    return std::string("<< /ShadingType 2 /ColorSpace ") + (c.family == "gray" ? "/DeviceGray" : "/DeviceRGB") +
           " /Coords [0 0 1 0] /Function " + f.str() + " >>";
}

// Flattens a table into channel values, alpha last in each entry, the order in which the oracle's
// numbers are compared.
template <class Color> std::vector<int> TableBytes(const Color* table);
template <> std::vector<int> TableBytes(const AGG::gray8* t)
{
    std::vector<int> out;
    for (int i = 0; i < kShadingTableSize; ++i) {
        out.push_back(t[i].v);
        out.push_back(t[i].a);
    }
    return out;
}
template <> std::vector<int> TableBytes(const AGG::rgba8* t)
{
    std::vector<int> out;
    for (int i = 0; i < kShadingTableSize; ++i)
        for (int v : {int(t[i].r), int(t[i].g), int(t[i].b), int(t[i].a)})
            out.push_back(v);
    return out;
}

// The first differing entry, or -1.
int FirstDifference(const std::vector<int>& got, const std::vector<int>& expected, int channels)
{
    // Lists of different lengths give -2, so a short or overlong row fails the caller's check
    // against -1 instead of being compared in part.
    if (got.size() != expected.size())
        return -2;
    // Dividing by the channel count turns a position in the flat list into a table entry: position
    // 9 of an RGBA table lies in entry 2.
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i])
            return int(i) / channels;
    return -1;
}

// Runs the Python oracle into a temporary file, parses its rows, builds one PDF that holds all the
// shadings, and then compares first the plain tables and then the radial set-ups with the tables
// they lead to.
TEST(ShadingTables, MatchTheOracle)
{
    // The process id keeps test processes that run at the same time from writing to the same file.
    const auto out = std::filesystem::temp_directory_path() / ("shading_oracle_" + std::to_string(::getpid()));
    const std::string script = std::string(PLOTMERE_SOURCE_DIR) + "/folian/rendering/testing/shading_oracle.py";
    const auto end = Testing::RunTool({"python3", script, out.string()}, 60);
    ASSERT_TRUE(end.Exited && end.Code == 0) << "the oracle failed: " << end.Describe();
    std::ifstream file(out);
    std::vector<TableCase> tables;
    std::vector<std::string> radials;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        // Radial rows have a different layout, so they are kept as text and parsed in the last
        // loop.
        if (kind == "radial") {
            radials.push_back(line);
            continue;
        }
        TableCase c;
        std::string c0, c1, colon;
        int array, e0, e1, reversed;
        in >> c.name >> c.family >> array >> c0 >> c1 >> c.n >> c.t0 >> c.t1 >> e0 >> e1 >> c.f >> reversed >> colon;
        // The colon ends the parameters. If a field is missing or malformed, the stream fails or
        // shifts and the colon is not found here, so the row is refused before its numbers are
        // misread as expected bytes.
        ASSERT_EQ(colon, ":") << line.substr(0, 80);
        c.array = array;
        c.c0 = Numbers(c0);
        c.c1 = Numbers(c1);
        c.e0 = e0;
        c.e1 = e1;
        c.reversed = reversed;
        c.expected = TableBytes(in);
        tables.push_back(c);
    }
    std::filesystem::remove(out);
    // The fixed counts make an oracle that writes too few rows fail, where the loops below would
    // otherwise pass with nothing to check.
    ASSERT_EQ(tables.size(), 12u);
    ASSERT_EQ(radials.size(), 10u);

    // One page whose resources hold every case's shading, plus the
    // black-to-white and red-to-blue ones of the radial rows.
    std::string resources = "/Shading << ";
    for (std::size_t i = 0; i < tables.size(); ++i)
        resources += "/T" + std::to_string(i) + ' ' + ShadingFor(tables[i]) + ' ';
    TableCase redBlue;
    redBlue.family = "rgb";
    redBlue.c0 = {1, 0, 0};
    redBlue.c1 = {0, 0, 1};
    resources += "/R " + ShadingFor(redBlue) + " >>";
    auto document = std::make_shared<DAL::Document>(COS::Testing::MakeStream(Testing::OnePagePdf("", resources)),
                                                    nullptr, DocumentSettings{});
    const std::shared_ptr<Core>& core = document->GetCore();
    const auto pageResources = Testing::PageResources(core->GetPageLeaves().at(0));
    // Returns the functions as the parsed shading holds them, single or array, and hands its
    // colour space back through the reference.
    const auto functionsOf = [&](const std::string& name, ColorSpacePtr& space) {
        const auto shading = pageResources->Shading.entries.at(name);
        ShadingFunctions f;
        f.single = shading->Function;
        f.array = shading->FunctionArray;
        space = shading->ColorSpace;
        return f;
    };

    for (std::size_t i = 0; i < tables.size(); ++i) {
        const TableCase& c = tables[i];
        SCOPED_TRACE(c.name);
        ColorSpacePtr space;
        const ShadingFunctions f = functionsOf("T" + std::to_string(i), space);
        std::vector<int> got;
        if (c.family == "gray") {
            AGG::gray8 table[kShadingTableSize];
            // The colour kind must have as many components as the table's colour type, 1 for gray8
            // and 3 for rgba8, or FillColorArray raises.
            FillColorArray(core->GetFunctions(), core->GetColors(), 1, space, table, f, c.e0, c.e1, c.f, c.reversed,
                           c.t0, c.t1);
            got = TableBytes(table);
        } else {
            AGG::rgba8 table[kShadingTableSize];
            FillColorArray(core->GetFunctions(), core->GetColors(), 3, space, table, f, c.e0, c.e1, c.f, c.reversed,
                           c.t0, c.t1);
            got = TableBytes(table);
        }
        EXPECT_EQ(FirstDifference(got, c.expected, c.family == "gray" ? 2 : 4), -1);
    }

    ColorSpacePtr space;
    const ShadingFunctions redToBlue = functionsOf("R", space);
    for (const std::string& row : radials) {
        std::istringstream in(row);
        std::string kind, name, colon;
        double coords[6];
        int e0, e1, ok;
        in >> kind >> name;
        for (double& v : coords)
            in >> v;
        in >> e0 >> e1 >> colon >> ok;
        SCOPED_TRACE(name);
        RadialSetup setup;
        // Rows marked as not ok expect Compute to refuse the circles; nothing after that flag is
        // read for them.
        ASSERT_EQ(setup.Compute(coords, e0, e1), bool(ok));
        if (!ok)
            continue;
        double c[6], start, end, fraction;
        int scaled, nested, reversed, es, ee, larger;
        for (double& v : c)
            in >> v;
        in >> scaled >> nested >> start >> end >> fraction >> reversed >> es >> ee >> larger >> colon;
        // The doubles are compared for equality, not within a tolerance, so the set-up has to take
        // the same floating-point steps as the oracle.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(setup.c[i], c[i]) << i;
        EXPECT_EQ(setup.scaled, bool(scaled));
        EXPECT_EQ(setup.nested, bool(nested));
        EXPECT_EQ(setup.start, start);
        EXPECT_EQ(setup.end, end);
        EXPECT_EQ(setup.fraction, fraction);
        EXPECT_EQ(setup.reversed, bool(reversed));
        EXPECT_EQ(setup.extendStart, bool(es));
        EXPECT_EQ(setup.extendEnd, bool(ee));
        EXPECT_EQ(setup.largerRoot, bool(larger));
        AGG::rgba8 table[kShadingTableSize];
        // The table is filled from the values the set-up computed, not from the row's own, so this
        // checks the two stages together. The Domain stays at its default of 0 to 1.
        FillColorArray(core->GetFunctions(), core->GetColors(), 3, space, table, redToBlue, setup.extendStart,
                       setup.extendEnd, setup.fraction, setup.reversed);
        EXPECT_EQ(FirstDifference(TableBytes(table), TableBytes(in), 4), -1);
    }
}

// The radial gradient's value is the radius through the point, in
// sixteenths; a centre on the other circle moves that radius by one.
TEST(ShadingTables, TwoCircleGradientValues)
{
    // Setup takes x, y and radius of each circle in whole units, while calculate takes and returns
    // sixteenths, hence the factors of 16.
    TwoCircleGradient g;
    ASSERT_TRUE(g.Setup(0, 0, 1, 0, 0, 10));
    // Concentric: the distance from the centre.
    EXPECT_EQ(g.calculate(5 * 16, 0, 0), 80);
    // A 3-4-5 triangle: the root of 48 x 48 + 64 x 64 is 80.
    EXPECT_EQ(g.calculate(3 * 16, 4 * 16, 0), 80);
    ASSERT_TRUE(g.Setup(0, 0, 2, 2, 0, 5));
    // The centres are 2 apart, so the second lies on the first circle, and its radius of 2 x 16 =
    // 32 becomes 31.
    EXPECT_EQ(g.r0, 31);
    ASSERT_TRUE(g.Setup(0, 0, 2, 5, 0, 5));
    // Here the centres are 5 apart, which puts the first on the second circle, and 5 x 16 = 80
    // becomes 81.
    EXPECT_EQ(g.r1, 81);
    // Sixteenths past 32 bits: degenerate.
    EXPECT_FALSE(g.Setup(0, 0, 1, 2e8, 0, 5));
    // A point on no circle of two disjoint equal circles' family.
    ASSERT_TRUE(g.Setup(0, 0, 1, 10, 0, 1));
    // Two circles of radius 1 sweep a band that reaches 1 unit to either side of their axis, and
    // this point is 50 units away.
    EXPECT_EQ(g.calculate(5 * 16, 50 * 16, 0), kNoGradientValue);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Rendering
