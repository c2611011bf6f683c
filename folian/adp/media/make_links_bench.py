#!/usr/bin/python3
"""Writes the links input of bench_interactive: PAGES pages of 100 link
annotations each, every one indirect with "QuadPoints": even ones a URI
action, odd ones a go-to action with an explicit destination, every tenth
also an explicit "Dest" and a "PA" URI action.

Usage: make_links_bench.py OUT.pdf PAGES
"""

import sys

LINKS = 100


def main():
    out, pages = sys.argv[1], int(sys.argv[2])
    first_page = 3
    first_link = first_page + pages
    body = bytearray(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
    objects = {}
    kids = b' '.join(b'%d 0 R' % (first_page + p) for p in range(pages))
    objects[1] = b'<< /Type /Catalog /Pages 2 0 R >>'
    objects[2] = b'<< /Type /Pages /Kids [' + kids + b'] /Count %d >>' % pages
    for p in range(pages):
        annots = b' '.join(b'%d 0 R' % (first_link + p * LINKS + i) for i in range(LINKS))
        objects[first_page + p] = (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [' + annots +
                                   b'] >>')
        for i in range(LINKS):
            n = p * LINKS + i
            x, y = 20 + (i % 10) * 58, 20 + (i // 10) * 75
            quads = b'/QuadPoints [%d %d %d %d %d %d %d %d]' % (x, y + 12, x + 50, y + 12, x, y, x + 50, y)
            if i % 2 == 0:
                action = b'/A << /S /URI /URI (https://example.com/page/%d/link/%d) >>' % (p, i)
            else:
                target = first_page + (n * 7) % pages
                action = b'/A << /S /GoTo /D [%d 0 R /XYZ %d %d null] >>' % (target, x, y)
            extra = b''
            if i % 10 == 0:
                extra = b' /Dest [%d 0 R /FitH 700] /PA << /S /URI /URI (https://example.com/pa/%d) >>' % (
                    first_page + p, n)
            objects[first_link + n] = (b'<< /Type /Annot /Subtype /Link /Rect [%d %d %d %d] /Border [0 0 0] %s %s%s >>'
                                       % (x, y, x + 50, y + 12, quads, action, extra))
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(body)
        body += b'%d 0 obj\n' % number + objects[number] + b'\nendobj\n'
    size = max(objects) + 1
    xref = len(body)
    body += b'xref\n0 %d\n0000000000 65535 f \n' % size
    for number in range(1, size):
        body += b'%010d 00000 n \n' % offsets[number]
    body += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (size, xref)
    with open(out, 'wb') as f:
        f.write(body)


if __name__ == '__main__':
    main()
