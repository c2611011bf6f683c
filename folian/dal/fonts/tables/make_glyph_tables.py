#!/usr/bin/python3
"""Writes GlyphTables.cpp: the static glyph-name tables of the font layer.

Sources (all public, all Debian packages that scripts/install-deps installs):
- python3-fonttools: fontTools.agl (the Adobe Glyph List 2.0, glyphlist.txt,
  and the ITC Zapf Dingbats Glyph List 2.0, zapfdingbats.txt) and
  fontTools.encodings.StandardEncoding (cross-checked with Ghostscript's).
- libgs-common / ghostscript: the encoding vectors of the PDF reference
  (StandardEncoding, MacRomanEncoding, WinAnsiEncoding, MacExpertEncoding,
  PDFDocEncoding, SymbolEncoding), printed by `gs`, and the glyph-name
  column "[R9887]" of Resource/Decoding/Unicode (names outside the AGL).
- fonts-urw-base35: D050000L.afm (the ZapfDingbats built-in encoding) and
  D050000L.otf, the substitute ZapfDingbats font copied as
  Fonts/ZAPFDING.TTF, whose Unicode cmap gives the substitute codes.
- The twelve double mappings that the Adobe Glyph List carried up to
  version 1.2 (a second row for Delta, fraction, hyphen, macron, mu, Omega,
  periodcentered, Scedilla, scedilla, space, Tcedilla and tcedilla), and a
  few glyph names of TeX and math fonts (TEX_NAMES and SUPPLEMENT below).

Run: folian/dal/fonts/tables/make_glyph_tables.py > folian/dal/fonts/tables/GlyphTables.cpp
"""

import glob
import re
import subprocess
import sys
import unicodedata

import fontTools.agl as agl
from fontTools.encodings.StandardEncoding import StandardEncoding as FT_STANDARD
from fontTools.ttLib import TTFont

GS_DECODING = sorted(glob.glob('/usr/share/ghostscript/*/Resource/Decoding/Unicode'))[-1]
DINGBATS_AFM = '/usr/share/fonts/type1/urw-base35/D050000L.afm'
DINGBATS_FONT = '/usr/share/fonts/opentype/urw-base35/D050000L.otf'

# Second rows of the AGL 1.2 double mappings; the first rows keep the lower
# value, which is the one a lookup finds. AGL 1.2 marks the second rows
# "Duplicate": U+00A0 space, U+00AD hyphen, U+02C9 macron, U+0394 Delta
# (first U+2206), U+03A9 Omega (first U+2126), U+03BC mu, U+2215 fraction,
# U+2219 periodcentered, U+F6C1 Scedilla, U+F6C2 scedilla, and U+021A and
# U+021B under the names Tcommaaccent and tcommaaccent (U+0162 and U+0163
# in AGL 2.0, as Tcedilla and tcedilla are). The table pairs those two
# values with Tcedilla and tcedilla, the names its readers look up.
AGL_DOUBLES = {
    'Delta': (0x0394, 0x2206), 'fraction': (0x2044, 0x2215),
    'hyphen': (0x002D, 0x00AD), 'macron': (0x00AF, 0x02C9),
    'mu': (0x00B5, 0x03BC), 'Omega': (0x03A9, 0x2126),
    'periodcentered': (0x00B7, 0x2219), 'Scedilla': (0x015E, 0xF6C1),
    'scedilla': (0x015F, 0xF6C2), 'space': (0x0020, 0x00A0),
    'Tcedilla': (0x0162, 0x021A), 'tcedilla': (0x0163, 0x021B),
}

# Glyph names of TeX and symbol fonts that no list above holds.
SUPPLEMENT_EXTRA = [
    ('Gmir', 0xF04F), ('compwordmark', 0x200C), ('Ng', 0x014A),
    ('ng', 0x014B), ('visiblespace', 0x2423), ('cwm', 0x200C),
    ('perthousandzero', 0x2030), ('dotlessj', 0x0237), ('ff', 0xFB00),
    ('ffi', 0xFB03), ('ffl', 0xFB04), ('longs', 0x017F),
]

# Glyph names of the Computer Modern and AMS symbol fonts (cmsy, cmmi,
# msam, msbm) that the lists above lack, or that Ghostscript's column maps
# to unrelated characters (rho1 to a combining mark): these rows come first.
TEX_NAMES = [
    ('angbracketleft', 0x27E8), ('angbracketright', 0x27E9),
    ('bardbl', 0x2225), ('negationslash', 0x0338), ('rho1', 0x03F1),
    ('squaresolid', 0x25A0), ('subsetnoteql', 0x228A), ('mapsto', 0x21A6),
]

# Ghostscript's last column ("[R9887]") stands out of step with the rows in
# three blocks: the arrows U+2194 to U+21AF sit at U+057D to U+0598
# (arrowhookleft beside the Hebrew segol, arrowbarright beside the Armenian
# dram sign), the control pictures U+2400 to U+2424 at U+0599 to U+05BD
# (null beside pashta) and Cyrillic letters of U+0462 to U+04C4 at U+039E
# to U+0400 (Yat beside Xi). Each name there is moved back by its block's
# step and checked by the name of the character it lands on; the Hebrew
# points qibuts and meteg are in their own rows.
GS_OUT_OF_STEP = [
    (0x057D, 0x0598, 0x2194, ('ARROW',)),
    (0x0599, 0x05BD, 0x2400, ('SYMBOL FOR', 'BLANK SYMBOL', 'OPEN BOX')),
    (0x039E, 0x0400, 0x0462, ('CYRILLIC',)),
]
GS_IN_STEP = {'qibuts', 'meteg'}

# Variants of stretchy delimiters and math symbols: the pieces of the TeX
# extension fonts and the ".altN" sizes of the delimiters, numbered into the
# private-use area from U+E000 in the order listed; the base glyphs of the
# delimiters keep their Unicode value.
MATH_DELIMITERS = [0x0028, 0x0029, 0x005B, 0x005D, 0x007B, 0x007D, 0x007C,
                   0x2016, 0x2225, 0x2308, 0x2309, 0x230A, 0x230B, 0x27E6,
                   0x27E7, 0x27E8, 0x27E9]
MATH_PRIVATE = (
    ['arrowvertexdbl', 'arrowvertex', 'bracketlefttp', 'bracketleftbt'] +
    ['uni%04X.alt%d' % (d, k) for d in MATH_DELIMITERS for k in (1, 2, 3, 4)] +
    ['vextendsingle', 'vextenddouble',
     'parenlefttp', 'parenleftex', 'parenleftbt',
     'parenrighttp', 'parenrightex', 'parenrightbt',
     'bracketleftex', 'bracketrighttp', 'bracketrightex', 'bracketrightbt',
     'bracelefttp', 'braceleftmid', 'braceleftbt', 'braceex',
     'bracerighttp', 'bracerightmid', 'bracerightbt',
     'radical.tp', 'radical.ex', 'radical.bt',
     'integraltp', 'integralex', 'integralbt'])
MATH_BASE = [('uni%04X' % d, d) for d in MATH_DELIMITERS] + [
    ('bullet', 0x2022), ('uni221A', 0x221A), ('uni222B', 0x222B),
    ('uni222E', 0x222E), ('uni2211', 0x2211), ('uni220F', 0x220F),
    ('uni2210', 0x2210), ('uni22C3', 0x22C3), ('uni22C2', 0x22C2),
    ('uni22C1', 0x22C1), ('uni22C0', 0x22C0), ('uni2A00', 0x2A00),
    ('uni2A01', 0x2A01), ('uni2A02', 0x2A02), ('uni2A04', 0x2A04)]


def gs_encoding(name):
    out = subprocess.run(
        ['gs', '-q', '-dNODISPLAY', '-dNOSAFER', '-dBATCH', '-c',
         '/%s findencoding { == } forall quit' % name],
        check=True, capture_output=True, text=True).stdout.split()
    names = [n.lstrip('/') for n in out]
    if len(names) != 256:
        sys.exit('%s: %d codes' % (name, len(names)))
    return names


def encoding_rows(vector, renames=None, skip=()):
    """One row per name, the lowest code; later codes of a name only under
    the given other name."""
    rows, seen = [], set()
    for code, name in enumerate(vector):
        if name == '.notdef' or code in skip:
            continue
        if name in seen:
            name = (renames or {}).get(code)
            if name is None or name in seen:
                continue
        seen.add(name)
        rows.append((name, code))
    return rows


def agl_rows():
    rows = []
    for line in agl._aglText.splitlines():
        if not line or line.startswith('#'):
            continue
        name, values = line.split(';')
        if name in AGL_DOUBLES:
            rows += [(name, v) for v in AGL_DOUBLES[name]]
        else:
            rows.append((name, int(values.split()[0], 16)))
    return rows


def zapf_unicode_rows():
    # fontTools keeps the list as one string indexed by the number after "a".
    # The published list names the space too.
    return [('space', 0x20)] + [
        ('a%d' % i, ord(ch)) for i, ch in enumerate(agl._AGL_ZAPF_DINGBATS) if ch != ' ']


def dingbats_builtin():
    vector = ['.notdef'] * 256
    for line in open(DINGBATS_AFM):
        m = re.match(r'C (\d+) ; WX \d+ ; N (\S+) ;', line)
        if m and 0 <= int(m.group(1)) < 256:
            vector[int(m.group(1))] = m.group(2)
    return vector


def dingbats_substitute(builtin_rows):
    cmap = TTFont(DINGBATS_FONT).getBestCmap()
    codes = {}
    for code, glyph in sorted(cmap.items()):
        codes.setdefault(glyph, code)
    rows = []
    for name, code in builtin_rows:
        if name not in codes:
            sys.exit('substitute font lacks ' + name)
        rows.append((name, codes[name]))
    return rows


def moved_back(name, value):
    """The value a name of Ghostscript's last column stands for: in the
    blocks that column holds out of step, its row moved back, checked by the
    character's own name."""
    for first, last, to, words in GS_OUT_OF_STEP:
        if first <= value <= last and name not in GS_IN_STEP:
            moved = value - first + to
            if not any(w in unicodedata.name(chr(moved), '') for w in words):
                sys.exit('%s: U+%04X is not one of %s' % (name, moved, words))
            return moved
    return value


def extra_rows(known):
    rows, seen = [], set(known)
    for name, value in TEX_NAMES:
        if name not in seen:
            seen.add(name)
            rows.append((name, value))
    for line in open(GS_DECODING):
        line = line.rstrip('\n')
        if not line.startswith('16#'):
            continue
        columns = line.split('  ')
        if len(columns) < 5:
            continue
        for name in columns[4].split():
            # Left out: IBM character ids (SP010000), control-code names,
            # bare code numbers (c128) and names that begin with a period.
            if name in seen or name.startswith('.') or re.match(r'^([A-Z]{2}\d{6}|c\d+)$', name):
                continue
            value = moved_back(name, int(columns[0][3:], 16))
            if value < 0x20 or value > 0xFFFF:
                continue
            seen.add(name)
            rows.append((name, value))
    for name, value in SUPPLEMENT_EXTRA:
        if name not in seen:
            seen.add(name)
            rows.append((name, value))
    return rows


def math_rows():
    rows = [(name, 0xE000 + i) for i, name in enumerate(MATH_PRIVATE)]
    return rows + MATH_BASE


def grouped(rows):
    """.notdef first, then the names by first byte, sorted, each group closed
    by a separator; stable for a name's several rows."""
    rows = sorted(((n, c) for n, c in rows if n != '.notdef'),
                  key=lambda r: (r[0].encode()[0], r[0].encode()))
    entries, first, prev = [('.notdef', 0)], [-1] * 256, ord('.')
    first[prev] = 0
    for name, code in rows:
        b = name.encode()[0]
        if not 32 <= b <= 127:
            sys.exit('name outside ASCII: ' + name)
        if prev is not None and b != prev:
            entries.append(None)
        if b != prev:
            first[b] = len(entries)
        prev = b
        entries.append((name, code))
    entries.append(None)
    return entries, first


def emit(cname, rows):
    entries, first = grouped(rows)
    print('constexpr GlyphNameEntry k%sEntries[] = {' % cname)
    line = '   '
    for e in entries + ['end']:
        item = ('{nullptr, 1},' if e is None else '{nullptr, 0},' if e == 'end'
                else '{"%s", 0x%04X},' % e)
        if len(line) + len(item) + 1 > 100:
            print(line)
            line = '   '
        line += ' ' + item
    print(line)
    print('};')
    print('} // namespace\n')
    print('constinit const GlyphNameTable %sTable{k%sEntries, {' % (cname, cname))
    for i in range(0, 256, 16):
        print('    ' + ', '.join(str(v) for v in first[i:i + 16]) + ',')
    print('}, %d};\n' % (len(rows)))
    print('namespace {')


def main():
    std = gs_encoding('StandardEncoding')
    if std != list(FT_STANDARD):
        sys.exit('StandardEncoding: Ghostscript and fontTools differ')
    mac = gs_encoding('MacRomanEncoding')
    win = gs_encoding('WinAnsiEncoding')
    win[0x80] = 'Euro'
    pdfdoc = gs_encoding('PDFDocEncoding')
    symbol = gs_encoding('SymbolEncoding')
    expert = gs_encoding('MacExpertEncoding')

    std_rows = encoding_rows(std)
    mac_rows = encoding_rows(mac, {0xCA: 'nbspace'})
    win_rows = encoding_rows(win, {0xA0: 'nbspace', 0xAD: 'softhyphen'},
                             skip=(127, 129, 141, 143, 144, 157))
    expert_rows = encoding_rows(expert)
    pdfdoc_rows = encoding_rows(pdfdoc)
    symbol_rows = encoding_rows(symbol)
    zapf_rows = encoding_rows(dingbats_builtin())
    macos_rows = [r for r in mac_rows if r[0] not in ('currency', 'nbspace')] + [
        ('Euro', 219), ('apple', 240), ('notequal', 173), ('infinity', 176),
        ('lessequal', 178), ('greaterequal', 179), ('partialdiff', 182),
        ('summation', 183), ('product', 184), ('pi', 185), ('integral', 186),
        ('Omega', 189), ('radical', 195), ('approxequal', 197), ('Delta', 198),
        ('lozenge', 215)]
    # Each added Mac OS Roman glyph must sit where the character set's codec
    # puts its Unicode value.
    for name, code in macos_rows:
        uv = bytes([code]).decode('mac_roman')
        if name != 'apple' and name not in ('Omega', 'Delta') and \
                agl.LEGACY_AGL2UV.get(name, [None])[0] != ord(uv):
            sys.exit('Mac OS Roman: %s at %d' % (name, code))
    symbol_pua_rows = [(n, c + 0xF000) for n, c in symbol_rows]
    glyph_rows = agl_rows()
    extra = extra_rows({n for n, _ in glyph_rows})

    print('// Generated by make_glyph_tables.py beside this file: do not edit.')
    print('#include "GlyphNameTable.h"\n')
    print('namespace Zorvane::Folian::DAL {\n')
    print('namespace {')
    for cname, rows in [
            ('StandardEncoding', std_rows), ('MacRomanEncoding', mac_rows),
            ('WinAnsiEncoding', win_rows), ('MacExpertEncoding', expert_rows),
            ('PDFDocEncoding', pdfdoc_rows), ('SymbolEncoding', symbol_rows),
            ('ZapfDingbatsEncoding', zapf_rows), ('MacOSRoman', macos_rows),
            ('SymbolPrivateUse', symbol_pua_rows),
            ('ZapfDingbatsSubstitute', dingbats_substitute(zapf_rows)),
            ('GlyphList', glyph_rows),
            ('ZapfDingbatsUnicode', zapf_unicode_rows()),
            ('MathAlternates', math_rows()),
            ('ExtraGlyphNames', extra)]:
        emit(cname, rows)
    print('} // namespace\n')
    print('} // namespace Zorvane::Folian::DAL')


main()
