#!/usr/bin/env python3
"""Paginates text files the way a plain-text document lays them out and
compares the result with the engine's dump of the same files.

Usage: paginate_oracle.py MANIFEST FONT
MANIFEST: tab-separated lines "name, input file, codec, mark bytes, dump".
The codec is a Python codec, or "cp1252x": Windows-1252 with the five
unassigned bytes passed through as C1 controls, as Windows decodes them.
Each case prints "OK name pages=N" or "FAIL name: reason".
"""
import struct
import sys

from fontTools.ttLib import TTFont

LINES_PER_PAGE = 72  # (792 - 36 - 36) / 10
LEFT, RIGHT, PAGE_WIDTH, SIZE = 36.0, -36.0, 612.0, 10.0


CP1252X = ''.join(bytes([b]).decode('cp1252', 'ignore') or chr(b) for b in range(256))


def decode(data, codec):
    if codec == 'cp1252x':
        return ''.join(CP1252X[b] for b in data)
    if codec in ('utf-16-le', 'utf-16-be'):
        data = data[:len(data) // 2 * 2]
    if codec in ('utf-32-le', 'utf-32-be'):
        data = data[:len(data) // 4 * 4]
    return data.decode(codec)


def utf16_units(text):
    raw = text.encode('utf-16-le', 'surrogatepass')
    return struct.unpack('<%dH' % (len(raw) // 2), raw)


def paginate(text):
    segments = text.split('\n')
    lines = [s.replace('\t', '    ') for s in segments[:-1]]
    lines = [l[:-1] if l.endswith('\r') else l for l in lines]
    rest = segments[-1].replace('\t', '    ')
    if rest:
        lines.append(rest[:-1] if rest.endswith('\r') else rest)
    return [lines[i:i + LINES_PER_PAGE] for i in range(0, len(lines), LINES_PER_PAGE)]


class Advances:
    def __init__(self, path):
        font = TTFont(path, lazy=True)
        self.cmap = font.getBestCmap()
        self.hmtx = font['hmtx']
        self.notdef = font.getGlyphOrder()[0]
        self.upem = font['head'].unitsPerEm
        self.fallback = font['hhea'].advanceWidthMax / self.upem
        self.cache = {}

    def __call__(self, unit):
        if unit not in self.cache:
            glyph = self.cmap.get(unit)
            if glyph is None or glyph == self.notdef:
                self.cache[unit] = self.fallback
            else:
                self.cache[unit] = self.hmtx[glyph][0] / self.upem
        return self.cache[unit]


def page_width(page, advance):
    widest = 0.0
    for line in page:
        w = 0.0
        for unit in utf16_units(line):
            w += advance(unit) * SIZE
        widest = max(widest, w)
    width = widest + LEFT - RIGHT
    return width if width > PAGE_WIDTH else PAGE_WIDTH


def read_dump(path):
    with open(path, 'rb') as f:
        data = f.read()
    count, width = struct.unpack_from('<Id', data, 0)
    pos, pages = 12, []
    for _ in range(count):
        (n,) = struct.unpack_from('<I', data, pos)
        pos += 4
        units = struct.unpack_from('<%dH' % n, data, pos)
        pos += 2 * n
        pages.append(units)
    return pages, width


def main():
    manifest, font_path = sys.argv[1], sys.argv[2]
    advance = Advances(font_path)
    failed = False
    for row in open(manifest, encoding='utf-8'):
        name, source, codec, mark, dump = row.rstrip('\n').split('\t')
        data = open(source, 'rb').read()
        text = decode(data[int(mark):], codec)
        pages = paginate(text)
        expected = [utf16_units(''.join(l + '\n' for l in p)) for p in pages]
        width = max((page_width(p, advance) for p in pages), default=0.0)
        ours, our_width = read_dump(dump)
        if len(ours) != len(expected):
            print('FAIL %s: %d pages, expected %d' % (name, len(ours), len(expected)))
            failed = True
            continue
        bad = [i + 1 for i, (a, b) in enumerate(zip(ours, expected)) if a != b]
        if bad:
            print('FAIL %s: page %d differs' % (name, bad[0]))
            failed = True
        elif abs(our_width - width) > 1e-9:
            print('FAIL %s: width %.12f, expected %.12f' % (name, our_width, width))
            failed = True
        else:
            print('OK %s pages=%d width=%.6f' % (name, len(pages), width))
    sys.exit(1 if failed else 0)


main()
