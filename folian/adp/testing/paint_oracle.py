#!/usr/bin/python3
"""Writes the oracle for the painting-resource corpus test.

For every unencrypted file of the corpus manifest that qpdf checks as ok,
one file OUT_DIR/<index>.txt with the file's path on its first line, then:

  N S<type>      a shading object as mutool info -S reports it
  N P<kind>      a pattern object as mutool info -P reports it (1 tiling, 2 shading)
  N M <hash>     for a mesh shading (types 4 to 7): FNV-1a 64 of the data that
                 qpdf --show-object=N --filtered-stream-data gives, in hex
  N G KEY VALUE  each entry that a graphics state reached from the pages'
                 resources (forms and tiling patterns included) writes back,
                 from pikepdf's reading after the class's normalisations: known
                 keys only, "Type" /ExtGState, blend modes in the given order
                 each once, a value of a kind the key does not take left out;
                 VALUE "?" for a key whose written form belongs to another
                 class (a direct function, font or soft mask)

Usage: paint_oracle.py CORPUS_DIR OUT_DIR
"""

import multiprocessing
from decimal import Decimal
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
import pikepdf  # noqa: E402
from corpus_index import manifest, run_tool  # noqa: E402
from dump_page_contents import esc, name_bytes, number  # noqa: E402

SHADING_TYPES = {
    'Function': 1, 'Axial': 2, 'Radial': 3, 'Triangle mesh': 4, 'Lattice': 5, 'Coons patch': 6,
    'Tensor patch': 7,
}
LINE = re.compile(r'^\t\d+\t\(\d+ \d+ R\):\t(.*) \((\d+) \d+ R\)$')


def fnv(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return '%016x' % h


def canon(obj):
    if isinstance(obj, pikepdf.Object) and obj.is_indirect:
        return 'ref:%d %d' % obj.objgen
    if obj is None:
        return 'null'
    if isinstance(obj, bool):
        return 'true' if obj else 'false'
    if isinstance(obj, (int, Decimal)):
        return number(obj)
    if isinstance(obj, pikepdf.Name):
        return '/' + esc(name_bytes(obj))
    if isinstance(obj, pikepdf.String):
        return '"' + esc(bytes(obj)) + '"'
    if isinstance(obj, pikepdf.Array):
        return '[' + ' '.join(canon(x) for x in obj) + ']'
    raise TypeError(type(obj).__name__)


def is_number(v):
    return isinstance(v, (int, Decimal)) and not isinstance(v, bool)


def kind(v):
    if isinstance(v, bool):
        return 'bool'
    if is_number(v):
        return 'number'
    if isinstance(v, pikepdf.Name):
        return 'name'
    if isinstance(v, pikepdf.Array):
        return 'array'
    if isinstance(v, pikepdf.Stream):
        return 'stream'
    if isinstance(v, pikepdf.Dictionary):
        return 'dict'
    return 'other'


def type_is(v, name):
    t = v.get('/Type')
    return t is None or (isinstance(t, pikepdf.Name) and str(t) == name)


GSTATE_KEYS = ['LW', 'LC', 'LJ', 'ML', 'D', 'RI', 'OP', 'op', 'OPM', 'Font', 'BG', 'BG2', 'UCR', 'UCR2', 'TR',
               'TR2', 'HT', 'FL', 'SM', 'SA', 'BM', 'SMask', 'CA', 'ca', 'AIS', 'TK']
SIMPLE = {'LW': 'number', 'LC': 'number', 'LJ': 'number', 'ML': 'number', 'RI': 'name', 'OP': 'bool',
          'op': 'bool', 'OPM': 'number', 'FL': 'number', 'SM': 'number', 'SA': 'bool', 'CA': 'number',
          'ca': 'number', 'AIS': 'bool', 'TK': 'bool'}


def gstate_value(key, v):
    """The written text of one entry, None when not written, '?' when
    another class writes it."""
    ref = isinstance(v, pikepdf.Object) and v.is_indirect
    k = kind(v)
    if key in SIMPLE:
        if ref:
            return canon(v)
        if k != SIMPLE[key]:
            return None
        if key in ('LC', 'LJ', 'OPM') and not isinstance(v, int):
            return '?'
        return canon(v)
    if key == 'BM':
        names = []
        if k == 'name':
            names = [v]
        elif k == 'array':
            for x in v:
                if kind(x) != 'name':
                    break
                names.append(x)
        out = []
        for x in names:
            text = canon(pikepdf.Name(str(x)))
            if text not in out:
                out.append(text)
        if not out:
            return None
        return out[0] if len(out) == 1 else '[' + ' '.join(out) + ']'
    if key in ('D', 'Font'):
        return canon(v) if ref else ('?' if k == 'array' else None)
    functions = k in ('dict', 'stream')
    names = key in ('BG2', 'UCR2', 'TR', 'TR2', 'HT', 'SMask')
    if key == 'HT':
        if k in ('dict', 'stream') and type_is(v, '/Halftone'):
            return canon(v) if ref else '<</Type /Halftone>>'
    elif key == 'SMask':
        if k == 'dict' and type_is(v, '/Mask'):
            return canon(v) if ref else '?'
    elif functions or (key in ('TR', 'TR2') and k == 'array'):
        return canon(v) if ref else '?'
    if names and k == 'name':
        return canon(v)
    return None


def gstates(pdf, rows):
    seen = set()

    def resources(res, depth):
        if res is None or depth > 64 or not isinstance(res, pikepdf.Dictionary):
            return
        if res.is_indirect:
            if res.objgen in seen:
                return
            seen.add(res.objgen)
        states = res.get('/ExtGState')
        if isinstance(states, pikepdf.Dictionary):
            for _, state in states.items():
                if not state.is_indirect or state.objgen in seen or not isinstance(state, pikepdf.Dictionary):
                    continue
                seen.add(state.objgen)
                if not type_is(state, '/ExtGState'):
                    continue
                n = state.objgen[0]
                rows.add('%d G Type /ExtGState' % n)
                for key in GSTATE_KEYS:
                    if '/' + key not in state:
                        continue
                    try:
                        text = gstate_value(key, state['/' + key])
                    except Exception:
                        text = '?'
                    if text is not None:
                        rows.add('%d G %s %s' % (n, key, text))
        for map_key in ('/XObject', '/Pattern'):
            entries = res.get(map_key)
            if isinstance(entries, pikepdf.Dictionary):
                for _, x in entries.items():
                    if isinstance(x, pikepdf.Stream):
                        if x.is_indirect and ('x', x.objgen) in seen:
                            continue
                        if x.is_indirect:
                            seen.add(('x', x.objgen))
                        resources(x.get('/Resources'), depth + 1)

    for page in pdf.pages:
        resources(page.obj.get('/Resources'), 0)


def one(job):
    corpus, out, index, rel = job
    path = os.path.join(corpus, rel)
    rows = set()
    try:
        info = run_tool(['mutool', 'info', '-S', '-P', path]).stdout
    except subprocess.TimeoutExpired:
        info = b''
    for raw in info.decode('latin-1').splitlines():
        m = LINE.match(raw)
        if not m:
            continue
        what, number = m.group(1), int(m.group(2))
        if what.startswith('Tiling'):
            rows.add('%d P1' % number)
        elif what.startswith('Shading'):
            rows.add('%d P2' % number)
        elif what in SHADING_TYPES:
            kind = SHADING_TYPES[what]
            rows.add('%d S%d' % (number, kind))
            if kind >= 4:
                data = run_tool(['qpdf', '--show-object=%d' % number, '--filtered-stream-data', path])
                if data.returncode in (0, 3):
                    rows.add('%d M %s' % (number, fnv(data.stdout)))
    try:
        with pikepdf.open(path, inherit_page_attributes=False) as pdf:
            gstates(pdf, rows)
    except Exception:
        pass
    with open(os.path.join(out, '%d.txt' % index), 'w', encoding='utf-8') as f:
        f.write(rel + '\n')
        for row in sorted(rows):
            f.write(row + '\n')


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    jobs = [(corpus, out, i, row['file']) for i, row in enumerate(manifest(corpus, encrypted='no'))]
    with multiprocessing.Pool(3) as pool:
        pool.map(one, jobs)


if __name__ == '__main__':
    main()
