#!/usr/bin/python3
"""The peer of bench_interactive's link walk: every annotation of every page
read with pikepdf, with its "A", "PA" and "Dest" (type, URI, destination
array). Prints the number of links.

Usage: walk_links.py FILE.pdf
"""

import sys

import pikepdf


def main():
    links = 0
    with pikepdf.open(sys.argv[1]) as pdf:
        for page in pdf.pages:
            for annot in page.obj.get('/Annots', []):
                if annot.get('/Subtype') != '/Link':
                    continue
                links += 1
                rect = [float(v) for v in annot.Rect]
                quads = [float(v) for v in annot.get('/QuadPoints', [])]
                for key in ('/A', '/PA'):
                    action = annot.get(key)
                    if action is not None:
                        kind = str(action.get('/S'))
                        uri = bytes(action.URI) if kind == '/URI' else None
                        dest = action.get('/D')
                        if dest is not None:
                            [dest[0].objgen, str(dest[1])] + list(dest)[2:]
                dest = annot.get('/Dest')
                if dest is not None:
                    [dest[0].objgen, str(dest[1])] + list(dest)[2:]
                del rect, quads
    print(links)


if __name__ == '__main__':
    main()
