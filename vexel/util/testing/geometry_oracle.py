#!/usr/bin/env python3
"""Plane geometry cases with answers in exact rational arithmetic.

  geometry_oracle.py project N SEED OUT
      "px py ax ay bx by t fx fy flag near" rows (hex floats): the exact foot
      rounded to the nearest double, the exact flag, and near = 1 where the
      exact foot lies within 1e-9 of a bound of the widened box (or t^2 is
      within 1e-9 of the squared length), where a double may decide either way.
  geometry_oracle.py polygon N SEED OUT
      "poly t x0 y0 x1 y1 ..." rows, each followed by "pt x y expected" rows:
      the even-odd parity (1, 0) for points beyond 2t of every vertex and
      edge, 10 + i for points within t/2 of vertex i and away from what comes
      before it, 2 for points within t/2 of an edge at least 1000 t long, a
      quarter length from an end.
  geometry_oracle.py rects N SEED OUT
      "a b c d e f g h touch" rows of ordered rectangles, touch being the
      intersection of the closed rectangles.

Every coordinate is a multiple of 2^-20 below 2^10, so integer arithmetic
on the coordinates times 2^20 is exact; Fraction does the divisions.
"""
import math
import random
import sys
from fractions import Fraction

GRID = 2 ** 20


def snap(x):
    return round(x * GRID) / GRID


def ints(*xs):
    return [int(x * GRID) for x in xs]


def project_case(rng):
    scale = rng.choice([1.0, 16.0, 1000.0])
    ax, ay, bx, by = (snap(rng.uniform(-scale, scale)) for _ in range(4))
    if rng.randrange(8) == 0:
        bx, by = snap(ax + rng.uniform(-1e-3, 1e-3) * scale), snap(ay + rng.uniform(-1e-3, 1e-3) * scale)
    if rng.randrange(10) == 0:
        by = ay  # axis-parallel segments
    u, v = rng.uniform(-0.3, 1.3), rng.uniform(-0.5, 0.5)
    px = snap(ax + u * (bx - ax) - v * (by - ay))
    py = snap(ay + u * (by - ay) + v * (bx - ax))
    length = math.hypot(bx - ax, by - ay)
    t = snap(length * rng.choice([rng.uniform(0, 0.3), rng.uniform(0.9, 1.1), rng.uniform(0, 0.01)]))
    if t <= 0:
        t = 1 / GRID
    return px, py, ax, ay, bx, by, t


def project_exact(px, py, ax, ay, bx, by, t):
    PX, PY, AX, AY, BX, BY, T = ints(px, py, ax, ay, bx, by, t)
    dy, dx = AY - BY, BX - AX
    d = -(dy * dy + dx * dx)
    tol = Fraction(1, 10 ** 9)
    near_short = abs(Fraction(T * T - abs(d), GRID * GRID)) < tol
    if T * T > abs(d):
        return Fraction(AX + BX, 2 * GRID), Fraction(AY + BY, 2 * GRID), False, near_short
    c = AX * dy + AY * dx
    e = dx * PX - dy * PY
    fx = Fraction(-dy * c - e * dx, d * GRID)
    fy = Fraction(e * dy - c * dx, d * GRID)
    bounds = [(min(AX, BX) - T, max(AX, BX) + T, fx), (min(AY, BY) - T, max(AY, BY) + T, fy)]
    flag = all(Fraction(lo, GRID) <= f <= Fraction(hi, GRID) for lo, hi, f in bounds)
    near = near_short or any(abs(f - Fraction(b, GRID)) < tol for lo, hi, f in bounds for b in (lo, hi))
    return fx, fy, flag, near


def write_project(count, seed, path):
    rng = random.Random(seed)
    with open(path, "w") as out:
        for _ in range(count):
            case = project_case(rng)
            fx, fy, flag, near = project_exact(*case)
            fields = [x.hex() for x in case] + [float(fx).hex(), float(fy).hex(), str(int(flag)), str(int(near))]
            out.write("\t".join(fields) + "\n")


def segment_distance(p, a, b):
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    length2 = dx * dx + dy * dy
    s = 0.0 if length2 == 0 else max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - ay) * dy) / length2))
    return math.hypot(p[0] - ax - s * dx, p[1] - ay - s * dy)


def chebyshev(p, v):
    return max(abs(p[0] - v[0]), abs(p[1] - v[1]))


def parity(p, ring):
    """Even-odd crossings of a ray to +x, in integers."""
    PX, PY = ints(*p)
    inside = False
    for a, b in zip(ring, ring[1:] + ring[:1]):
        AX, AY = ints(*a)
        BX, BY = ints(*b)
        if (AY > PY) != (BY > PY):
            num, den = (PY - AY) * (BX - AX), BY - AY
            left = (PX - AX) * den
            if (left < num) if den > 0 else (left > num):
                inside = not inside
    return int(inside)


def random_polygon(rng):
    n = rng.randrange(3, 11)
    if rng.randrange(2):
        cx, cy = rng.uniform(-200, 200), rng.uniform(-200, 200)
        angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
        ring = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a, r in
                ((a, rng.uniform(50, 300)) for a in angles)]
    else:
        ring = [(rng.uniform(-400, 400), rng.uniform(-400, 400)) for _ in range(n)]
    return [(snap(x), snap(y)) for x, y in ring]


def polygon_points(ring, t, rng, per_kind):
    n = len(ring)
    visits = ring + ring[:1]
    edges = list(zip(visits, visits[1:]))  # edge k is tested at visit k + 1
    xs, ys = [x for x, _ in ring], [y for _, y in ring]
    points = []
    for _ in range(3 * per_kind):
        p = (snap(rng.uniform(min(xs) - 50, max(xs) + 50)), snap(rng.uniform(min(ys) - 50, max(ys) + 50)))
        if all(math.dist(p, v) > 2 * t for v in ring) and all(segment_distance(p, a, b) > 2 * t for a, b in edges):
            points.append((p, parity(p, ring)))
    for _ in range(per_kind):
        i = rng.randrange(n)
        r, a = rng.uniform(0, 0.45 * t), rng.uniform(0, 2 * math.pi)
        p = (snap(ring[i][0] + r * math.cos(a)), snap(ring[i][1] + r * math.sin(a)))
        if all(chebyshev(p, v) > 1.01 * t for v in ring[:i]) and \
                all(segment_distance(p, a, b) > 2.5 * t for a, b in edges[:max(i - 1, 0)]):
            points.append((p, 10 + i))
    for _ in range(per_kind):
        k = rng.randrange(n)
        (ax, ay), (bx, by) = edges[k]
        length = math.hypot(bx - ax, by - ay)
        if length < 1000 * t:
            continue
        u, v = rng.choice([0.25, 0.75]), rng.uniform(-0.45, 0.45) * t
        p = (snap(ax + u * (bx - ax) - v * (by - ay) / length), snap(ay + u * (by - ay) + v * (bx - ax) / length))
        if all(chebyshev(p, w) > 1.01 * t for w in visits[:k + 2]) and \
                all(segment_distance(p, a, b) > 2.5 * t for a, b in edges[:k]):
            points.append((p, 2))
    return points


def write_polygon(count, seed, path):
    rng = random.Random(seed)
    written = 0
    with open(path, "w") as out:
        while written < count:
            ring = random_polygon(rng)
            t = snap(rng.uniform(0.01, 0.3))
            out.write("poly\t" + t.hex() + "\t" + "\t".join(f"{x.hex()}\t{y.hex()}" for x, y in ring) + "\n")
            for (x, y), expected in polygon_points(ring, t, rng, 10):
                out.write(f"pt\t{x.hex()}\t{y.hex()}\t{expected}\n")
                written += 1


def write_rects(count, seed, path):
    rng = random.Random(seed)
    with open(path, "w") as out:
        for _ in range(count):
            a, c = sorted(rng.randrange(-20, 21) for _ in range(2))
            b, d = sorted(rng.randrange(-20, 21) for _ in range(2))
            e, g = sorted(rng.randrange(-20, 21) for _ in range(2))
            f, h = sorted(rng.randrange(-20, 21) for _ in range(2))
            touch = max(a, e) <= min(c, g) and max(b, f) <= min(d, h)
            out.write(f"{a}\t{b}\t{c}\t{d}\t{e}\t{f}\t{g}\t{h}\t{int(touch)}\n")


def main():
    mode, count, seed, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    {"project": write_project, "polygon": write_polygon, "rects": write_rects}[mode](count, seed, path)


if __name__ == "__main__":
    main()
