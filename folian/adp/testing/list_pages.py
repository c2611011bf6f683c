#!/usr/bin/python3
"""Writes, for every corpus file that qpdf checks as ok and that is not
encrypted, the pages as pdfinfo and pikepdf see them, for the page
comparison of the typed corpus test. One file per PDF (its path with / as
__) holding lines

  box <page> <rotate> <x1> <y1> <x2> <y2>          (pdfinfo -box)
  res <page> <category> <name> <number> <generation> (pikepdf, the page's
                                                      own /Resources; 0 0
                                                      for a direct value)
  key <page> <name>                                  (pikepdf, the keys of
                                                      the page dictionary)
  key 0 <name>, key -1 <name>                        (the same of the
                                                      catalog and of the
                                                      root of the page tree)

Usage: list_pages.py CORPUS_DIR OUT_DIR
"""

import multiprocessing
import os
import re
import subprocess
import sys

import pikepdf

BOX = re.compile(rb'^Page\s+(\d+)\s+MediaBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)', re.M)
ROT = re.compile(rb'^Page\s+(\d+)\s+rot:\s+(-?\d+)', re.M)
CATEGORIES = ['ExtGState', 'ColorSpace', 'Pattern', 'Shading', 'XObject', 'Font', 'Properties']


def boxes(path, lines):
    info = subprocess.run(['pdfinfo', path], capture_output=True, timeout=60)
    m = re.search(rb'^Pages:\s+(\d+)', info.stdout, re.M)
    if info.returncode != 0 or not m:
        return
    n = int(m.group(1))
    if n == 0:
        return
    result = subprocess.run(['pdfinfo', '-f', '1', '-l', str(n), '-box', path], capture_output=True, timeout=120)
    if result.returncode != 0:
        return
    rot = {int(p): int(r) for p, r in ROT.findall(result.stdout)}
    for p, x1, y1, x2, y2 in BOX.findall(result.stdout):
        page = int(p)
        lines.append('box %d %d %s %s %s %s' % (page, rot.get(page, 0), x1.decode(), y1.decode(), x2.decode(),
                                                y2.decode()))


def resources(path, lines):
    with pikepdf.open(path, inherit_page_attributes=False) as pdf:
        for key in pdf.Root.keys():
            lines.append('key 0 %s' % key[1:].encode('latin-1', 'replace').hex())
        root = pdf.Root.get('/Pages')
        if isinstance(root, pikepdf.Dictionary):
            for key in root.keys():
                lines.append('key -1 %s' % key[1:].encode('latin-1', 'replace').hex())
        for index, page in enumerate(pdf.pages, 1):
            for key in page.obj.keys():
                lines.append('key %d %s' % (index, key[1:].encode('latin-1', 'replace').hex()))
            res = page.obj.get('/Resources')
            if not isinstance(res, pikepdf.Dictionary):
                continue
            for category in CATEGORIES:
                sub = res.get('/' + category)
                if not isinstance(sub, pikepdf.Dictionary):
                    continue
                for key in sub.keys():
                    value = sub.get(key)
                    number, generation = (value.objgen if value.is_indirect else (0, 0))
                    name = key[1:].encode('latin-1', 'replace').hex()
                    lines.append('res %d %s %s %d %d' % (index, category, name, number, generation))


def one(args):
    corpus, out, name = args
    path = os.path.join(corpus, name)
    lines = []
    try:
        boxes(path, lines)
    except Exception:  # noqa: BLE001 - a file pdfinfo cannot list has no box lines
        pass
    try:
        resources(path, lines)
    except Exception:  # noqa: BLE001 - nor one pikepdf cannot open resource lines
        pass
    with open(os.path.join(out, name.replace('/', '__') + '.txt'), 'w', encoding='ascii') as f:
        f.write('\n'.join(lines) + ('\n' if lines else ''))


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    names = []
    with open(os.path.join(corpus, 'manifest.tsv'), encoding='utf-8') as f:
        next(f)
        for line in f:
            cells = line.rstrip('\n').split('\t')
            if len(cells) >= 5 and cells[4] == 'ok' and cells[2] == 'no':
                names.append(cells[0])
    with multiprocessing.Pool(3) as pool:
        pool.map(one, [(corpus, out, n) for n in names])
    return 0


if __name__ == '__main__':
    sys.exit(main())
