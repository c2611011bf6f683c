#pragma once

// Small tests on points, segments, polygons and integer rectangles in
// whatever space and unit the caller works in. Pure; any thread may call
// them. Angles are in degrees with pi taken as 3.14159265358979.
namespace Zorvane::Vexel {

struct PlanePoint {
    double x = 0, y = 0;
};

double GetDistance(const PlanePoint& p, const PlanePoint& q);

// foot becomes the foot of the perpendicular from p on the line ab; true
// when it lies in the box of a and b widened by t on every side. A segment
// shorter than t gives its midpoint and false.
bool ProjectPointOnSegment(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b, PlanePoint& foot, double t);

// Where p lies against the polygon of count points (closed adds a visit of
// the first point again): 10 + i when within t of the vertex of visit i
// (the first such visit), 2 on an edge (within t of it), 1 inside by the
// turns of the direction angle, 0 outside. A count below 1, or an angle
// sum that is not finite, gives 0.
int LocatePointInPolygon(const PlanePoint& p, const PlanePoint* points, int count, double t, bool closed);

// A closed ring is answered by counting crossings where that gives the
// angles' answer (no edge nearly opposite the point, no vertex within t):
// on by default, per thread; the tests turn it off to compare.
void SetCrossingShortcut(bool on);

// The rectangles a..c by b..d (b and d in either order) and e..g by f..h
// meet or touch; the first axis's bounds are taken in the order passed.
bool RectsTouch(int a, int b, int c, int d, int e, int f, int g, int h);

} // namespace Zorvane::Vexel
