#!/usr/bin/env python3
"""Expected colour tables and radial set-ups of the shading pipelines.

Recomputes, from the written steps and in plain Python floats, the 1024
entries of an axial or radial shading's table (sample parameters, the
Domain mapping, the exponential function, the rounding to bytes, the
reversal and the transparent end markers) and the set-up of a radial
shading from its Coords and Extend (the x100 scaling, the equal-radius
spread, nesting, range, start fraction, reversal with the Extend flags
swapped, root choice).

Usage: shading_oracle.py OUT. Each line of OUT is one case:
  table ID FAMILY ARRAY C0 C1 N T0 T1 E0 E1 F REVERSED : BYTES...
  radial ID X0 Y0 R0 X1 Y1 R1 E0 E1 : OK [C0..C5 SCALED NESTED START END F REV ES EE LARGER : BYTES...]
C0 and C1 are comma-separated; BYTES are the table's entries, every
channel of the family's colour type (alpha last), space-separated.
"""
import math
import sys

SIZE = 1024


def byte(v):
    if not v > 0:
        return 0
    if v >= 1:
        return 255
    return int(v * 255 + 0.5)


def marker(family):
    return [0, 0] if family == "gray" else [255, 255, 255, 0]


def table(family, c0, c1, n, t0, t1, e0, e1, f, reversed_):
    f1024 = f * SIZE
    c = 0
    if e0 and f != 0:
        c = int(f1024)
        if c < 1:
            c = 0
    entries = []
    for i in range(SIZE):
        s = 0.0 if i < c else (i - c) / (SIZE - f1024)
        t = t0 + s * (t1 - t0)
        # The exponential function clips its input to its Domain [0 1].
        t = min(max(t, 0.0), 1.0)
        comps = [a + (t ** n) * (b - a) for a, b in zip(c0, c1)]
        entries.append([byte(v) for v in comps] + [255])
    if reversed_:
        old = list(entries)
        entries = [old[SIZE - 1] if i < c else old[c + SIZE - 1 - i] for i in range(SIZE)]
    m = marker(family)
    if (e0 and f != 0) or (not e0 and f == 0):
        entries[0] = m
    if not e1:
        entries[SIZE - 1] = m
    return [v for e in entries for v in e]


def radial(coords, e0, e1):
    c = list(coords)
    small = all(not v > 10 for v in c)
    if c[2] == c[5]:
        small = True
    if small:
        c = [v * 100 for v in c]
    if c[0] == c[3] and c[1] == c[4] and c[2] == c[5]:
        return None
    if c[2] == c[5]:
        c[2] -= 2
        c[5] += 2
    r0, r1 = c[2], c[5]
    distance = math.hypot(c[3] - c[0], c[4] - c[1])
    nested = abs(r1 - r0) >= distance
    if r1 > r0:
        end, rev = r1, False
        start = 0.0 if e0 and not nested else r0
        es, ee = e0, e1
    else:
        end, rev = r0, True
        start = 0.0 if e1 and not nested else r1
        es, ee = e1, e0
    larger = False if nested else (e1 if r1 > r0 else e0)
    f = (min(r0, r1) - start) / (end - start) if end - start != 0 else 0.0
    if not (0 <= f < 1):
        f = 0.0
    return c, small, nested, start, end, f, rev, es, ee, larger


def flag(b):
    return "1" if b else "0"


def numbers(vs):
    return ",".join(repr(float(v)) for v in vs)


TABLES = [
    # Extend both: entry 0 black, entry 1023 the colour at 1023/1024.
    ("extend-both", "rgb", 0, [0, 0, 0], [1, 1, 1], 1.0, 0, 1, True, True, 0.0, False),
    # Neither: both end entries transparent.
    ("extend-none", "rgb", 0, [0, 0, 0], [1, 1, 1], 1.0, 0, 1, False, False, 0.0, False),
    # A start part of a quarter: c = 256, entry 0 transparent.
    ("start-quarter", "rgb", 0, [1, 0, 0], [0, 0, 1], 1.0, 0, 1, True, True, 0.25, False),
    # Below 1/1024: no leading zeros, still non-zero for the start entry.
    ("start-tiny", "rgb", 0, [1, 0, 0], [0, 0, 1], 1.0, 0, 1, True, False, 0.0005, False),
    ("reversed", "rgb", 0, [1, 0.5, 0], [0, 0.25, 1], 1.0, 0, 1, True, True, 0.0, True),
    ("reversed-quarter", "rgb", 0, [1, 0.5, 0], [0, 0.25, 1], 1.0, 0, 1, True, True, 0.25, True),
    ("gray-ramp", "gray", 0, [0], [1], 1.0, 0, 1, True, True, 0.0, False),
    ("gray-gamma", "gray", 0, [0.1], [0.9], 2.2, 0, 1, False, True, 0.0, False),
    ("three-functions", "rgb", 1, [0.2, 1, 0], [0.8, 0, 1], 1.0, 0, 1, True, True, 0.0, False),
    # The Domain maps the table's range.
    ("domain", "rgb", 0, [0, 0, 0], [1, 1, 1], 1.0, 0.2, 0.7, True, True, 0.0, False),
    ("domain-reversed-order", "gray", 0, [0], [1], 1.0, 0.9, 0.1, True, False, 0.0, False),
    # Components past 1 clamp to 255.
    ("clamped", "rgb", 0, [1.002, -0.3, 0.5], [1.5, 0, 0.5], 1.0, 0, 1, True, True, 0.0, False),
]

RADIALS = [
    ("nested-grow", [50, 50, 10, 60, 50, 80], True, True),
    ("nested-shrink-extend-start", [50, 50, 80, 60, 50, 10], True, False),
    ("nested-shrink-extend-end", [50, 50, 80, 60, 50, 10], False, True),
    ("disjoint-grow", [20, 50, 10, 150, 50, 30], True, True),
    ("disjoint-shrink", [20, 50, 30, 150, 50, 10], True, True),
    ("small-coordinates", [1, 1, 0.5, 2, -3, 4], False, True),
    ("one-past-ten", [1, 1, 0.5, 2, 3, 10.5], True, False),
    ("equal-radii", [50, 100, 20, 150, 100, 20], False, False),
    ("equal-radii-small", [1, 1, 2, 5, 1, 2], True, True),
    ("concentric-equal", [5, 5, 3, 5, 5, 3], True, True),
]


def main():
    with open(sys.argv[1], "w") as out:
        for (name, family, array, c0, c1, n, t0, t1, e0, e1, f, rev) in TABLES:
            entries = table(family, c0, c1, n, t0, t1, e0, e1, f, rev)
            out.write("table %s %s %d %s %s %r %r %r %s %s %r %s : %s\n" % (
                name, family, array, numbers(c0), numbers(c1), float(n), float(t0), float(t1), flag(e0), flag(e1),
                float(f), flag(rev), " ".join(map(str, entries))))
        for (name, coords, e0, e1) in RADIALS:
            r = radial(coords, e0, e1)
            head = "radial %s %s %s %s : " % (name, " ".join(repr(float(v)) for v in coords), flag(e0), flag(e1))
            if r is None:
                out.write(head + "0\n")
                continue
            c, small, nested, start, end, f, rev, es, ee, larger = r
            entries = table("rgb", [1, 0, 0], [0, 0, 1], 1.0, 0, 1, es, ee, f, rev)
            out.write(head + "1 %s %s %s %r %r %r %s %s %s %s : %s\n" % (
                " ".join(repr(float(v)) for v in c), flag(small), flag(nested), float(start), float(end), float(f),
                flag(rev), flag(es), flag(ee), flag(larger), " ".join(map(str, entries))))


if __name__ == "__main__":
    main()
