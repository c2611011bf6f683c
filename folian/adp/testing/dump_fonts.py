#!/usr/bin/python3
"""Writes the font oracle of the typed fonts' corpus test.

For every file of the corpus manifest that qpdf checks as ok (an encrypted
one with its first known password), one file OUT_DIR/<n>.tsv, listed in
OUT_DIR/index.tsv, holding:

  pdffonts  object  type  name  emb  uni  encoding     (poppler's listing)
  w         object  cid   width                        (CIDFont W)
  w2        object  cid   w1y vx vy                    (CIDFont W2)
  diff      object  code  glyph                        (a font's Differences)
  written   object  keys  subtype first last [widths]  (a font as written back)

The written line is what the font dictionary's write-back gives by its
rules, worked out from pikepdf's reading of the file: the keys in their
fixed order (a key whose value the font cannot hold left out, FirstChar,
LastChar and Widths only with widths, FontBBox and FontMatrix for Type 3
only), the subtype (the empty name as TrueType), FirstChar and LastChar
(the integer part when it is 0..255, else 0 and 255) and the widths (an
element that is not a number as 0).

The W and W2 lines expand the arrays with pikepdf: records in file order,
sorted by first CID keeping the file's order among equal ones, and each CID
takes the first record that holds it. Ranges of 70000 CIDs or more are left
out (the probe leaves them out too).

Usage: dump_fonts.py CORPUS_DIR OUT_DIR
"""

import multiprocessing
import os
import sys

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
from corpus_index import manifest, passwords, run_tool  # noqa: E402

WIDEST = 70000


TYPES = ['CID Type 0C (OT)', 'CID TrueType (OT)', 'Type 1C (OT)', 'TrueType (OT)', 'CID Type 0C', 'CID Type 0',
         'CID TrueType', 'Type 1C', 'Type 1', 'Type 3', 'TrueType', 'unknown']


def pdffonts(path, password):
    """pdffonts' rows, read from the right: a long name pushes the columns."""
    args = ['pdffonts']
    if password:
        args += ['-upw', password]
    text = run_tool(args + [path], text=True, errors='surrogateescape').stdout
    lines = text.split('\n')
    rows = []
    if len(lines) < 2 or not lines[1].startswith('---'):
        return rows
    for line in lines[2:]:
        tokens = line.split()
        if len(tokens) < 8:
            continue
        number, emb, uni, encoding = tokens[-2], tokens[-5], tokens[-3], tokens[-6]
        head = line[:line.rindex(encoding, 0, len(line) - len(' '.join(tokens[-5:])))].rstrip()
        for kind in TYPES:
            if head.endswith(' ' + kind):
                name = head[:-len(kind)].strip()
                break
        else:
            continue
        rows.append(['pdffonts', number, kind, name, emb, uni, encoding])
    return rows


def num(value):
    return '%.6g' % float(value)


def expand(array, values):
    """Records (first, last, values) of a W or W2 array; None on a malformed one."""
    records = []
    items = list(array)
    i = 0
    while i < len(items):
        first = int(items[i])
        if i + 1 >= len(items):
            break
        nxt = items[i + 1]
        if isinstance(nxt, pikepdf.Array):
            inner = [float(x) for x in nxt]
            for k in range(0, len(inner) - values + 1, values):
                records.append((first, first, inner[k:k + values]))
                first += 1
            i += 2
            continue
        last = int(float(nxt)) if '.' in str(nxt) else int(nxt)
        if i + 1 + values >= len(items):
            break
        records.append((first, last, [float(x) for x in items[i + 2:i + 2 + values]]))
        i += 2 + values
    records.sort(key=lambda r: r[0])
    table = {}
    for first, last, vals in records:
        if last < first or last - first >= WIDEST:
            continue
        for cid in range(first, last + 1):
            table.setdefault(cid, vals)
    return table


def is_name(value):
    return isinstance(value, pikepdf.Name)


def indirect(value):
    try:
        return value.is_indirect
    except Exception:  # noqa: BLE001 - a direct scalar
        return False


def type_is(value, name, missing_ok=False):
    kind = value.get('/Type') if isinstance(value, (pikepdf.Dictionary, pikepdf.Stream)) else None
    return (kind is None and missing_ok) or kind == name


def char_code(value, default):
    if not isinstance(value, (int, float, pikepdf.Object)) or isinstance(value, bool):
        return default
    try:
        text = str(value)
        number = int(text.split('.')[0]) if '.' in text else int(value)
    except (TypeError, ValueError):
        return default
    return number if 0 <= number <= 255 else default


def written(font):
    subtype = str(font.get('/Subtype'))[1:] if is_name(font.get('/Subtype')) else ''
    subtype = subtype or 'TrueType'
    keys = ['Type', 'Subtype']
    if is_name(font.get('/BaseFont')):
        keys.append('BaseFont')
    encoding = font.get('/Encoding')
    if is_name(encoding) or isinstance(encoding, pikepdf.Dictionary) or (
            isinstance(encoding, pikepdf.Stream) and type_is(encoding, '/CMap')):
        keys.append('Encoding')
    unicode = font.get('/ToUnicode')
    if unicode is not None and (indirect(unicode) or (isinstance(unicode, pikepdf.Stream) and
                                                      type_is(unicode, '/CMap', True))):
        keys.append('ToUnicode')
    if is_name(font.get('/Name')):
        keys.append('Name')
    widths = []
    if isinstance(font.get('/Widths'), pikepdf.Array):
        for item in font.Widths:
            try:
                widths.append(float(item) if not isinstance(item, (pikepdf.Name, pikepdf.String)) else 0.0)
            except (TypeError, ValueError):
                widths.append(0.0)
    if widths:
        keys += ['FirstChar', 'LastChar', 'Widths']
    descriptor = font.get('/FontDescriptor')
    if descriptor is not None and (indirect(descriptor) or type_is(descriptor, '/FontDescriptor')):
        keys.append('FontDescriptor')
    fonts = font.get('/DescendantFonts')
    if isinstance(fonts, pikepdf.Array) and len(fonts) == 1 and (indirect(fonts[0]) or type_is(fonts[0], '/Font')):
        keys.append('DescendantFonts')
    if subtype == 'Type3':
        keys += ['FontBBox', 'FontMatrix']
    procs = font.get('/CharProcs')
    if isinstance(procs, pikepdf.Dictionary) and any(indirect(procs[k]) for k in procs.keys()):
        keys.append('CharProcs')
    resources = font.get('/Resources')
    if resources is not None and (indirect(resources) or isinstance(resources, pikepdf.Dictionary)):
        keys.append('Resources')
    first = char_code(font.get('/FirstChar'), 0)
    last = char_code(font.get('/LastChar'), 255)
    return [' '.join(keys), '%s %d %d [%s]' % (subtype, first, last, ' '.join(num(w) for w in widths))]


def dump_file(job):
    corpus, out, index, rel, password = job
    path = os.path.join(corpus, rel)
    rows = pdffonts(path, password)
    try:
        pdf = pikepdf.open(path, password=password or '', inherit_page_attributes=False)
    except Exception:  # noqa: BLE001 - the listing stays without pikepdf's part
        pdf = None
    if pdf is not None:
        for obj in pdf.objects:
            try:
                if not isinstance(obj, pikepdf.Dictionary) or obj.get('/Type') != '/Font':
                    continue
                number = str(obj.objgen[0])
                subtype = obj.get('/Subtype')
                if subtype not in ('/CIDFontType0', '/CIDFontType2'):
                    rows.append(['written', number] + written(obj))
                if subtype in ('/CIDFontType0', '/CIDFontType2'):
                    for key, tag, n in (('/W', 'w', 1), ('/W2', 'w2', 3)):
                        if isinstance(obj.get(key), pikepdf.Array):
                            for cid, vals in sorted(expand(obj.get(key), n).items()):
                                rows.append([tag, number, str(cid), ' '.join(num(v) for v in vals)])
                encoding = obj.get('/Encoding')
                if isinstance(encoding, pikepdf.Dictionary) and isinstance(encoding.get('/Differences'),
                                                                           pikepdf.Array):
                    table, code = {}, 0
                    for item in encoding.Differences:
                        if isinstance(item, pikepdf.Name):
                            table[code] = str(item)[1:]
                            code = (code + 1) & 0xFF
                        else:
                            code = int(item) & 0xFF
                    for code in sorted(table):
                        rows.append(['diff', number, str(code), table[code]])
            except Exception:  # noqa: BLE001 - a damaged object stays out of the oracle
                continue
    with open(os.path.join(out, '%d.tsv' % index), 'w', encoding='utf-8', errors='surrogateescape') as f:
        for row in rows:
            f.write('\t'.join(row) + '\n')
    return index, rel


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out, exist_ok=True)
    secrets = passwords(corpus)
    jobs = []
    for row in manifest(corpus):
        jobs.append((corpus, out, len(jobs), row['file'], secrets.get(row['file'], [''])[0]))
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        done = pool.map(dump_file, jobs)
    with open(os.path.join(out, 'index.tsv'), 'w', encoding='utf-8') as f:
        for index, rel in done:
            f.write('%s\t%d.tsv\n' % (rel, index))


if __name__ == '__main__':
    main()
