#!/usr/bin/env python3
"""Compares the engine's renders of one text page with poppler's.

Usage: render_oracle.py FOLDER FONT
FOLDER holds page.txt (the page text, UTF-8, one line per line), page.json
(the page width in points) and the engine's renders: gray-0.pgm,
rgb-0.ppm, gray-90.pgm, gray-180.pgm, gray-270.pgm (rows top first).
A PDF of the same lines in the same font is made with pycairo, glyph by
glyph at the layout's positions, and rendered by pdftoppm at 144 dpi.
Prints one line per check and exits 1 when one fails.
"""
import json
import subprocess
import sys

import cairo
import numpy
from fontTools.ttLib import TTFont

DPI, SIZE, LEFT, TOP, HEIGHT = 144, 10.0, 36.0, 36.0, 792.0
# The engine's glyphs are autohinted, poppler's are not: stems snapped to
# the pixel grid at fractional pen positions move the edge pixels of every
# glyph. Measured on this page: mean 6.02 levels and 3.4 % of pixels beyond
# 64 (unhinted glyphs of the same renderer: 0.95 and 0 %). The line boxes
# and line ink below hold either way.
MEAN_LIMIT, BEYOND_64_LIMIT = 6.5, 0.04
SCALE = DPI / 72.0


def read_pnm(path):
    data = open(path, 'rb').read()
    parts = data.split(maxsplit=4)
    magic, w, h, top = parts[0], int(parts[1]), int(parts[2]), int(parts[3])
    pixels = numpy.frombuffer(parts[4][:w * h * (3 if magic == b'P6' else 1)], dtype=numpy.uint8)
    return pixels.reshape((h, w, 3)) if magic == b'P6' else pixels.reshape((h, w))


def make_pdf(lines, width, font_path, pdf):
    font = TTFont(font_path, lazy=True)
    cmap, order, hmtx = font.getBestCmap(), font.getGlyphOrder(), font['hmtx']
    upem = font['head'].unitsPerEm
    index = {name: i for i, name in enumerate(order)}
    surface = cairo.PDFSurface(pdf, width, HEIGHT)
    ctx = cairo.Context(surface)
    ctx.select_font_face('Liberation Mono')
    ctx.set_font_size(SIZE)
    ctx.set_source_rgb(0, 0, 0)
    for n, line in enumerate(lines, 1):
        x, y, glyphs = LEFT, TOP + n * SIZE, []
        for ch in line:
            name = cmap.get(ord(ch))
            advance = hmtx[name][0] if name else font['hhea'].advanceWidthMax
            if name:
                glyphs.append((index[name], x, y))
            x += advance / upem * SIZE
        ctx.show_glyphs(glyphs)
    surface.finish()


def ink_boxes(image, count):
    boxes = []
    for n in range(1, count + 1):
        baseline = (TOP + n * SIZE) * SCALE
        band = image[int(round(baseline - 7.5 * SCALE)):int(round(baseline + 2.5 * SCALE))]
        ink = 255 - band.astype(numpy.int64)
        rows, cols = numpy.nonzero(ink > 64)
        box = (cols.min(), rows.min(), cols.max(), rows.max()) if len(rows) else None
        boxes.append((box, int(ink.sum())))
    return boxes


def main():
    folder, font_path = sys.argv[1], sys.argv[2]
    lines = open(folder + '/page.txt', encoding='utf-8').read().split('\n')[:-1]
    width = json.load(open(folder + '/page.json'))['width']
    make_pdf(lines, width, font_path, folder + '/twin.pdf')
    ok = True

    def check(name, passed, detail):
        nonlocal ok
        ok = ok and passed
        print('%s %s %s' % ('OK' if passed else 'FAIL', name, detail))

    for model, flag, ext in (('gray', ['-gray'], 'pgm'), ('rgb', [], 'ppm')):
        subprocess.run(['pdftoppm', '-r', str(DPI)] + flag + ['-singlefile', folder + '/twin.pdf',
                        folder + '/poppler-' + model], check=True)
        theirs = read_pnm('%s/poppler-%s.%s' % (folder, model, ext)).astype(numpy.int64)
        ours = read_pnm('%s/%s-0.%s' % (folder, model, ext)).astype(numpy.int64)
        check(model + ' size', ours.shape == theirs.shape, '%s %s' % (ours.shape, theirs.shape))
        if ours.shape != theirs.shape:
            continue
        diff = numpy.abs(ours - theirs)
        check(model + ' mean difference', diff.mean() <= MEAN_LIMIT, '%.4f' % diff.mean())
        share = (diff > 64).mean()
        check(model + ' pixels beyond 64', share < BEYOND_64_LIMIT, '%.5f' % share)
        gray_ours = ours if ours.ndim == 2 else ours.mean(axis=2)
        gray_theirs = theirs if theirs.ndim == 2 else theirs.mean(axis=2)
        worst_box, worst_ink, inked = 0, 0.0, 0
        for (a, ia), (b, ib) in zip(ink_boxes(gray_ours, len(lines)), ink_boxes(gray_theirs, len(lines))):
            if (a is None) != (b is None):
                worst_box = 99
                continue
            if a is None:
                continue
            inked += 1
            worst_box = max(worst_box, max(abs(int(p) - int(q)) for p, q in zip(a, b)))
            worst_ink = max(worst_ink, abs(ia - ib) / max(ib, 1))
        check(model + ' line ink boxes', worst_box <= 1 and inked > 0, 'worst %d px over %d lines' % (worst_box, inked))
        check(model + ' line ink', worst_ink <= 0.07, 'worst %.4f' % worst_ink)

    upright = read_pnm(folder + '/gray-0.pgm').astype(numpy.int64)
    for rotation, turns in ((90, -1), (180, 2), (270, 1)):
        turned = read_pnm('%s/gray-%d.pgm' % (folder, rotation)).astype(numpy.int64)
        expected = numpy.rot90(upright, turns)
        same_shape = turned.shape == expected.shape
        worst = int(numpy.abs(turned - expected).max()) if same_shape else 999
        check('rotation %d' % rotation, same_shape and worst <= 2, 'worst %d levels' % worst)
    sys.exit(0 if ok else 1)


main()
