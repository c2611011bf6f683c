#!/usr/bin/python3
"""Writes pdfimages -list of every corpus file that is not encrypted, one
file per PDF (its path with / as __), for the image comparison of the
typed corpus test; none for a file pdfimages fails on.

Usage: list_images.py CORPUS_DIR OUT_DIR
"""

import multiprocessing
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cos', 'testing'))
from corpus_index import manifest, run_tool  # noqa: E402


def one(args):
    corpus, out, name = args
    target = os.path.join(out, name.replace('/', '__') + '.txt')
    try:
        result = run_tool(['pdfimages', '-list', os.path.join(corpus, name)])
        text = result.stdout if result.returncode == 0 else None
    except subprocess.TimeoutExpired:
        text = None
    # No listing when pdfimages fails: the test counts the file as unlisted
    # rather than as one without images.
    if text is None:
        if os.path.exists(target):
            os.remove(target)
        return
    with open(target, 'wb') as f:
        f.write(text)


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    # The corpus tests read the same folder: the given one unless the
    # environment names another.
    corpus = os.environ.get("PLOTMERE_CORPUS_DIR") or corpus
    os.makedirs(out, exist_ok=True)
    names = [row['file'] for row in manifest(corpus, encrypted='no')]
    with multiprocessing.Pool(4) as pool:
        pool.map(one, [(corpus, out, n) for n in names])
    return 0


if __name__ == '__main__':
    sys.exit(main())
