"""Fonts the font table's tests need, written with fontTools.

make_test_fonts.py FOLDER writes FOLDER/symbol.ttf: a TrueType font whose
only cmap is (3,0) Microsoft Symbol, with glyphs at U+F020-U+F07E. The glyph
of U+F020 + i advances 100 + 5 i units of 1000, except U+F021, which
advances 5 (below 0.01 em).
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 500))
    pen.lineTo((90, 500))
    pen.lineTo((90, 0))
    pen.closePath()
    return pen.glyph()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    names = [".notdef"] + [f"g{i}" for i in range(95)]
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(names)
    mapping = {0xF020 + i: f"g{i}" for i in range(95)}
    builder.setupCharacterMap(mapping)
    builder.setupGlyf({name: box() for name in names})
    metrics = {".notdef": (500, 50)}
    for i in range(95):
        metrics[f"g{i}"] = (5 if i == 1 else 100 + 5 * i, 50)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Test Symbol", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    symbol = cmap_format_4(4)
    symbol.platformID, symbol.platEncID, symbol.language = 3, 0, 0
    symbol.cmap = mapping
    builder.font["cmap"].tables = [symbol]
    builder.save(os.path.join(folder, "symbol.ttf"))


if __name__ == "__main__":
    main()
