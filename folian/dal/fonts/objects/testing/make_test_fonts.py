#!/usr/bin/python3
"""Writes the small TrueType fonts that the font tests embed or load, made
with fontTools: each has a few glyphs of known advances and exactly the
cmaps a test needs.

  make_test_fonts.py OUTPUT_FOLDER
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

UPEM = 1000
# Glyph name -> advance; every glyph is a box, so FreeType loads each one.
GLYPHS = {
    ".notdef": 500,
    "space": 250,
    "A": 1000,
    "B": 600,
    "eacute": 550,
    "periodcentered": 300,
    "currency": 700,
    "f_i": 900,
}


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((450, 700))
    pen.lineTo((450, 0))
    pen.closePath()
    return pen.glyph()


def subtable(fmt, platform, encoding, mapping):
    table = CmapSubtable.newSubtable(fmt)
    table.platformID = platform
    table.platEncID = encoding
    table.language = 0
    table.cmap = dict(mapping)
    return table


def build(path, family, cmaps, names=True):
    fb = FontBuilder(UPEM, isTTF=True)
    order = list(GLYPHS)
    fb.setupGlyphOrder(order)
    # A throwaway Unicode map lets fontBuilder fill OS/2; the real cmaps
    # replace it below.
    fb.setupCharacterMap({0x41: "A"})
    fb.setupGlyf({name: box() for name in order})
    fb.setupHorizontalMetrics({name: (adv, 50) for name, adv in GLYPHS.items()})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular", "psName": family})
    fb.setupOS2()
    fb.setupPost(keepGlyphNames=names)
    if cmaps:
        fb.font["cmap"].tables = cmaps
    else:
        del fb.font["cmap"]
    fb.save(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    unicode = {0x20: "space", 0x41: "A", 0x42: "B", 0xE9: "eacute", 0xB7: "periodcentered",
               0xA4: "currency", 0xFB01: "f_i"}
    mac = {0x20: "space", 0x41: "A", 0x42: "B", 0x8E: "eacute", 0xE1: "periodcentered"}
    build(os.path.join(out, "Plain.ttf"), "PlotPlain",
          [subtable(4, 0, 3, unicode), subtable(6, 1, 0, mac), subtable(4, 3, 1, unicode)])
    build(os.path.join(out, "PlainNoNames.ttf"), "PlotPlainNoNames",
          [subtable(4, 0, 3, unicode), subtable(6, 1, 0, mac), subtable(4, 3, 1, unicode)], names=False)
    build(os.path.join(out, "Symbolic.ttf"), "PlotSymbolic",
          [subtable(4, 3, 0, {0xF041: "A", 0xF042: "B", 0xF0B7: "periodcentered"})])
    build(os.path.join(out, "MacRoman.ttf"), "PlotMacRoman", [subtable(6, 1, 0, mac)])
    # FreeType adds a Unicode charmap made from glyph names where a font
    # has none; without names the (1,0) cmap stays the only one.
    build(os.path.join(out, "MacRomanNoNames.ttf"), "PlotMacRomanNoNames", [subtable(6, 1, 0, mac)], names=False)
    # Without glyph names too: FreeType makes a Unicode charmap from them.
    build(os.path.join(out, "NoCmap.ttf"), "PlotNoCmap", [], names=False)


if __name__ == "__main__":
    main()
