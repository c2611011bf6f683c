#!/usr/bin/python3
"""Writes pdfimages -list of every corpus file that qpdf checks as ok and
that is not encrypted, one file per PDF (its path with / as __), for the
image comparison of the typed corpus test.

Usage: list_images.py CORPUS_DIR OUT_DIR
"""

import multiprocessing
import os
import subprocess
import sys


def one(args):
    corpus, out, name = args
    target = os.path.join(out, name.replace('/', '__') + '.txt')
    try:
        result = subprocess.run(['pdfimages', '-list', os.path.join(corpus, name)], capture_output=True,
                                timeout=60)
        text = result.stdout if result.returncode == 0 else b''
    except subprocess.TimeoutExpired:
        text = b''
    with open(target, 'wb') as f:
        f.write(text)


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
    with multiprocessing.Pool(4) as pool:
        pool.map(one, [(corpus, out, n) for n in names])
    return 0


if __name__ == '__main__':
    sys.exit(main())
