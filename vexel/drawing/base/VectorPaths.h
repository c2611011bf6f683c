#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "vexel/core/geometry/Path.h"
#include "vexel/tokens/records/PageRecords.h"
#include "vexel/tokens/records/ShapeList.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"
#include "vexel/util/geometry/PlaneGeometry.h"

// The drawers' entry points for painted paths: shapes (AddPath and its
// polygons, holes bridged into their outlines), horizontal and vertical
// vector lines (AddVGHL, AddVGVL) and background regions. They write the
// page records that the tokenizer keeps; VectorRecords names where those
// live, so that the same code serves any holder of them.

namespace Zorvane::Vexel {

class LineIndex;

// Where the entry points write (the tokenizer's records), and the settings
// they read.
struct VectorRecords {
    // Filled at the front (see Shape).
    ShapeList* shapes = nullptr;
    // Least y of all shapes in twips, -1 while there is none.
    std::int32_t* topShapeY = nullptr;
    // Called when the first shape enters an empty list.
    std::function<void(ShapeList::iterator)> firstShape;

    // Falling drawing order: filled at the front.
    std::vector<FilledBox>* filledBoxes = nullptr;
    std::vector<FilledBoxPolygon>* filledBoxPolygons = nullptr;
    // 0 while there is none; the first may be left out.
    std::int32_t* firstFilledBoxOrder = nullptr;
    std::int32_t* lastFilledBoxOrder = nullptr;

    std::vector<BackgroundRegion>* backgroundRegions = nullptr;
    bool* complexGraphics = nullptr;
    std::uint64_t* pathPointCount = nullptr;
    // The collected graphics' extent; -1 while unset.
    std::int32_t* minX = nullptr;
    std::int32_t* maxX = nullptr;
    std::int32_t* minY = nullptr;
    std::int32_t* maxY = nullptr;

    std::vector<VGLine>* hLines = nullptr;
    std::vector<VGLine>* hPieces = nullptr;
    std::vector<VGLine>* vLines = nullptr;
    std::vector<VGLine>* vPieces = nullptr;
    std::vector<FilledRect>* filledRects = nullptr;
    // The lines' indexes, kept across the page's paths (made on first use);
    // without them each path indexes its list anew.
    std::shared_ptr<LineIndex>* hLineIndex = nullptr;
    std::shared_ptr<LineIndex>* vLineIndex = nullptr;

    // Switch byte 2: strokes reach the shape list.
    bool strokesToShapes = true;
    // Switch byte 9: DXF and DWG output (thin polygons keep their size).
    bool drawingOutput = false;
    // The drawer's split-background flag.
    bool splitBackground = false;
    // The options VectGrAccuracy, UseClippingPath, UseFilledRects.
    double accuracy = 0.01;
    bool useClippingPath = true;
    bool useFilledRects = true;
};

// Owns a full set of records, for tests.
struct VectorStore {
    ShapeList shapes;
    std::int32_t topShapeY = -1;
    std::vector<FilledBox> filledBoxes;
    std::vector<FilledBoxPolygon> filledBoxPolygons;
    std::int32_t firstFilledBoxOrder = 0;
    std::int32_t lastFilledBoxOrder = 0;
    std::vector<BackgroundRegion> backgroundRegions;
    bool complexGraphics = false;
    std::uint64_t pathPointCount = 0;
    std::int32_t extent[4] = {-1, -1, -1, -1};
    std::vector<VGLine> hLines, hPieces, vLines, vPieces;
    std::vector<FilledRect> filledRects;
    std::shared_ptr<LineIndex> hLineIndex, vLineIndex;

    // Every pointer aimed at this store; the settings at their defaults.
    VectorRecords Records();
};

// Point types of a flattened path.
enum PathPointType : int {
    kPointFirst = 0,
    kPointNext = 1,
    kPointCloses = 2,
};

// One painted path, flattened into page space.
struct PathInput {
    const std::vector<PlanePoint>* points = nullptr;
    const std::vector<int>* types = nullptr;
    // One per point or none; -1.0: the path's width applies.
    const double* widths = nullptr;
    std::size_t count = 0;
    // Receives the first point of the current subpath.
    PlanePoint* scratch = nullptr;
    // The clip path in page space, curves flattened.
    const Path* clip = nullptr;
    // The path's box widened by its width plus 3.
    std::int32_t maxX = 0, minY = 0, minX = 0, maxY = 0;
    double width = 0;
    // 0xAARRGGBB.
    std::uint32_t color = 0xFF000000u;
    std::int32_t order = 0;
    bool filledBox = false;
    bool countPoints = false;
    bool collectShapes = false;
    bool fill = false;
    bool collect = false;
};

// [first, last] of each subpath: one ends at a point that closes it,
// before a point that starts another, or at the end.
std::vector<std::pair<std::size_t, std::size_t>> SplitSubpaths(const std::vector<int>& types, std::size_t count);

// The segments a1-a2 and b1-b2 meet, within t: their lines cross (not
// parallel by more than t * t of the determinant) at a point inside both
// boxes widened by t. out receives it when given.
bool SegmentIntersection(const PlanePoint& a1, const PlanePoint& a2, const PlanePoint& b1, const PlanePoint& b2,
                         PlanePoint* out, double t);

// A path into shapes: line shapes clipped to the clip for a stroke, polygon
// shapes with their holes bridged for a fill; in the collect walk only the
// page's graphics extent, point count, complexity and background regions;
// in filled-box mode the filled boxes that hide glyphs. Fewer points than
// the count, or types not matching the points, raise "Vexel::wrongParam"
// from "Vexel::Draw::AddPath" (lines 499, 503).
void AddPath(VectorRecords& records, const PathInput& input);

// One polygon into shape records (its points become twips in place); the
// types, when given, say where rings close, else `close` does for the
// whole. Returns `close`.
bool AddPolygonShape(VectorRecords& records, PlanePoint* points, std::size_t count, std::int32_t order, double width,
                     std::uint32_t color, bool close, const int* types);

// A region behind the text: merged with every region it meets.
void AddBackgroundRegion(VectorRecords& records, std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom, std::int32_t order);

// The fill branch of AddPath for one path's working copies.
void AddFilledPolygons(VectorRecords& records, const std::vector<PlanePoint>& points, const std::vector<int>& types,
                       std::size_t count, double width, std::uint32_t color, std::int32_t order);

// The lines of a painted path (color already 0x00BBGGRR), clipped to the
// clip's box quad. Bad arguments raise "Vexel::wrongParam" from
// "Vexel::Draw::AddVGHL" (lines 1952, 1956, 1960) or "Vexel::Draw::AddVGVL"
// (2460, 2464, 2468).
struct LineInput {
    const std::vector<PlanePoint>* points = nullptr;
    const std::vector<int>* types = nullptr;
    std::size_t count = 0;
    const PlanePoint* quad = nullptr;
    double width = 0;
    std::uint32_t color = 0;
    std::int32_t order = 0;
    bool fill = false;
};
void AddVGHL(VectorRecords& records, const LineInput& input, bool useFilledRectBorders);
void AddVGVL(VectorRecords& records, const LineInput& input, bool useFilledRectBorders);

// p is inside the upright rectangle `quad` (four corners in turn) by a unit
// and by 4 t at least, far from its corners and edges: where
// LocatePointInPolygon of the quad can only answer inside (1).
bool DeepInsideUpright(const PlanePoint& p, const PlanePoint* quad, double t);

// That inside, made once for a quad and t that many points are tested
// against (a path's clip): Holds(p) is DeepInsideUpright(p, quad, t).
struct DeepBox {
    bool usable = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    bool Holds(const PlanePoint& p) const { return usable && p.x > left && p.x < right && p.y > top && p.y < bottom; }
};
DeepBox DeepBoxOf(const PlanePoint* quad, double t);

// The piece of a-b inside the quad, within t; false when there is none.
bool ClipSegmentToQuad(PlanePoint& a, PlanePoint& b, const PlanePoint* quad, double t);

} // namespace Zorvane::Vexel
