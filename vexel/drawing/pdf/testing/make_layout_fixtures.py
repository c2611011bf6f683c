#!/usr/bin/python3
"""Writes the word-processing layout fixtures with pycairo: one PDF per case
(real fonts, stroked rules, text) and beside it <case>.truth with what the
layout must find, one "key value" a line (lists repeat the key). Prints the
case names. Usage: make_layout_fixtures.py <folder>"""
import os
import sys

import cairo

FONT = "DejaVu Sans"
SIZE = 10


def page(path):
    surface = cairo.PDFSurface(path, 612, 792)
    cr = cairo.Context(surface)
    cr.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(SIZE)
    cr.set_line_width(0.5)
    return surface, cr


def text(cr, s, x, y, rgb=(0, 0, 0)):
    cr.set_source_rgb(*rgb)
    cr.move_to(x, y)
    cr.show_text(s)


def rule(cr, x0, y0, x1, y1, rgb=(0, 0, 0)):
    cr.set_source_rgb(*rgb)
    cr.move_to(x0, y0)
    cr.line_to(x1, y1)
    cr.stroke()


def grid(folder, name, ys, xs, words=True, merge_top=False):
    surface, cr = page(os.path.join(folder, name + ".pdf"))
    for y in ys:
        rule(cr, xs[0], y, xs[-1], y)
    for i, x in enumerate(xs):
        # A merged first row: the first inner column rule starts one row
        # lower.
        top = ys[1] if merge_top and i == 1 else ys[0]
        rule(cr, x, top, x, ys[-1])
    cells = []
    for r in range(len(ys) - 1):
        for c in range(len(xs) - 1):
            if merge_top and r == 0 and c == 1:
                continue
            if words:
                word = "r%dc%d" % (r, c)
                text(cr, word, xs[c] + 5, (ys[r] + ys[r + 1]) / 2 + 4)
                cells.append(word)
    surface.finish()
    truth = {"tables": 1 if words else 0, "rows": len(ys) - 1, "columns": len(xs) - 1, "cells": cells}
    return name, truth


def underline(folder):
    surface, cr = page(os.path.join(folder, "underline.pdf"))
    words = [("under", "u"), ("struck", "s"), ("grey", "."), ("plain", ".")]
    marks = {}
    x = 72
    for i, (word, mark) in enumerate(words):
        y = 100 + 30 * i
        text(cr, word, x, y)
        w = cr.text_extents(word).x_advance
        if mark == "u":
            rule(cr, x, y + 1, x + w, y + 1)
        elif mark == "s":
            rule(cr, x, y - 3.5, x + w, y - 3.5)
        elif word == "grey":
            # 20 of each colour away from the black text: 60 in all.
            rule(cr, x, y + 1, x + w, y + 1, (20 / 255, 20 / 255, 20 / 255))
        marks[word] = mark * len(word)
    surface.finish()
    return "underline", {"marks": marks}


LOREM = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
         "dolore magna aliqua ut enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip").split()


def columns(folder, name, count, ruled=False):
    surface, cr = page(os.path.join(folder, name + ".pdf"))
    order = []
    text(cr, "A Heading Across The Columns", 200, 60)
    order.append("A Heading Across The Columns")
    if ruled:
        # Rules across the page under the heading and above the footer:
        # they bound the columns and change nothing of the order.
        rule(cr, 72, 75, 540, 75)
        rule(cr, 72, 770, 540, 770)
    width = (540 - 72 - 30 * (count - 1)) / count
    word = 0
    for c in range(count):
        x = 72 + c * (width + 30)
        for r in range(12):
            line = []
            while True:
                candidate = " ".join(line + [LOREM[word % len(LOREM)]])
                if cr.text_extents(candidate).x_advance > width - 4 and line:
                    break
                line.append(LOREM[word % len(LOREM)])
                word += 1
            s = " ".join(line)
            text(cr, s, x, 100 + 14 * r)
            order.append(s)
    # In the footer band and across the first gap: it fits no column.
    text(cr, "page footer", 72 + width + 15 - 27, 782)
    order.append("page footer")
    surface.finish()
    return name, {"columns": count, "order": order}


def alignment(folder, name, kind):
    surface, cr = page(os.path.join(folder, name + ".pdf"))
    lines = [" ".join((LOREM * 2)[i * 8:i * 8 + n]) for i, n in enumerate([8, 7, 8, 7, 8, 6])]
    widths = [cr.text_extents(s).x_advance for s in lines]
    space = cr.text_extents("a b").x_advance - cr.text_extents("ab").x_advance
    # The justified lines filled to just under 460 and spread to it by
    # their word spacing.
    justified, word = [], 0
    for _ in lines:
        line = []
        while cr.text_extents(" ".join(line + [LOREM[word % len(LOREM)]])).x_advance < 460:
            line.append(LOREM[word % len(LOREM)])
            word += 1
        justified.append(" ".join(line))
    for i, s in enumerate(lines):
        w = widths[i]
        y = 100 + 14 * i
        if kind == "left":
            text(cr, s, 72, y)
        elif kind == "centred":
            text(cr, s, 306 - w / 2, y)
        elif kind == "right":
            text(cr, s, 540 - w, y)
        else:
            words = justified[i].split()
            w = cr.text_extents(justified[i]).x_advance
            gap = space + (460 - w) / (len(words) - 1)
            x = 72
            for t in words:
                text(cr, t, x, y)
                x += cr.text_extents(t).x_advance + gap
    surface.finish()
    return name, {"kind": {"left": 1, "centred": 2, "right": 3, "justified": 4}[kind]}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    cases = [
        grid(folder, "grid_2x2", [100, 130, 160], [72, 222, 372]),
        grid(folder, "grid_5x4", [100, 125, 150, 175, 200, 225], [72, 172, 272, 372, 472]),
        grid(folder, "merged", [100, 130, 160, 190], [72, 172, 272, 372], merge_top=True),
        grid(folder, "no_text", [100, 130, 160], [72, 222, 372], words=False),
        grid(folder, "one_cell", [100, 130], [72, 222]),
        underline(folder),
        columns(folder, "two_columns", 2),
        columns(folder, "three_columns", 3),
        columns(folder, "two_columns_ruled", 2, ruled=True),
        columns(folder, "three_columns_ruled", 3, ruled=True),
    ] + [alignment(folder, "align_" + k, k) for k in ("left", "centred", "right", "justified")]
    # A one-cell box is no table.
    cases[4][1]["tables"] = 0
    for name, truth in cases:
        with open(os.path.join(folder, name + ".truth"), "w") as out:
            for key, value in truth.items():
                if isinstance(value, dict):
                    for k, v in value.items():
                        out.write("%s %s %s\n" % (key, k, v))
                elif isinstance(value, list):
                    for v in value:
                        out.write("%s %s\n" % (key, v))
                else:
                    out.write("%s %s\n" % (key, value))
    print(" ".join(name for name, _ in cases))


if __name__ == "__main__":
    main()
