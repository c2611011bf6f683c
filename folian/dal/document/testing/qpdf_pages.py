#!/usr/bin/python3
"""qpdf's page lists of many files from one process: what
`qpdf --show-pages FILE` says of each file's pages, through pikepdf over the
same libqpdf, without a start of the qpdf command per file.

    qpdf_pages.py OUT_DIR FILE...

For the n-th FILE (from 0), OUT_DIR/<n>.pages holds one "N G" line a page,
the object of each page as getAllPages gives it, in its order, and
OUT_DIR/<n>.status "0" when the file opened and listed its pages without an
error or a warning (qpdf --show-pages exits 0 and writes nothing to its
error output), "3" with warnings, "2" on an error. OUT_DIR/done is written
last.
"""

import os
import sys

import pikepdf


def pages(path):
    # Read as the qpdf command reads: no attributes pushed down to the pages,
    # and each page's content streams read, as --show-pages lists them (a
    # damaged stream dictionary warns only then; so does a content array
    # item that is no stream).
    odd = False
    with pikepdf.open(path, inherit_page_attributes=False) as pdf:
        lines = []
        for page in pdf.pages:
            lines.append('%d %d\n' % page.obj.objgen)
            contents = page.obj.get('/Contents')
            if isinstance(contents, pikepdf.Array):
                odd |= not all(isinstance(item, pikepdf.Stream) for item in list(contents))
            elif contents is not None and not isinstance(contents, pikepdf.Stream):
                odd = True
        return lines, odd or bool(pdf.get_warnings())


def main():
    out, files = sys.argv[1], sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    for n, path in enumerate(files):
        try:
            lines, warned = pages(path)
            status = 3 if warned else 0
        except Exception:  # noqa: BLE001 - qpdf fails on this file
            lines, status = [], 2
        with open(os.path.join(out, '%d.pages' % n), 'w', encoding='ascii') as f:
            f.writelines(lines)
        with open(os.path.join(out, '%d.status' % n), 'w', encoding='ascii') as f:
            f.write('%d\n' % status)
    with open(os.path.join(out, 'done'), 'w', encoding='ascii') as f:
        f.write('%d\n' % len(files))
    return 0


if __name__ == '__main__':
    sys.exit(main())
