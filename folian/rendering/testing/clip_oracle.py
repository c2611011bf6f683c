#!/usr/bin/env python3
"""Expected clip areas, by the shoelace formula over the expected polygons.

Clipper works on a grid of 1/100 px: the input vertices are rounded to it
and so is every crossing it makes, so the expected polygons are built from
the rounded vertices with their crossings rounded the same way (halves away
from zero). Prints "name area" lines.
"""
import math
from fractions import Fraction as F


def grid(v):
    # Clipper's rounding of a scaled coordinate.
    s = v * 100
    return F(math.floor(s + F(1, 2)) if s >= 0 else math.ceil(s - F(1, 2)), 100)


def shoelace(points):
    a = F(0)
    for i in range(len(points)):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % len(points)]
        a += x1 * y2 - x2 * y1
    return abs(a) / 2


def crossing(p1, p2, p3, p4):
    (x1, y1), (x2, y2), (x3, y3), (x4, y4) = p1, p2, p3, p4
    d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4)
    t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d
    return grid(x1 + t * (x2 - x1)), grid(y1 + t * (y2 - y1))


def star(cx, cy, r):
    """The five points of the star in drawing order (every second corner)."""
    corners = [(grid(F(cx + r * math.cos(math.radians(90 + 72 * k)))),
                grid(F(cy + r * math.sin(math.radians(90 + 72 * k))))) for k in range(5)]
    return [corners[(2 * k) % 5] for k in range(5)]


def star_areas(cx, cy, r):
    pts = star(cx, cy, r)
    edges = [(pts[i], pts[(i + 1) % 5]) for i in range(5)]
    # The inner corner between star points i and i+1 lies where edge i-1
    # crosses edge i+1 ... found as the crossing of the two edges that
    # share neither end.
    corners = [(grid(F(cx + r * math.cos(math.radians(90 + 72 * k)))),
                grid(F(cy + r * math.sin(math.radians(90 + 72 * k))))) for k in range(5)]
    inner = []
    outline = []
    for k in range(5):
        # Edges from corner k-1 to k+1 and from corner k to k+2 cross
        # between corners k and k+1 (in corner order).
        a = crossing(corners[(k - 1) % 5], corners[(k + 1) % 5], corners[k], corners[(k + 2) % 5])
        inner.append(a)
        outline += [corners[k], a]
    del edges
    nonzero = shoelace(outline)
    evenodd = nonzero - shoelace(inner)
    return nonzero, evenodd


def main():
    nz, eo = star_areas(200, 200, 150)
    print("star-nonzero", float(nz))
    print("star-evenodd", float(eo))
    # The star inside a clip of two rectangles and a diamond: every edge
    # and crossing on the grid.
    print("nested-rectangles", float(shoelace([(F(50), F(60)), (F(250), F(60)), (F(250), F(180)), (F(50), F(180))])))
    diamond = [(F(150), F(20)), (F(280), F(150)), (F(150), F(280)), (F(20), F(150))]
    print("diamond", float(shoelace(diamond)))
    # The diamond cut by the rectangle 50..250 x 60..180: the octagon left.
    octagon = [(F(110), F(60)), (F(190), F(60)), (F(250), F(120)), (F(250), F(180)), (F(50), F(180)),
               (F(50), F(120))]
    print("diamond-in-rectangles", float(shoelace(octagon)))
    print("bbox", float(shoelace([(grid(F("10.125")), grid(F("20.5"))), (grid(F("120.333")), grid(F("20.5"))),
                                  (grid(F("120.333")), grid(F("90.25"))), (grid(F("10.125")), grid(F("90.25")))])))
    return 0


if __name__ == "__main__":
    main()
