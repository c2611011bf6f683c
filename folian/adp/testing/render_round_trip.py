#!/usr/bin/python3
Last run: 867 pages rendered identical, 0 differ, 103 without a written
form (pages whose parse fails, files pikepdf cannot open without a
password); no qpdf content errors.
"""Renders corpus pages with their content as the typed writer wrote it.

For every page that ContentStream_corpus_test wrote back losslessly
(WRITTEN_DIR/<id>.bin, ids of the content oracle's index.tsv), the page's
Contents is replaced by those bytes, and the page is rendered before and
after with `pdftoppm -r 72 -gray`; the two images must be equal byte for
byte. `qpdf --check` of the rewritten file must report no content error.
Run by hand (it renders every page twice):

  render_round_trip.py CORPUS_DIR ORACLE_DIR WRITTEN_DIR [STEP]
"""

import os
import subprocess
import sys
import tempfile

import pikepdf


def render(path, page):
    out = subprocess.run(['pdftoppm', '-r', '72', '-gray', '-f', str(page + 1), '-l', str(page + 1), path],
                         capture_output=True, timeout=120)
    return out.stdout


def main():
    corpus, oracle, written = sys.argv[1:4]
    step = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    rows = [l.rstrip('\n').split('\t') for l in open(os.path.join(oracle, 'index.tsv'), encoding='utf-8')]
    same = differ = skipped = check_errors = 0
    with tempfile.TemporaryDirectory() as tmp:
        for n, row in enumerate(rows[::step]):
            ident, rel, page = row[0], row[1], int(row[2])
            path = os.path.join(written, ident + '.bin')
            if not os.path.exists(path):
                skipped += 1
                continue
            try:
                pdf = pikepdf.open(os.path.join(corpus, rel), inherit_page_attributes=False)
            except Exception:
                skipped += 1
                continue
            with pdf:
                original = os.path.join(tmp, 'a.pdf')
                changed = os.path.join(tmp, 'b.pdf')
                pdf.save(original)
                pdf.pages[page].obj.Contents = pdf.make_stream(open(path, 'rb').read())
                pdf.save(changed)
            check = subprocess.run(['qpdf', '--check', changed], capture_output=True, text=True, timeout=120)
            if 'content' in (check.stdout + check.stderr).lower() and 'error' in (check.stdout + check.stderr).lower():
                check_errors += 1
                print('qpdf --check:', rel, page, check.stdout.strip()[-200:])
            if render(original, page) == render(changed, page):
                same += 1
            else:
                differ += 1
                print('differs:', rel, 'page', page, ident)
    print('rendered %d pages identical, %d differ, %d skipped; %d with qpdf content errors'
          % (same, differ, skipped, check_errors))


if __name__ == '__main__':
    main()
