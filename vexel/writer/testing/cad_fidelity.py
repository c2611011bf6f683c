#!/usr/bin/python3
r"""How much of a CAD drawing's straight geometry a conversion of its plot
gives back, judged by readers that are not ours.

    cad_fidelity.py SOURCE.dxf PLOT.pdf OUT.dxf...
    cad_fidelity.py --self SOURCE.dxf PLOT.pdf

The straight source segments are the LINEs, the unbulged LWPOLYLINE
segments and the line edges of HATCH boundaries, INSERTs expanded (ezdxf).
The plot transform (one scale, a shift) is fitted between the source and the
vertices of the plot's painted paths ("mutool trace"): from the extents, then
refined by least squares over nearest vertices. A source segment is
recovered when 5 points along it (ends, quarters, middle), carried through
the transform into drawing millimetres (points x 25.4 / 72, y up from the
page's bottom), each lie within 0.1 mm of a LWPOLYLINE segment or a HATCH
line edge of the output files. --self takes the plot's own painted paths as
the output: the check's ceiling.

Prints "segments N", "recovered N", "scale S", "fit_pairs N", "missed X Y"
for the first misses. Exits 2 when a reader fails.
"""

import math
import re
import subprocess
import sys

try:
    import ezdxf
    import ezdxf.bbox
    import ezdxf.math
    import numpy as np
except ImportError as e:
    print(f"cad_fidelity: {e}", file=sys.stderr)
    sys.exit(2)

MM_PER_POINT = 25.4 / 72
TOLERANCE = 0.1
ATTR = re.compile(r'(\w+)="([^"]*)"')


def source_segments(path):
    doc = ezdxf.readfile(path)
    out = []

    def lwpolyline(e):
        points = list(e.get_points("xyb"))
        wcs = list(e.vertices_in_wcs())
        n = len(points)
        count = n if e.closed else n - 1
        for i in range(max(0, count)):
            if abs(points[i][2]) < 1e-12:
                a, b = wcs[i], wcs[(i + 1) % n]
                out.append((a.x, a.y, b.x, b.y))

    def hatch(e):
        ocs = e.ocs()
        elevation = e.dxf.elevation.z if e.dxf.hasattr("elevation") else 0.0
        for p in e.paths:
            kind = type(p).__name__
            if kind == "PolylinePath":
                v = list(p.vertices)
                n = len(v)
                count = n if p.is_closed else n - 1
                for i in range(max(0, count)):
                    bulge = v[i][2] if len(v[i]) > 2 else 0.0
                    if abs(bulge) < 1e-12:
                        a = ezdxf.math.Vec3(ocs.to_wcs((v[i][0], v[i][1], elevation)))
                        b = ezdxf.math.Vec3(ocs.to_wcs((v[(i + 1) % n][0], v[(i + 1) % n][1], elevation)))
                        out.append((a.x, a.y, b.x, b.y))
            else:
                for edge in p.edges:
                    if type(edge).__name__ == "LineEdge":
                        a = ezdxf.math.Vec3(ocs.to_wcs((edge.start[0], edge.start[1], elevation)))
                        b = ezdxf.math.Vec3(ocs.to_wcs((edge.end[0], edge.end[1], elevation)))
                        out.append((a.x, a.y, b.x, b.y))

    def walk(entities, depth):
        for e in entities:
            t = e.dxftype()
            if t == "LINE":
                out.append((e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
            elif t == "LWPOLYLINE":
                lwpolyline(e)
            elif t == "HATCH":
                hatch(e)
            elif t == "INSERT" and depth < 10:
                walk(e.virtual_entities(), depth + 1)

    walk(doc.modelspace(), 0)
    box = ezdxf.bbox.extents(doc.modelspace())
    extents = ((box.extmin.x, box.extmin.y), (box.extmax.x, box.extmax.y))
    # A zero-length segment has nothing to recover.
    return [s for s in out if math.hypot(s[2] - s[0], s[3] - s[1]) > 1e-9], extents


def plot_paths(pdf):
    """The painted paths of page 1 as (vertices, segments) in user space
    (y up); the page-sized background rectangles are left out."""
    try:
        text = subprocess.run(["mutool", "trace", pdf], capture_output=True, timeout=300, check=True).stdout
    except (OSError, subprocess.SubprocessError) as e:
        print(f"cad_fidelity: mutool trace: {e}", file=sys.stderr)
        sys.exit(2)
    height = None
    paths = []
    current = None
    matrix = None
    for line in text.decode("utf-8", "replace").splitlines():
        s = line.strip()
        if s.startswith("<page "):
            if height is not None:
                break
            box = [float(v) for v in dict(ATTR.findall(s))["mediabox"].split()]
            height = box[3] - box[1]
        elif s.startswith("<fill_path") or s.startswith("<stroke_path"):
            m = [float(v) for v in dict(ATTR.findall(s)).get("transform", "1 0 0 1 0 0").split()]
            matrix = m
            current = []
            paths.append(current)
        elif s.startswith("</fill_path") or s.startswith("</stroke_path"):
            current = None
        elif current is not None:
            a = dict(ATTR.findall(s))

            def put(x, y):
                m = matrix
                dx, dy = m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]
                return dx, height - dy

            if s.startswith("<moveto"):
                current.append([put(float(a["x"]), float(a["y"]))])
            elif s.startswith("<lineto") and current:
                current[-1].append(put(float(a["x"]), float(a["y"])))
            elif s.startswith("<curveto") and current:
                current[-1].append(put(float(a["x3"]), float(a["y3"])))
            elif s.startswith("<closepath") and current and current[-1]:
                current[-1].append(current[-1][0])
    if height is None:
        print("cad_fidelity: no page in the plot", file=sys.stderr)
        sys.exit(2)
    vertices, segments = [], []
    for path in paths:
        xs = [p[0] for sub in path for p in sub]
        ys = [p[1] for sub in path for p in sub]
        if xs and max(xs) - min(xs) > 0 and len(xs) <= 6 and min(ys) <= 0.01 and max(ys) >= height - 0.01:
            continue  # the page background
        for sub in path:
            vertices.extend(sub)
            segments.extend((a[0], a[1], b[0], b[1]) for a, b in zip(sub, sub[1:]))
    return vertices, segments


def fit(sources, extents, vertices):
    """(scale, tx, ty, pairs) mapping source x, y to plot points; the first
    guess maps the drawing's extents onto the painted area."""
    src = np.array([(s[0], s[1]) for s in sources] + [(s[2], s[3]) for s in sources])
    dst = np.array(vertices)
    low, high = np.array(extents[0]), np.array(extents[1])
    sw = high - low
    dw = dst.max(axis=0) - dst.min(axis=0)
    scale = float(min(d / s for d, s in zip(dw, sw) if s > 0))
    shift = (dst.min(axis=0) + dst.max(axis=0)) / 2 - scale * (low + high) / 2
    cell = 2.0
    grid = {}
    for i, (x, y) in enumerate(dst):
        grid.setdefault((int(x // cell), int(y // cell)), []).append(i)
    pairs = 0
    for radius in (6.0, 2.0, 0.5, 0.2):
        mapped = src * scale + shift
        a_rows, b_rows = [], []
        for (sx, sy), (mx, my) in zip(src, mapped):
            best, best_d = None, radius
            cx, cy = int(mx // cell), int(my // cell)
            reach = int(radius // cell) + 1
            for gx in range(cx - reach, cx + reach + 1):
                for gy in range(cy - reach, cy + reach + 1):
                    for j in grid.get((gx, gy), ()):
                        d = math.hypot(dst[j][0] - mx, dst[j][1] - my)
                        if d < best_d:
                            best, best_d = j, d
            if best is not None:
                a_rows.append((sx, 1.0, 0.0))
                b_rows.append(dst[best][0])
                a_rows.append((sy, 0.0, 1.0))
                b_rows.append(dst[best][1])
        if len(a_rows) < 6:
            break
        solution = np.linalg.lstsq(np.array(a_rows), np.array(b_rows), rcond=None)[0]
        scale, shift = float(solution[0]), np.array([solution[1], solution[2]])
        pairs = len(a_rows) // 2
    return scale, float(shift[0]), float(shift[1]), pairs


def output_segments(paths):
    out = []
    for path in paths:
        doc = ezdxf.readfile(path)
        for e in doc.modelspace():
            t = e.dxftype()
            if t == "LWPOLYLINE":
                pts = [(p[0], p[1]) for p in e.get_points("xy")]
                if e.closed and pts:
                    pts.append(pts[0])
                out.extend((a[0], a[1], b[0], b[1]) for a, b in zip(pts, pts[1:]))
            elif t == "HATCH":
                for p in e.paths:
                    for edge in getattr(p, "edges", []):
                        if type(edge).__name__ == "LineEdge":
                            out.append((edge.start[0], edge.start[1], edge.end[0], edge.end[1]))
    return out


def distance(px, py, s):
    x1, y1, x2, y2 = s
    dx, dy = x2 - x1, y2 - y1
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / length2))
    return math.hypot(px - (x1 + t * dx), py - (y1 + t * dy))


def main():
    args = sys.argv[1:]
    own = args and args[0] == "--self"
    if own:
        args = args[1:]
    if len(args) < (2 if own else 3):
        print(__doc__, file=sys.stderr)
        return 2
    sources, extents = source_segments(args[0])
    vertices, plot_segments = plot_paths(args[1])
    if not sources or not vertices:
        print(f"cad_fidelity: nothing to compare ({len(sources)} segments, {len(vertices)} vertices)",
              file=sys.stderr)
        return 2
    scale, tx, ty, pairs = fit(sources, extents, vertices)
    if own:
        outputs = [tuple(v * MM_PER_POINT for v in s) for s in plot_segments]
    else:
        outputs = output_segments(args[2:])
    cell = 1.0
    grid = {}
    for k, (x1, y1, x2, y2) in enumerate(outputs):
        for gx in range(int(min(x1, x2) // cell) - 1, int(max(x1, x2) // cell) + 2):
            for gy in range(int(min(y1, y2) // cell) - 1, int(max(y1, y2) // cell) + 2):
                grid.setdefault((gx, gy), []).append(k)
                if len(grid) > 20_000_000:
                    print("cad_fidelity: output too large to index", file=sys.stderr)
                    return 2
    recovered = 0
    missed = []
    for x1, y1, x2, y2 in sources:
        ok = True
        for t in (0.0, 0.25, 0.5, 0.75, 1.0):
            px = (scale * (x1 + t * (x2 - x1)) + tx) * MM_PER_POINT
            py = (scale * (y1 + t * (y2 - y1)) + ty) * MM_PER_POINT
            near = grid.get((int(px // cell), int(py // cell)), ())
            if not any(distance(px, py, outputs[k]) <= TOLERANCE for k in near):
                ok = False
                if len(missed) < 5:
                    missed.append((px, py))
                break
        recovered += ok
    print(f"segments {len(sources)}")
    print(f"recovered {recovered}")
    print(f"scale {scale:.6f}")
    print(f"fit_pairs {pairs}")
    for px, py in missed:
        print(f"missed {px:.3f} {py:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
