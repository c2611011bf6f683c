#!/usr/bin/python3
r"""Writes the page scripts of a PDF: what its page drawer would leave in the
tokenizer of each page, read by tools that are not ours.

    page_script.py FILE.pdf [OUT.script] [--pages N]

- paths from "mutool trace": each stroked subpath into line segments, each
  filled subpath into one polygon (header, vertices, the ring closed on its
  first vertex), curves flattened into 8 pieces; twips of page space (y
  down); the colour with red in the lowest byte; the stroke width scaled by
  the path's transform; the path's place in the trace as its drawing order;
- words from "pdftotext -bbox-layout", one text token per line of words, a
  space between words, the characters spread evenly over each word's box;
- fonts from "mutool draw -F stext": the font name, size and colour of the
  characters inside a word's box (bold and italic from the name).

The script, one record a line, fields split by single spaces:

    page NUMBER WIDTH HEIGHT
    font ID SIZE RRGGBB FLAGS NAME            (FLAGS: 1 bold, 2 italic)
    text ORDER LEFT TOP RIGHT BOTTOM BASELINE ROTATION UNITS FONTS XPOSES
                                              (the line's box and baseline;
                                              UNITS: UTF-16 code units in
                                              hex, FONTS: a font id per unit,
                                              XPOSES: an x per unit; each
                                              comma-separated)
    shape X1 X2 Y1 Y2 WIDTH KIND COLOR ORDER  (a shape record as made, oldest
                                              first; KIND 0 segment, 1 polygon
                                              header, 2 vertex, 3 last vertex)

Lengths are points unless said; a script is read by the writer's tests
(ScriptedPage). Exits 2 when a tool cannot be run.
"""

import html
import math
import re
import subprocess
import sys

ATTR = re.compile(r'(\w+)="([^"]*)"')


def run(args):
    try:
        done = subprocess.run(args, capture_output=True, timeout=600)
    except (OSError, subprocess.TimeoutExpired) as e:
        print(f"page_script: {args[0]}: {e}", file=sys.stderr)
        sys.exit(2)
    if done.returncode != 0:
        print(f"page_script: {' '.join(args)} exited {done.returncode}", file=sys.stderr)
        sys.exit(2)
    return done.stdout.decode("utf-8", "replace")


def attrs(line):
    return {k: html.unescape(v) for k, v in ATTR.findall(line)}


def twips(v):
    return int(math.floor(v * 20 + 0.5))


def rgb_of(space, color):
    values = [float(v) for v in color.split()] if color else [0.0]
    n = len(values)
    if "CMYK" in space or n == 4:
        c, m, y, k = (values + [0, 0, 0, 0])[:4]
        values = [(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)]
    elif n == 1:
        values = values * 3
    values = [min(max(v, 0.0), 1.0) for v in values[:3]]
    while len(values) < 3:
        values.append(0.0)
    r, g, b = (int(v * 255 + 0.5) for v in values)
    return r, g, b


def matrix(text):
    m = [float(v) for v in text.split()] if text else [1, 0, 0, 1, 0, 0]
    return m if len(m) == 6 else [1, 0, 0, 1, 0, 0]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def flatten_curve(p0, p1, p2, p3, pieces=8):
    out = []
    for i in range(1, pieces + 1):
        t = i / pieces
        u = 1 - t
        out.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                    u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))
    return out


def read_paths(pdf):
    """Per page number: a list of (kind, attributes, subpaths); a subpath is
    (points, closed), points in page space."""
    pages = {}
    current = None
    path = None
    for line in run(["mutool", "trace", pdf]).splitlines():
        s = line.strip()
        if s.startswith("<page "):
            current = pages.setdefault(int(attrs(s)["number"]), [])
        elif s.startswith("<fill_path") or s.startswith("<stroke_path"):
            a = attrs(s)
            path = ("fill" if s.startswith("<fill_path") else "stroke", a, [], matrix(a.get("transform")))
            if current is not None:
                current.append(path)
        elif path is not None and (s.startswith("</fill_path") or s.startswith("</stroke_path")):
            path = None
        elif path is not None:
            a = attrs(s)
            subs, m = path[2], path[3]
            if s.startswith("<moveto"):
                subs.append([[apply(m, float(a["x"]), float(a["y"]))], False])
            elif s.startswith("<lineto") and subs:
                subs[-1][0].append(apply(m, float(a["x"]), float(a["y"])))
            elif s.startswith("<curveto") and subs:
                p0 = subs[-1][0][-1]
                p1 = apply(m, float(a["x1"]), float(a["y1"]))
                p2 = apply(m, float(a["x2"]), float(a["y2"]))
                p3 = apply(m, float(a["x3"]), float(a["y3"]))
                subs[-1][0].extend(flatten_curve(p0, p1, p2, p3))
            elif s.startswith("<closepath") and subs:
                subs[-1][1] = True
    return pages


def shapes_of(paths):
    out = []
    for order, (kind, a, subs, m) in enumerate(paths, start=1):
        r, g, b = rgb_of(a.get("colorspace", ""), a.get("color", ""))
        color = r | (g << 8) | (b << 16)
        scale = math.sqrt(abs(m[0] * m[3] - m[1] * m[2]))
        width = float(a.get("linewidth", "0")) * scale if kind == "stroke" else 0.0
        for points, closed in subs:
            pts = [(twips(x), twips(y)) for x, y in points]
            if kind == "stroke":
                if closed and len(pts) > 1:
                    pts = pts + [pts[0]]
                for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
                    out.append((x1, x2, y1, y2, width, 0, color, order))
            else:
                if len(pts) > 1 and pts[-1] == pts[0]:
                    pts = pts[:-1]
                if len(pts) < 2:
                    continue
                xs = [p[0] for p in pts]
                ys = [p[1] for p in pts]
                ring = pts + [pts[0]]
                out.append((min(xs), max(xs), min(ys), max(ys), width, 1, len(ring), order))
                for i, (x, y) in enumerate(ring):
                    out.append((x, 0, y, 0, width, 3 if i == len(ring) - 1 else 2, color, order))
    return out


def read_fonts(pdf):
    """Per page number: a list of (x0, y0, x1, y1, name, size, rgb) per char."""
    pages = {}
    current = None
    font = ("", 0.0)
    for line in run(["mutool", "draw", "-F", "stext", "-o", "-", pdf]).splitlines():
        s = line.strip()
        if s.startswith("<page "):
            current = pages.setdefault(len(pages) + 1, [])
        elif s.startswith("<font "):
            a = attrs(s)
            font = (a.get("name", ""), float(a.get("size", "0")))
        elif s.startswith("<char ") and current is not None:
            a = attrs(s)
            q = [float(v) for v in a["quad"].split()]
            xs, ys = q[0::2], q[1::2]
            color = a.get("color", "#000000").lstrip("#")
            current.append((min(xs), min(ys), max(xs), max(ys), font[0], font[1], color,
                            float(a.get("y", max(ys)))))
    return pages


WORD = re.compile(r'<(page|line|word)\s([^>]*)>([^<]*)')


def read_lines(pdf):
    """Per page number: (width, height, lines); a line is a list of words
    (x0, y0, x1, y1, text)."""
    pages = {}
    page = None
    for kind, a, text in WORD.findall(run(["pdftotext", "-bbox-layout", pdf, "-"])):
        a = dict(ATTR.findall(a))
        if kind == "page":
            page = (float(a["width"]), float(a["height"]), [])
            pages[len(pages) + 1] = page
        elif kind == "line" and page is not None:
            page[2].append([])
        elif kind == "word" and page is not None and page[2]:
            page[2][-1].append((float(a["xMin"]), float(a["yMin"]), float(a["xMax"]), float(a["yMax"]),
                                html.unescape(text)))
    return pages


def font_of(word, chars):
    x0, y0, x1, y1, _ = word
    for cx0, cy0, cx1, cy1, name, size, color, baseline in chars:
        cx, cy = (cx0 + cx1) / 2, (cy0 + cy1) / 2
        if x0 - 0.5 <= cx <= x1 + 0.5 and y0 - 0.5 <= cy <= y1 + 0.5:
            return name, size, color, baseline
    return "Helvetica", max(1.0, y1 - y0), "000000", y1 - 0.2 * (y1 - y0)


def units_of(text):
    data = text.encode("utf-16-le")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def write_script(pdf, out, pages_wanted=None):
    paths = read_paths(pdf)
    fonts = read_fonts(pdf)
    lines = read_lines(pdf)
    font_ids = {}
    for number in sorted(lines):
        if pages_wanted and number > pages_wanted:
            break
        width, height, page_lines = lines[number]
        out.write(f"page {number} {width:.3f} {height:.3f}\n")
        shapes = shapes_of(paths.get(number, []))
        order = len(paths.get(number, [])) + 1
        texts = []
        for words in page_lines:
            if not words:
                continue
            units, ids, xs = [], [], []
            baseline = None
            for k, word in enumerate(words):
                name, size, color, word_baseline = font_of(word, fonts.get(number, []))
                if baseline is None:
                    baseline = word_baseline
                flags = (1 if "bold" in name.lower() else 0) | \
                        (2 if "italic" in name.lower() or "oblique" in name.lower() else 0)
                key = (name, round(size, 3), color.upper(), flags)
                if key not in font_ids:
                    font_ids[key] = len(font_ids) + 1
                    out.write(f"font {font_ids[key]} {key[1]:.3f} {key[2]} {flags} {name}\n")
                word_units = units_of(word[4])
                if k + 1 < len(words):
                    word_units.append(0x20)
                step = (word[2] - word[0]) / max(1, len(units_of(word[4])))
                for i, u in enumerate(word_units):
                    units.append(u)
                    ids.append(font_ids[key])
                    xs.append(word[0] + step * min(i, len(units_of(word[4]))))
            left = min(w[0] for w in words)
            top = min(w[1] for w in words)
            right = max(w[2] for w in words)
            bottom = max(w[3] for w in words)
            texts.append(f"text {order} {left:.3f} {top:.3f} {right:.3f} {bottom:.3f} {baseline:.3f} 0 "
                         f"{','.join(f'{u:x}' for u in units)} {','.join(map(str, ids))} "
                         f"{','.join(f'{x:.3f}' for x in xs)}\n")
            order += 1
        out.writelines(texts)
        for s in shapes:
            out.write("shape {} {} {} {} {:.4f} {} {} {}\n".format(*s))


def main():
    args = [a for a in sys.argv[1:]]
    pages_wanted = None
    if "--pages" in args:
        i = args.index("--pages")
        pages_wanted = int(args[i + 1])
        del args[i:i + 2]
    if not args or len(args) > 2:
        print(__doc__, file=sys.stderr)
        return 2
    if len(args) == 2:
        with open(args[1], "w", encoding="utf-8") as out:
            write_script(args[0], out, pages_wanted)
    else:
        write_script(args[0], sys.stdout, pages_wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main())
