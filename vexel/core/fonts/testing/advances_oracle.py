"""Advances of fonts by fontTools, for the font table's tests.

advances_oracle.py FONT... prints, per font and per code 32-0x24F that its
Unicode cmap maps, "file<TAB>code<TAB>advance" with the advance as hmtx's
advance width over unitsPerEm (repr of the double).
"""
import sys

from fontTools.ttLib import TTFont


def main():
    for path in sys.argv[1:]:
        font = TTFont(path, lazy=True)
        cmap = font.getBestCmap() or {}
        hmtx = font["hmtx"]
        units = font["head"].unitsPerEm
        for code in range(32, 0x250):
            glyph = cmap.get(code)
            if glyph is None:
                continue
            print(f"{path}\t{code}\t{hmtx[glyph][0] / units!r}")


if __name__ == "__main__":
    main()
