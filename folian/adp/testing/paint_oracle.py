#!/usr/bin/python3
"""Writes the oracle for the painting-resource corpus test.

For every unencrypted file of the corpus manifest that qpdf checks as ok,
one file OUT_DIR/<index>.txt with the file's path on its first line, then:

  N S<type>      a shading object as mutool info -S reports it
  N P<kind>      a pattern object as mutool info -P reports it (1 tiling, 2 shading)
  N M <hash>     for a mesh shading (types 4 to 7): FNV-1a 64 of the data that
                 qpdf --show-object=N --filtered-stream-data gives, in hex

Usage: paint_oracle.py CORPUS_DIR OUT_DIR
"""

import multiprocessing
import os
import re
import subprocess
import sys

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


def one(job):
    corpus, out, index, rel = job
    path = os.path.join(corpus, rel)
    rows = set()
    try:
        info = subprocess.run(['mutool', 'info', '-S', '-P', path], capture_output=True, timeout=60).stdout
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
                data = subprocess.run(['qpdf', '--show-object=%d' % number, '--filtered-stream-data', path],
                                      capture_output=True, timeout=60)
                if data.returncode in (0, 3):
                    rows.add('%d M %s' % (number, fnv(data.stdout)))
    with open(os.path.join(out, '%d.txt' % index), 'w', encoding='utf-8') as f:
        f.write(rel + '\n')
        for row in sorted(rows):
            f.write(row + '\n')


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    jobs = []
    with open(os.path.join(corpus, 'manifest.tsv'), encoding='utf-8') as f:
        next(f)
        for line in f:
            parts = line.rstrip('\n').split('\t')
            if len(parts) >= 5 and parts[4] == 'ok' and parts[2] == 'no':
                jobs.append((corpus, out, len(jobs), parts[0]))
    with multiprocessing.Pool(3) as pool:
        pool.map(one, jobs)


if __name__ == '__main__':
    main()
